#include "core/ProcessorLife.h"

#include "core/InternalPlugin.h"

#include <chrono>
#include <thread>
#include <utility>

ProcessorLife::Use::Use (const ProcessorLife& life) noexcept
{
    // Counted before the flag is read, and end() reads the count after it cleared the flag: one
    // of the two sees the other (sequentially consistent), so no use slips past the wait.
    life.users.fetch_add (1);
    if (life.alive.load())
    {
        held = &life;
        return;
    }
    life.users.fetch_sub (1);
    holds = false;
}

ProcessorLife::Use::Use (Use&& other) noexcept
    : held (std::exchange (other.held, nullptr)), holds (other.holds)
{
}

ProcessorLife::Use::~Use()
{
    if (held != nullptr)
        held->users.fetch_sub (1);
}

bool ProcessorLife::end() noexcept
{
    const bool first = alive.exchange (false);

    // Uses are the message thread's; there, one in progress is further up this very stack.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return first;

    while (users.load() > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    return first;
}

std::shared_ptr<ProcessorLife> ProcessorLife::of (const juce::AudioProcessor* processor)
{
    if (auto* product = dynamic_cast<const InternalPlugin*> (processor))
        return product->getLife();
    return {};
}
