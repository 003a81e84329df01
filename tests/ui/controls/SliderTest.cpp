/*
 * Tests QV_Slider and NameAndValueLabel against a test host: knob and bar gestures, the begin,
 * change and end events the host records, strict parsing of typed values, placeholder parameters,
 * painted colours and value formatting. The helpers build sliders with hidden name labels, hold
 * shift through qv::setModifierReader for the life of a ShiftHeld, and work out the colours a
 * painted slider should show. Tests let posted work run with qvtest::deliverPosted or pump before
 * checking results.
 */
#include "ui/toolkit/NameAndValueLabel.h"
#include "ui/toolkit/QV_Slider.h"
#include "ui/toolkit/QV_Button.h"
#include "core/MySharedData.h"
#include "ui/toolkit/RealtimeModifiers.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

namespace SliderTestCases
{

using qvtest::mouseAt;
using Event = qvtest::ProductHost::Event;

namespace
{
    // Host parameter indices; each test asserts the parameter's name before relying on it.
    constexpr int mixIndex = 1;
    constexpr int freq296Index = 8;

    // Modifier reader that reports shift as held on every query.
    juce::ModifierKeys shiftHeld() { return juce::ModifierKeys::shiftModifier; }

    // Holds shift for one scope, so only the clicks made inside it are fine drags.
    struct ShiftHeld
    {
        ShiftHeld() { qv::setModifierReader (shiftHeld); }
        // Removing the reader on scope exit keeps later clicks in the same test unmodified.
        ~ShiftHeld() { qv::setModifierReader (nullptr); }
    };

    // A slider of the given size with its name label out of the way of the pixels.
    std::unique_ptr<QV_Slider> sliderOn (MidiParam& p, int w, int h)
    {
        auto s = std::make_unique<QV_Slider> (&p);
        s->setBounds (0, 0, w, h);
        // The label is laid out before it is hidden, so clicks and painted pixels land on the
        // slider itself.
        s->updateNameLabel();
        s->hideNameLabel();
        return s;
    }

    // Premultiplied ARGB of a colour as an image stores it.
    juce::uint32 premultiplied (juce::Colour c)
    {
        // Colour::getPixelARGB premultiplies, and getNativeARGB packs the result in the image's
        // own byte order so qvtest::pixelNear can compare it.
        return juce::PixelARGB (c.getPixelARGB()).getNativeARGB();
    }

    juce::Colour withBrightnessTimes (juce::Colour c, float f)
    {
        // Brightness is capped at 1; for example, 0.9 times 1.2 gives 1.08, which becomes 1.0.
        return c.withBrightness (juce::jmin (c.getBrightness() * f, 1.0f));
    }

    // The slider's track colour, from its own (shifted) mid tone and its parameter's colour.
    juce::Colour expectedTrack (QV_Slider& s)
    {
        const auto m = s.findColour (StyleSheet::midtoneColourId);
        // The mid tone's brightness is mapped into 0.65 to 0.85; a brightness of 0.5 gives 0.75,
        // and the track is drawn at half of that, 0.375.
        const float e = juce::jlimit (0.65f, 0.85f, m.getBrightness() * 0.2f + 0.65f);
        const auto p = s.getMidiParam()->getValueObject()->getColour();
        // A white parameter colour leaves the track untinted; any other colour pulls the mid tone
        // a quarter of the way toward it.
        return p != juce::Colour (0xffffffff) ? m.interpolatedWith (p, 0.25f).withBrightness (e * 0.5f) : m.withBrightness (e * 0.5f);
    }
} // namespace

TEST (QV_Slider, KnobDragTellsTheHostItsGestureAndTravelsThreeHundredPixels)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& mix = host.param (mixIndex);
    ASSERT_EQ (mix.getName (100), "Mix");
    mix.setValueQuantised (0.0f, true, 0.0);
    // Settling first means the events checked below start with this drag's begin.
    host.settle();

    QV_Slider knob (&mix);
    knob.circularDrag = true;
    knob.setBounds (0, 0, 40, 60);
    knob.updateNameLabel();
    // The name label spans the knob's full 40 px width in rows 7 to 18.
    EXPECT_EQ (knob.getNameLabel()->getBounds(), juce::Rectangle<int> (0, 7, 40, 12));

    knob.mouseDown (mouseAt (knob, 20, 30));
    // Each drag event carries the current position and the press position (20, 30), so the knob
    // sees the total offset from the press.
    knob.mouseDrag (mouseAt (knob, { 170.0f, 30.0f }, { 20.0f, 30.0f }));
    // 300 px to the right in total carries the value from 0 to 1.
    knob.mouseDrag (mouseAt (knob, { 320.0f, 30.0f }, { 20.0f, 30.0f }));
    knob.mouseUp (mouseAt (knob, { 320.0f, 30.0f }, { 20.0f, 30.0f }));
    // Lets posted work run, so the host records the gesture's end before the events are checked.
    qvtest::deliverPosted();

    ASSERT_FALSE (host.events.empty());
    EXPECT_EQ (host.events.front().kind, Event::begin);
    EXPECT_EQ (host.events.back().kind, Event::end);
    EXPECT_GE (host.count (Event::change), 1);
    // lastValue is the value carried by the last change the host recorded.
    EXPECT_FLOAT_EQ (host.lastValue(), 1.0f);
    EXPECT_FLOAT_EQ (mix.getValue(), 1.0f);

    // Right and down cancel out.
    mix.setValueQuantised (0.0f, true, 0.0);
    knob.mouseDown (mouseAt (knob, 20, 30));
    // 150 px right and 150 px down move the value by equal and opposite amounts, so it stays at 0.
    knob.mouseDrag (mouseAt (knob, { 170.0f, 180.0f }, { 20.0f, 30.0f }));
    knob.mouseUp (mouseAt (knob, { 170.0f, 180.0f }, { 20.0f, 30.0f }));
    EXPECT_FLOAT_EQ (mix.getValue(), 0.0f);
}

TEST (QV_Slider, BarsJumpToThePointerWithFineDragInvertAndDoubleClick)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& freq = host.param (freq296Index);
    ASSERT_EQ (freq.getName (100), "Freq 296");

    auto bar = sliderOn (freq, 20, 100);
    const struct
    {
        float y, expected;
    } presses[] = { { 0.0f, 1.0f }, { 100.0f, 0.0f }, { 50.0f, 0.5f } };
    for (const auto& p : presses)
    {
        qvtest::click (*bar, 10, p.y);
        EXPECT_NEAR (freq.getValue(), p.expected, 1.0e-6) << "press at y = " << p.y;
    }

    {
        ShiftHeld shift;
        qvtest::click (*bar, 10, 0);
        // With shift held, the click at the top moves the value only a tenth of the way from 0.5
        // toward 1, to 0.55.
        EXPECT_NEAR (freq.getValue(), 0.55f, 1.0e-6);
    }

    bar->invertDisplay = true;
    // With the display inverted, the top of the bar means 0.
    qvtest::click (*bar, 10, 0);
    EXPECT_NEAR (freq.getValue(), 0.0f, 1.0e-6);

    // Settling again means the double-click's own begin and end are the only ones counted below.
    host.settle();
    bar->mouseDoubleClick (mouseAt (*bar, 10, 0));
    qvtest::deliverPosted();
    EXPECT_NEAR (freq.getValue(), 0.5f, 1.0e-6);
    EXPECT_EQ (host.count (Event::begin), 1);
    EXPECT_EQ (host.count (Event::end), 1);

    auto wide = sliderOn (freq, 200, 20);
    // A 200 by 20 slider runs horizontally, so x = 50 gives 50 / 200 = 0.25.
    qvtest::click (*wide, 50, 10);
    EXPECT_NEAR (freq.getValue(), 0.25f, 1.0e-6);
}

TEST (QV_Slider, TypedValuesAreReadStrictly)
{
    qvtest::OwnedLook look (true);
    MidiParam ratio ("Ratio", { 0.0f, 1.0f });
    ratio.setLabel (":1");
    QV_Slider slider (&ratio);
    slider.setBounds (0, 0, 60, 60);
    slider.updateNameLabel();
    auto& label = *slider.getNameLabel();

    label.setText ("4", juce::sendNotificationSync);
    // Typing "4" with the ":1" label sets the plain value 1 - 1/4 = 0.75.
    EXPECT_FLOAT_EQ (ratio.getPlainValue(), 0.75f);

    for (const char* text : { "4a", "1.2.3", "-", "", ".", "0" }) // "0" is the ratio 1 - 1/0
    {
        // The text is reset silently, so each rejected entry is checked against the same 0.75.
        label.setText ("4", juce::dontSendNotification);
        label.setText (text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (ratio.getPlainValue(), 0.75f) << text;
    }

    MidiParam plain ("Plain", { -10.0f, 10.0f });
    QV_Slider other (&plain);
    other.updateNameLabel();
    // Without a ratio label, the typed number is taken as the plain value inside -10 to 10.
    other.getNameLabel()->setText ("-2.5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain.getPlainValue(), -2.5f);
}

TEST (QV_Slider, PlaceholderIsTheSlidersOwnAndValueInRangeTellsNobody)
{
    qvtest::OwnedLook look (true);
    const auto shared = getSharedData();
    // The baseline count of holders of the shared data, compared inside and after the scope.
    const auto holders = shared.use_count();
    {
        QV_Slider none (nullptr);
        QV_Button button (nullptr);
        EXPECT_EQ (none.getName(), "none");
        // A control given no parameter still has one, named after the control.
        ASSERT_NE (none.getMidiParam(), nullptr);
        none.setMidiParam (nullptr); // ignored
        EXPECT_EQ (none.getMidiParam()->getName (100), "none");
        EXPECT_EQ (button.getMidiParam()->getName (100), "button");
        EXPECT_GT (shared.use_count(), holders); // the placeholders hold the shared data
    }
    EXPECT_EQ (shared.use_count(), holders); // and went with their controls

    qvtest::ProductHost host;
    auto& volume = *host.processor->audioNode.volume;
    QV_Slider fader (&volume);
    // Change events are counted before, so setValueInRange can be shown to send none.
    const int changesBefore = host.count (Event::change);
    fader.setValueInRange (-6.0);
    EXPECT_FLOAT_EQ (volume.getPlainValue(), -6.0f);
    fader.setValueInRange (100.0);
    // 100 is clamped to the top of the volume's range, 6.
    EXPECT_FLOAT_EQ (volume.getPlainValue(), 6.0f);
    qvtest::deliverPosted();
    EXPECT_EQ (host.count (Event::change), changesBefore);
}

TEST (QV_Slider, BarsPaintShadeAboveAndTrackBelowTheValueAndGlowWhileLearning)
{
    qvtest::OwnedLook look (true);
    MidiParam p ("Bar", { 0.0f, 1.0f });
    p.setValueQuantised (0.5f, false, 0.0);

    auto wide = sliderOn (p, 200, 20);
    auto image = qvtest::paintToImage (*wide);
    const auto shade = look.look->findColour (StyleSheet::shadeColourId);
    // With the value at 0.5 on a 200 px bar, x = 150 lies past the value and shows the shade.
    EXPECT_TRUE (qvtest::pixelNear (image, 150, 10, premultiplied (shade)));
    const auto track = expectedTrack (*wide);
    // x = 50 lies inside the value and shows the track colour.
    EXPECT_TRUE (qvtest::pixelNear (image, 50, 10, premultiplied (track)));
    qvtest::writeSnapshot (image, "slider-horizontal");

    p.startLearning();
    image = qvtest::paintToImage (*wide);
    // While learning, the track is tinted 30% toward green.
    EXPECT_TRUE (qvtest::pixelNear (image, 50, 10, premultiplied (track.interpolatedWith (juce::Colour (0xff008000), 0.3f))));
    qvtest::writeSnapshot (image, "slider-horizontal-learning");

    p.addMapping (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64)));
    // Learning is started again in case adding a mapping ended it, so the next image shows
    // learning together with a mapping.
    if (! p.isLearning())
        p.startLearning();
    ASSERT_TRUE (p.isLearning() && p.hasMappings());
    image = qvtest::paintToImage (*wide);
    // Learning with a mapping tints the track toward orange instead.
    EXPECT_TRUE (qvtest::pixelNear (image, 50, 10, premultiplied (track.interpolatedWith (juce::Colour (0xffffa500), 0.3f))));
    qvtest::writeSnapshot (image, "slider-horizontal-mapped");

    MidiParam q ("Tall", { 0.0f, 1.0f });
    q.setValueQuantised (0.25f, false, 0.0);
    auto tall = sliderOn (q, 20, 200);
    image = qvtest::paintToImage (*tall);
    // At 0.25 on a 200 px bar, y = 140 lies above the value and shows the shade.
    EXPECT_TRUE (qvtest::pixelNear (image, 10, 140, premultiplied (shade)));
    // Filled from the bottom: a radial gradient from the track at 0.9 brightness at the value's
    // top edge (y = 147) toward the track colour 53 px below.
    const auto tallTrack = expectedTrack (*tall);
    const auto filled = withBrightnessTimes (tallTrack, 0.9f).interpolatedWith (tallTrack, 13.0f / 53.0f);
    // y = 160 is 13 px below the value's top edge at 147, so the colour is 13/53 of the way along
    // the gradient; a tolerance of 3 allows for gradient rounding.
    EXPECT_TRUE (qvtest::pixelNear (image, 10, 160, premultiplied (filled), 3));
    qvtest::writeSnapshot (image, "slider-vertical");

    // With its name running up the bar, and disabled (half alpha).
    tall->updateNameLabel();
    qvtest::writeSnapshot (qvtest::paintToImage (*tall), "slider-vertical-named");
    tall->setEnabled (false);
    qvtest::writeSnapshot (qvtest::paintToImage (*tall), "slider-vertical-disabled");

    QV_Slider knob (&q);
    knob.setBounds (0, 0, 60, 80);
    knob.updateNameLabel();
    qvtest::writeSnapshot (qvtest::paintToImage (knob), "slider-knob");
    knob.setBounds (0, 0, 30, 40);
    qvtest::writeSnapshot (qvtest::paintToImage (knob), "slider-knob-small");
    // Style 1 with tall, narrow bounds is snapshotted as "slider-fader".
    knob.style = 1;
    knob.setBounds (0, 0, 20, 120);
    qvtest::writeSnapshot (qvtest::paintToImage (knob), "slider-fader");
}

TEST (QV_Slider, HeightBelowFourteenGrowsAndAThirtyByFortyFiveSliderDragsAsABar)
{
    qvtest::OwnedLook look (true);
    MidiParam p ("Odd", { 0.0f, 1.0f });
    QV_Slider s (&p);
    s.setBounds (0, 0, 100, 10);
    // A height below 14 is raised to 14.
    EXPECT_EQ (s.getHeight(), 14);

    s.setBounds (0, 0, 30, 45);
    EXPECT_TRUE (s.isVerticalBar());
    // At 30 by 45 the slider counts as a vertical bar, so a click at the top jumps to 1 instead of
    // starting a knob drag.
    qvtest::click (s, 15, 0);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
}

//==============================================================================
TEST (NameAndValueLabel, FormatsValuesInTheirUnits)
{
    qvtest::OwnedLook look (true);
    const struct
    {
        float value;
        const char* label;
        const char* units;
        float lo, hi;
        const char* expected;
    } rows[] = {
        { 0.25f, "1/", "", 0.0f, 1.0f, "1/4 " },
        { 1.0f / 6.0f, "1/", "", 0.0f, 1.0f, "1/4 trip" },
        { 0.375f, "1/", "", 0.0f, 1.0f, "1/4 dot" },
        { 3.0f / 16.0f, "1/", "", 0.0f, 1.0f, "1/4 trip" },
        { 0.75f, ":1", "", 0.0f, 1.0f, "4.0:1 " },
        { 2500.0f, "", "ms", 0.0f, 5000.0f, "2.5 s" },
        { 12000.0f, "", "Hz", 20.0f, 20000.0f, "12 kHz" },
        { 3.14159f, "", "dB", -10.0f, 10.0f, "3.1 dB" },
        { 0.5f, "", "%", 0.0f, 1.0f, "0.50 %" },
        { 0.0f, "1/", "", 0.0f, 1.0f, "0 " },
        { 1.0f, ":1", "", 0.0f, 1.0f, "\xe2\x88\x9e:1 " },
        { 60.0f, "", "semis", 0.0f, 127.0f, "C4" },
        { 12.0f, "", "semis", -24.0f, 24.0f, "12 semis" },
    };

    for (const auto& row : rows)
    {
        MidiParam p ("P", { row.lo, row.hi });
        p.setRangeFor (0, { row.lo, row.hi });
        p.setRange (row.lo, row.hi);
        p.setUnits (row.units);
        p.setLabel (row.label);
        QV_Slider s (&p);
        s.updateNameLabel();
        // The expected text is read as UTF-8 because some rows hold non-ASCII bytes.
        EXPECT_EQ (s.getNameLabel()->formatPlainValue (row.value), juce::String (juce::CharPointer_UTF8 (row.expected)))
            << row.value << " " << row.label << row.units;
    }
}

TEST (NameAndValueLabel, ShowsEachValueForASecondThenTheNameWithoutTypingIt)
{
    qvtest::OwnedLook look (true);
    // The name "12" looks like a number, which lets the test show it is never taken as typed
    // input.
    MidiParam p ("12", { 0.0f, 100.0f });
    p.setValueQuantised (0.5f, true, 0.0);
    QV_Slider s (&p);
    s.setBounds (0, 0, 100, 20);
    s.updateNameLabel();
    auto& label = *s.getNameLabel();
    // Waits up to 3 s for the label to stop showing the value and go back to the name.
    qvtest::pumpUntil ([&] { return ! label.isShowingValue(); }, 3000);
    EXPECT_EQ (label.getText(), "12");

    p.setValueQuantised (0.3f, true, 0.0);
    qvtest::deliverPosted();
    qvtest::pump (600);
    // The second change comes 600 ms after the first, so at 1200 ms the label is still within the
    // second change's one-second display.
    p.setValueQuantised (0.4f, true, 0.0);
    qvtest::deliverPosted();
    qvtest::pump (600);
    EXPECT_TRUE (label.isShowingValue());
    // 0.4 of the range 0 to 100 is shown as "40 ".
    EXPECT_EQ (label.getText(), "40 ");

    EXPECT_TRUE (qvtest::pumpUntil ([&] { return ! label.isShowingValue(); }, 2000));
    EXPECT_EQ (label.getText(), "12");
    EXPECT_FLOAT_EQ (p.getPlainValue(), 40.0f); // the name "12" is no typed value
}

} // namespace SliderTestCases
