#include "modules/autofilter/FilterHandover.h"

FilterHandover::~FilterHandover()
{
    delete pending.exchange (nullptr);
    collectGarbage();
}

void FilterHandover::collectGarbage()
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr);
}

void FilterHandover::publishFilter (std::unique_ptr<Dsp::Filter> filter)
{
    collectGarbage();

    // Values written from now on belong to the new filter.
    ++controlGeneration;
    mailbox.store ((uint64_t) controlGeneration << 32);

    auto* packet = new Packet { std::move (filter), controlGeneration };

    // A packet the audio thread never took is still ours to destroy.
    delete pending.exchange (packet);
}

void FilterHandover::publishParam (int index, double value) noexcept
{
    if (index < 0 || index >= maxParams)
        return;

    values[index].store (value);
    mailbox.fetch_or ((uint64_t) 1 << index);
}

Dsp::Filter* FilterHandover::acquire() noexcept
{
    // The old filter leaves in the packet that brought the new one, put down in a free slot; a
    // control thread destroys it. A publish may collect just before this takes the filter it
    // replaces, so more than one slot is needed for the newer filter not to wait for yet another
    // publish. With every slot taken (never in practice) the swap waits for a later block.
    if (pending.load() != nullptr)
    {
        for (auto& slot : retired)
        {
            if (slot.load() != nullptr)
                continue;

            if (auto* packet = pending.exchange (nullptr))
            {
                std::swap (packet->filter, live);
                liveGeneration = packet->generation;
                slot.store (packet);
            }
            break;
        }
    }

    applyPendingValues();

    if (resetRequested.exchange (false) && live != nullptr)
        live->reset();

    return live.get();
}

void FilterHandover::applyPendingValues() noexcept
{
    uint64_t m = mailbox.load();
    const auto bits = (uint32_t) (m & 0xffffffffu);

    if (bits == 0 || (uint32_t) (m >> 32) != liveGeneration || live == nullptr)
        return;

    // Claim exactly what was seen; anything changed meanwhile is taken at the next block.
    if (! mailbox.compare_exchange_strong (m, m & ~(uint64_t) bits))
        return;

    Dsp::ParamValues p = live->getParams();
    for (int i = 0; i < maxParams; ++i)
        if ((bits & (1u << i)) != 0)
            p[(size_t) i] = values[i].load();

    // Values read after a newer filter was published may belong to it; that filter carries them
    // anyway, so this one is left as it is.
    if ((uint32_t) (mailbox.load() >> 32) != liveGeneration)
        return;

    live->setParams (p);
}

void FilterHandover::publishLiveValues() noexcept
{
    if (live == nullptr)
        return;

    const auto& p = live->getParams();
    const auto sequence = publishedSequence.load (std::memory_order_relaxed);
    publishedSequence.store (sequence + 1);
    publishedGeneration.store (liveGeneration);
    for (int i = 0; i < maxParams; ++i)
        publishedValues[i].store (p[(size_t) i]);
    publishedSequence.store (sequence + 2);
}

Dsp::ParamValues FilterHandover::currentValues (const Dsp::ParamValues& controlValues) const noexcept
{
    // The audio thread writes once a block; a few tries always find a quiet moment.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto before = publishedSequence.load();
        if ((before & 1u) != 0)
            continue;

        const auto generation = publishedGeneration.load();
        Dsp::ParamValues values {};
        for (int i = 0; i < maxParams; ++i)
            values[(size_t) i] = publishedValues[i].load();

        if (publishedSequence.load() != before)
            continue;

        if (before == 0 || generation != controlGeneration)
            return controlValues;

        // Values written since the audio thread last took the mailbox are the newer ones.
        const auto m = mailbox.load();
        const auto waiting = (uint32_t) (m >> 32) == controlGeneration ? (uint32_t) (m & 0xffffffffu) : 0u;
        for (int i = 0; i < maxParams; ++i)
            if ((waiting & (1u << i)) != 0)
                values[(size_t) i] = controlValues[(size_t) i];
        return values;
    }

    return controlValues;
}
