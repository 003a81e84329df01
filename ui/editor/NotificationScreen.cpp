/*
 * Two timer-driven widgets that watch an InternalPlugin. NotificationScreen polls the plugin's
 * download and load state every tick, shows itself and advances its dots while either job runs,
 * and hides itself when both have ended; paint() draws the same state. CPU_Monitor repaints each
 * tick and smooths the plugin's processor load into shownLoad inside paint(). That makes the
 * displayed value depend on how many repaints have happened.
 */
#include "ui/editor/NotificationScreen.h"

#include "core/InternalPlugin.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

//==============================================================================
NotificationScreen::NotificationScreen (InternalPlugin* pluginToWatch)
    : plugin (pluginToWatch)
{
    // Starts tiny and hidden; it first takes its parent's size on the first hierarchy change or
    // tick.
    setSize (10, 10);
    setVisible (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    toFront (false);
    startTimer (100);
}

NotificationScreen::~NotificationScreen()
{
    stopTimer();
}

void NotificationScreen::followParentSize()
{
    // The overlay keeps its position and covers its parent. Done on the parent's resize and on
    // each tick, never while painting (a bounds change inside paint asks for another paint).
    if (auto* parent = getParentComponent())
        if (getWidth() != parent->getWidth() || getHeight() != parent->getHeight())
            setSize (parent->getWidth(), parent->getHeight());
}

void NotificationScreen::resized()
{
    followParentSize();
}

void NotificationScreen::parentSizeChanged()
{
    followParentSize();
}

void NotificationScreen::parentHierarchyChanged()
{
    followParentSize();
}

void NotificationScreen::timerCallback()
{
    // The plugin is held weakly; once it is gone, a tick does nothing and the overlay stays as it
    // was.
    auto* p = plugin.get();
    if (p == nullptr)
        return;

    followParentSize();

    if (p->apiAdaptor.isDownloading() || p->isLoading())
    {
        setVisible (true);
        repaint();
        // dotCount cycles 0, 1, 2, 3, so one to four dots are shown.
        dotCount = (dotCount + 1) % 4;
    }
    else
    {
        setVisible (false);
    }
}

juce::String NotificationScreen::getStateText() const
{
    auto* p = plugin.get();
    if (p == nullptr)
        return {};

    const auto dots = juce::String::repeatedString (".", dotCount + 1);
    // Downloading takes precedence over loading when both are true.
    if (p->apiAdaptor.isDownloading())
        return " Downloading " + dots;
    if (p->isLoading())
        return " Loading " + dots;
    return {};
}

void NotificationScreen::paint (juce::Graphics& g)
{
    auto* p = plugin.get();
    if (p == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();

    updateShiftedColours();
    // Half-transparent base colour, so the editor stays visible underneath.
    g.fillAll (findColour (StyleSheet::baseColourId).withAlpha ((juce::uint8) 0x80));

    // The panel is centred, at most 210 x 90 and at most half the overlay in each direction.
    const int bw = juce::jmin (w / 2, 210);
    const int bh = juce::jmin (h / 2, 90);
    fillPanel (g, juce::Rectangle<int> (w / 2 - bw / 2, h / 2 - bh / 2, bw, bh).toFloat(),
               findColour (StyleSheet::panelColourId));

    const auto dots = juce::String::repeatedString (".", dotCount + 1);
    const auto textColour = findColour (StyleSheet::textColourId);
    const int textX = w / 2 - bw / 2;
    g.setColour (textColour);

    if (p->apiAdaptor.isDownloading())
    {
        g.drawText (" Downloading " + dots, textX, h / 2 - 15, bw, 15, juce::Justification::centred, true);

        // downloadProgress is read as a percentage and clamped to 0 to 1.
        const float progress = juce::jlimit (0.0f, 1.0f, (float) p->apiAdaptor.downloadProgress.load() / 100.0f);
        g.setColour (textColour.interpolatedWith (findColour (StyleSheet::accentColourId), progress));
        g.drawRect (juce::Rectangle<float> ((float) (w / 2 - 60), (float) (h / 2 + 4), 120.0f, 12.0f), 1.0f);
        // The fill width is 116 - (1 - progress) * 98: 18 px at 0 %, 67 px at 50 % and the full
        // 116 px at 100 %. The colour shifts from the text colour toward the accent colour as
        // progress grows.
        g.fillRect (juce::Rectangle<float> ((float) (w / 2 - 58), (float) (h / 2 + 6),
                                            116.0f - juce::jmin (116.0f, (1.0f - progress) * 98.0f), 8.0f));
    }
    else if (p->isLoading())
    {
        g.drawText (" Loading " + dots, textX, (int) ((float) (h / 2) - 7.5f), bw, 15, juce::Justification::centred, true);
    }

    // A job that ended since the last tick: hidden at once, not while this paint runs.
    if (! p->isLoading() && ! p->apiAdaptor.isDownloading())
    {
        juce::Component::SafePointer<NotificationScreen> self (this);
        // The SafePointer skips the hide if the overlay has been deleted before the async call
        // runs.
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr)
                self->setVisible (false);
        });
    }
}

//==============================================================================
CPU_Monitor::CPU_Monitor (InternalPlugin* pluginToWatch)
    : plugin (pluginToWatch)
{
    startTimer (100);
}

CPU_Monitor::~CPU_Monitor()
{
    stopTimer();
}

void CPU_Monitor::timerCallback()
{
    repaint();
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (findColour (StyleSheet::shadeColourId));

    if (plugin == nullptr)
        return;

    const float load = plugin->cpuLoad.load();
    // A NaN load leaves only the background drawn, and shownLoad keeps its old value.
    if (std::isnan (load))
        return;

    // Rises at once, falls by 5 % of the shown value per repaint.
    shownLoad = load > shownLoad ? load : 0.95f * shownLoad + 0.05f * load;
    shownLoad = juce::jlimit (0.0f, 1.0f, shownLoad);

    auto bar = juce::Colour (0xff008000);
    // Above half load the green bar blends toward red. The blend amount comes from the current
    // load, not the smoothed one, and the bar's opacity equals shownLoad.
    if (shownLoad > 0.5f)
        bar = bar.interpolatedWith (juce::Colour (0xffff0000), juce::jlimit (0.0f, 1.0f, (load - 0.5f) * 2.0f));
    bar = bar.withAlpha (shownLoad);
    g.setColour (bar);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w * shownLoad, (float) h));

    // The text darkens as the load rises; under a bright tint it is scaled down to at most 30 % of
    // that.
    float textBrightness = 1.0f - shownLoad;
    if (findColour (StyleSheet::tintColourId).getBrightness() >= 0.5f)
        textBrightness = juce::jmin (1.0f, textBrightness * 0.3f);
    g.setColour (bar.withBrightness (textBrightness));
    g.drawText (getLoadText(), getLocalBounds(), juce::Justification::centred, true);

    g.setColour (findColour (StyleSheet::midtoneColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);
}

juce::String CPU_Monitor::getLoadText() const
{
    // Truncates toward zero: 0.456 shows as "45%".
    return juce::String ((int) (shownLoad * 100.0f)) + "%";
}
