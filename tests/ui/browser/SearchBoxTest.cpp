#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/LookSupport.h"
#include "ui/browser/SearchBox.h"
#include "ui/editor/PanelPointer.h"

namespace SearchBoxTestCases
{

    struct TextLog : juce::Label::Listener
    {
        void labelTextChanged (juce::Label* label) override { texts.add (label->getText()); }
        juce::StringArray texts;
    };

    struct SearchBoxFixture : ::testing::Test
    {
        SearchBoxFixture()
        {
            box.setSize (100, 20);
            box.setVisible (true);
            box.addListener (&log);
        }

        ~SearchBoxFixture() override { box.removeListener (&log); }

        // Pixels in `area` within a few steps of `colour`.
        static int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
        {
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    n += qvtest::pixelNear (image, x, y, qvtest::premultiplied (colour), 12) ? 1 : 0;
            return n;
        }

        qvtest::OwnedLook look { true };
        SearchBox box { "search", "search" };
        TextLog log;
    };

TEST_F (SearchBoxFixture, StartsWithItsPlaceholderCentredAndEditableOnASingleClick)
{
    EXPECT_EQ (box.getText(), "search");
    EXPECT_EQ (box.placeholder, "search");
    EXPECT_EQ (box.getName(), "search");
    EXPECT_TRUE (box.isEditableOnSingleClick());
    EXPECT_FALSE (box.isEditableOnDoubleClick());
    EXPECT_FALSE (box.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (box.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (box.findColour (juce::Label::textColourId), look.look->findColour (StyleSheet::textColourId));

    // A box 100 x 20: the clear mark takes x 80 to 100, the magnifier the 10 px square at (85, 5).
    EXPECT_EQ (box.getClearArea(), juce::Rectangle<int> (80, 0, 20, 20));
    EXPECT_EQ (box.getIconArea(), juce::Rectangle<float> (85.0f, 5.0f, 10.0f, 10.0f));
    EXPECT_TRUE (log.texts.isEmpty());
}

// What the box draws for each text: the magnifier and the word "Search" only for the placeholder
// and a single blank; any query (one containing "search" too) as itself with the clear mark.
TEST_F (SearchBoxFixture, DrawsThePlaceholderLookOnlyForThePlaceholderOrABlank)
{
    struct Case
    {
        const char* text;
        bool placeholderLook;
    };
    const Case cases[] = {
        { "search", true }, { " ", true }, { "Drum Search", false }, { "SEARCH", false }, { "research", false },
        { "drum", false }, { "  ", false },
    };

    const auto magnifier = look.look->findColour (StyleSheet::baseColourId).withBrightness (0.8f);
    const auto clearMark = juce::Colour (0xff8b0000).interpolatedWith (juce::Colour (0xff555555), 0.66f);
    const auto shade = look.look->findColour (StyleSheet::shadeColourId);

    for (const auto& c : cases)
    {
        box.setText (c.text, juce::dontSendNotification);
        EXPECT_EQ (box.showsPlaceholder(), c.placeholderLook) << c.text;

        const auto image = qvtest::paintToImage (box);
        qvtest::writeSnapshot (image, juce::String ("search_box_") + juce::String (c.text).trim().replace (" ", "_"));

        // The inner area is the shade colour; the clear mark's colour only in a query's look,
        // the magnifier's stroke only in the placeholder look.
        EXPECT_TRUE (qvtest::pixelNear (image, 50, 3, qvtest::premultiplied (shade), 2)) << c.text;
        EXPECT_EQ (pixelsNear (image, box.getClearArea(), clearMark) > 4, ! c.placeholderLook) << c.text;
        EXPECT_EQ (pixelsNear (image, box.getIconArea().toNearestInt(), magnifier) > 4, c.placeholderLook) << c.text;
    }
    EXPECT_TRUE (log.texts.isEmpty());
}

// A click on the placeholder leaves a single blank, silently; leaving the editor unchanged
// keeps it. Emptying the box brings the placeholder back with a notification.
TEST_F (SearchBoxFixture, AClickOnThePlaceholderLeavesABlankAndEmptyingBringsItBack)
{
    qvtest::PanelPointer press (box, { 30.0f, 10.0f }, false);
    EXPECT_EQ (box.getText(), " ");
    EXPECT_TRUE (log.texts.isEmpty());
    press.release();
    // The label opens its editor on the release only inside a window; open it as that would.
    box.showEditor();
    ASSERT_TRUE (box.isBeingEdited());

    auto* editor = box.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), look.look->findColour (StyleSheet::baseColourId));
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), look.look->findColour (StyleSheet::textColourId));

    box.hideEditor (false);
    EXPECT_EQ (box.getText(), " ");
    EXPECT_TRUE (log.texts.isEmpty());
    EXPECT_TRUE (box.showsPlaceholder());

    box.showEditor();
    box.getCurrentTextEditor()->setText ({}, false);
    box.hideEditor (false);
    EXPECT_EQ (box.getText(), "search");
    ASSERT_FALSE (log.texts.isEmpty());
    EXPECT_EQ (log.texts[log.texts.size() - 1], "search");
}

// A press in the right-hand square clears a query and tells the listener; a press elsewhere
// keeps it.
TEST_F (SearchBoxFixture, APressOnTheClearMarkClearsTheQuery)
{
    box.setText ("drum", juce::sendNotification);
    ASSERT_EQ (log.texts.joinIntoString ("|"), "drum");

    qvtest::PanelPointer inside (box, { 79.0f, 10.0f }, false);
    EXPECT_EQ (box.getText(), "drum");
    inside.release();
    box.hideEditor (true);
    EXPECT_EQ (log.texts.size(), 1);

    qvtest::PanelPointer clear (box, { 81.0f, 10.0f }, false);
    EXPECT_EQ (box.getText(), "search");
    EXPECT_GE (log.texts.size(), 2);
    EXPECT_EQ (log.texts[log.texts.size() - 1], "search");
    clear.release();
    box.hideEditor (true);
}

} // namespace SearchBoxTestCases
