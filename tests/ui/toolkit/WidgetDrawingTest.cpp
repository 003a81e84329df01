/*
 * Paints standard JUCE widgets and the program's panel helpers with a StyleSheet set to the black
 * scheme, checking single pixels against expected colours and writing snapshot images. Each test
 * builds its own look through BlackLook and paints through the qvtest helpers. The colour-shifting
 * tests depend on the display area from DisplayArea, whose centre sets the hue shift, and one test
 * changes that area.
 */
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/StyleSheet.h"

#include "support/LookSupport.h"

#include <gtest/gtest.h>

namespace WidgetDrawingTestCases
{

// Expected colours come from expected_colours.py (black scheme: seed 0xff000000, sat 1,
// contrast 0); pixels are compared premultiplied within +-2 per channel.

using qvtest::anyPixelPainted;
using qvtest::paintToImage;
using qvtest::pixelNear;
using qvtest::samePixels;

namespace
{
    struct BlackLook : qvtest::OwnedLook
    {
        // Every test here starts from the black scheme, which is what the expected pixel values
        // assume.
        BlackLook() : OwnedLook (true) { look->setColourScheme (juce::Colours::black, 1.0f, 0.0f); }
    };

    // A view that paints its shifted panel colour, as the program's panels start their paint.
    struct PanelView : ColorShiftingComponent
    {
        // Updates the shift on every paint, so the fill reflects the view's current position and
        // parent.
        void paint (juce::Graphics& g) override
        {
            updateShiftedColours();
            g.fillAll (findColour (StyleSheet::panelColourId));
        }
    };

    struct Bevel : juce::Component
    {
        // Draws only the bevel frame over the component, with an empty braced third argument.
        void paint (juce::Graphics& g) override { drawBevelFrame (g, *this, {}); }
    };
} // namespace

TEST (WidgetDrawing, ControlBodyNeedsTenPixelsAndFollowsItsProperties)
{
    BlackLook o;
    juce::TextButton button;

    // A width of 9 paints nothing even at 40 tall, while 10 x 10 paints.
    button.setSize (9, 40);
    EXPECT_FALSE (anyPixelPainted (paintToImage (button)));
    button.setSize (10, 10);
    EXPECT_TRUE (anyPixelPainted (paintToImage (button)));

    button.setSize (60, 30);
    EXPECT_EQ (paintToImage (button).getPixelAt (1, 1).getAlpha(), 0); // rounded corner (8)

    // Square: pixel (2, 2) is the body F under the radial fill from F to F x 0.7 brightness.
    button.getProperties().set ("square", true);
    auto image = paintToImage (button);
    EXPECT_TRUE (pixelNear (image, 2, 2, 0x2a130f0f));
    EXPECT_GT (image.getPixelAt (1, 1).getAlpha(), 0);

    // A void var still lights the body, so the presence of alwaysOn counts, not its value; the
    // toggle state is left alone.
    button.getProperties().set ("alwaysOn", juce::var());
    EXPECT_TRUE (pixelNear (paintToImage (button), 2, 2, 0x54421919)); // lit, toggle still off
    EXPECT_FALSE (button.getToggleState());

    button.getProperties().remove ("alwaysOn");
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (pixelNear (paintToImage (button), 2, 2, 0x54421919));

    // "square" is read by its value instead: false brings the rounded corner back.
    button.getProperties().set ("square", false);
    EXPECT_EQ (paintToImage (button).getPixelAt (1, 1).getAlpha(), 0);
}

TEST (WidgetDrawing, DisabledTextEditorIsFilledWithThePanelColour)
{
    BlackLook o;
    juce::TextEditor editor;
    editor.setBounds (0, 0, 100, 30);
    // An enabled editor fills with the base id, which is black in this scheme; a disabled one
    // switches to own id 10001.
    EXPECT_TRUE (pixelNear (paintToImage (editor), 50, 15, 0xff000000)); // base (black)
    editor.setEnabled (false);
    EXPECT_TRUE (pixelNear (paintToImage (editor), 50, 15, 0xff332727)); // 10001
}

TEST (WidgetDrawing, PasswordLabelsShowOneStarPerCharacter)
{
    BlackLook o;
    const auto paintLabel = [] (const juce::String& name, const juce::String& text) {
        juce::Label label (name, text);
        label.setBounds (0, 0, 140, 30);
        return paintToImage (label);
    };

    // A label whose name contains "password" draws one star per character, so "abc" matches a
    // plain label reading "***".
    EXPECT_TRUE (samePixels (paintLabel ("my password", "abc"), paintLabel ("plain", "***")));
    EXPECT_FALSE (samePixels (paintLabel ("my password", "abc"), paintLabel ("plain", "abc")));
    // Only the placeholders themselves are shown as they are; a typed password that holds the
    // word is stars too.
    for (const juce::String placeholder : { "password", "password (confirm)" })
        EXPECT_TRUE (samePixels (paintLabel ("my password", placeholder), paintLabel ("plain", placeholder))) << placeholder;
    // Nine characters give nine stars.
    EXPECT_TRUE (samePixels (paintLabel ("my password", "password1"), paintLabel ("plain", "*********")));
    // Nine pixels wide or less: nothing at all.
    juce::Label narrow ({}, "abc");
    narrow.setBounds (0, 0, 9, 30);
    EXPECT_FALSE (anyPixelPainted (paintToImage (narrow)));
}

TEST (WidgetDrawing, HeaderColumnsAreCapitalisedAndUserNameReadsUser)
{
    BlackLook o;
    juce::TableHeaderComponent header;
    const auto column = [&] (const juce::String& name, int flags = 0) {
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        // Draws one 120 x 24 column directly with the look, bypassing the header's own layout;
        // flags carry the sort state.
        o.look->drawTableHeaderColumn (g, header, name, 1, 120, 24, false, false, flags);
        return image;
    };

    // Only the text before the underscore is shown, with its first letter capitalised, so
    // "user_Name" reads as "User".
    EXPECT_TRUE (samePixels (column ("User_Name"), column ("User")));
    EXPECT_TRUE (samePixels (column ("user_Name"), column ("User")));
    EXPECT_TRUE (samePixels (column ("name"), column ("Name")));
    EXPECT_FALSE (samePixels (column ("Name"), column ("User")));
    // A sorted column gets the accent triangle at the right (x0 = 96).
    const auto sorted = column ("Name", juce::TableHeaderComponent::sortedForwards);
    // The triangle pixel is the black row's accent, own[5] in the table.
    EXPECT_TRUE (pixelNear (sorted, 102, 13, 0xffb1ab40));
    // capitaliseFirst copes with empty and one-letter input.
    EXPECT_EQ (StyleSheet::capitaliseFirst (""), "");
    EXPECT_EQ (StyleSheet::capitaliseFirst ("q"), "Q");
}

TEST (ColorShifting, HueShiftGrowsWithTheDistanceFromTheDisplayCentre)
{
    BlackLook o;
    juce::Component desk; // stands for the stand-in display (0, 0, 1920, 1080)
    desk.setBounds (0, 0, 1920, 1080);
    PanelView centred, aside;
    desk.addAndMakeVisible (centred);
    desk.addAndMakeVisible (aside);
    centred.setBounds (910, 515, 100, 50); // centre (960, 540)
    aside.setBounds (1210, 515, 100, 50);  // 300 px to the right

    // The shift is 0.02 at the display centre, plus 0.15 per display width of distance from it:
    // 300 px on a 1920 wide area adds 300 × 0.15 / 1920 ≈ 0.0234, giving about 0.0434 in all.
    centred.updateShiftedColours();
    aside.updateShiftedColours();
    EXPECT_FLOAT_EQ (centred.hueShift, 0.02f);
    EXPECT_NEAR (aside.hueShift, 0.02 + 300.0 * 0.15 / 1920.0, 1e-6);

    // The view's panel pixel is its parent's panel (0xff332727) shifted by 0.02.
    EXPECT_TRUE (pixelNear (paintToImage (centred), 50, 25, 0xff302625));
    EXPECT_EQ (centred.findColour (StyleSheet::panelColourId), centred.shiftColour (desk.findColour (StyleSheet::panelColourId)));

    // Another stand-in display moves the centre.
    DisplayArea::setStandInUserArea ({ 0, 0, 1000, 1000 });
    juce::Component small;
    small.setBounds (0, 0, 1000, 1000);
    PanelView middle;
    small.addAndMakeVisible (middle);
    middle.setBounds (450, 475, 100, 50);
    // The centre (500, 500) is the new area's centre, so the shift falls back to 0.02.
    middle.updateShiftedColours();
    EXPECT_FLOAT_EQ (middle.hueShift, 0.02f);
}

TEST (ColorShifting, TopLevelViewRetintsFromItsLookNotFromItself)
{
    BlackLook o;
    PanelView panel; // no parent: a panel painted on its own
    panel.setBounds (910, 515, 100, 50);
    // Two updates in a row give the same colour, so without a parent the shift starts from the
    // look's panel and not from the colour the previous update set.
    panel.updateShiftedColours();
    panel.updateShiftedColours();
    EXPECT_EQ (panel.findColour (StyleSheet::panelColourId).getARGB(), 0xff302625u);
    EXPECT_TRUE (pixelNear (paintToImage (panel), 50, 25, 0xff302625));
}

TEST (PanelPainters, BevelEdgeWidthAndLight)
{
    BlackLook o;
    const struct
    {
        // lastPaintedRow and firstEmptyRow are rows sampled down the middle column; the edge width
        // sets how many top rows carry paint.
        int size, w, h, lastPaintedRow, firstEmptyRow;
    } cases[] = {
        { 0, 200, 100, 3, 4 }, // edge 4
        { 0, 40, 40, 1, 2 },   // 1.6 becomes 2
        { 0, 500, 500, 4, 6 }, // at most 5.32
    };

    for (const auto& c : cases)
    {
        Bevel bevel;
        // Centred on (960, 540), so every case sits straight below the light at the top centre.
        bevel.setBounds (960 - c.w / 2, 540 - c.h / 2, c.w, c.h); // centred on the display
        const auto image = paintToImage (bevel);
        for (int row = 0; row <= c.lastPaintedRow; ++row)
            EXPECT_GT (image.getPixelAt (c.w / 2, row).getAlpha(), 0) << c.w << " x " << c.h << " row " << row;
        EXPECT_EQ (image.getPixelAt (c.w / 2, c.firstEmptyRow).getAlpha(), 0) << c.w << " x " << c.h;
    }

    // Straight below the light: the top edge at 0.2 of the mid tone, the bottom at 1.0.
    Bevel bevel;
    bevel.setBounds (860, 490, 200, 100);
    auto image = paintToImage (bevel);
    // The top edge is 0.2 of the mid tone 0xff664f4f: 0x66 × 0.2 ≈ 0x14 and 0x4f × 0.2 ≈ 0x10.
    EXPECT_TRUE (pixelNear (image, 100, 0, 0xff141010));
    EXPECT_TRUE (pixelNear (image, 100, 99, 0xff664f4f));
    // The side edges are at 0.6 of the mid tone: 0x66 × 0.6 ≈ 0x3d and 0x4f × 0.6 ≈ 0x2f.
    EXPECT_TRUE (pixelNear (image, 0, 50, 0xff3d2f2f));
    EXPECT_TRUE (pixelNear (image, 199, 50, 0xff3d2f2f));

    // Centred on the light itself (the screen's top centre): every edge at 0.6, nothing NaN.
    bevel.setBounds (860, -50, 200, 100);
    image = paintToImage (bevel);
    for (const auto& p : { juce::Point<int> (100, 0), { 100, 99 }, { 0, 50 }, { 199, 50 } })
        EXPECT_TRUE (pixelNear (image, p.x, p.y, 0xff3d2f2f));
    qvtest::writeSnapshot (image, "bevel-at-the-light");
}

TEST (PanelPainters, PanelMarkerAndFocusFrame)
{
    BlackLook o;
    {
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        juce::Graphics g (image);
        // fillPanel fills a rounded panel: the centre takes the given colour and the (0, 0) corner
        // stays clear.
        fillPanel (g, { 0.0f, 0.0f, 100.0f, 50.0f }, juce::Colour (0xff336699));
        fillPanel (g, { 10.0f, 10.0f, 0.0f, 0.0f }, juce::Colours::red); // empty: just a rim
        EXPECT_TRUE (pixelNear (image, 50, 25, 0xff336699));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }

    juce::Component chart;
    chart.setBounds (0, 0, 100, 60);
    {
        juce::Image image (juce::Image::ARGB, 100, 60, true);
        juce::Graphics g (image);
        drawChartMarker (g, chart, 1.0f, 0.0f); // the bottom-right corner, a quarter inside
        // This pixel is inside the quarter of the marker that falls within the chart, near the
        // corner.
        EXPECT_GT (image.getPixelAt (97, 57).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (99, 59).getAlpha(), 0); // clipped by the 1 px inset
        // (90, 50) is beyond the marker's reach.
        EXPECT_EQ (image.getPixelAt (90, 50).getAlpha(), 0);
    }
    {
        // Too small: no marker below 10 px, no frame below 8 px.
        juce::Image image (juce::Image::ARGB, 100, 60, true);
        juce::Graphics g (image);
        chart.setSize (9, 60);
        drawChartMarker (g, chart, 0.5f, 0.5f);
        chart.setSize (7, 60);
        drawFocusFrame (g, chart);
        EXPECT_FALSE (anyPixelPainted (image));
    }
    {
        chart.setSize (40, 30);
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        drawFocusFrame (g, chart);
        // The focus frame covers the left edge at x = 0 but leaves x = 5 clear.
        EXPECT_GT (image.getPixelAt (0, 15).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0);
    }
}

TEST (WidgetDrawing, StandardWidgetsSnapshot)
{
    BlackLook o;
    juce::Component board;
    board.setBounds (0, 0, 420, 300);
    // The board carries the look's panel colour, so children that look up panelColourId through
    // their parent find it.
    board.setColour (StyleSheet::panelColourId, o.look->findColour (StyleSheet::panelColourId));

    juce::TextButton text ("Save"), lit ("Lit");
    juce::ToggleButton toggleOff ("Use Limiter"), toggleOn ("Filter Mix");
    juce::ComboBox combo;
    juce::Label label ({}, "Label text");
    juce::TextEditor editor, disabled;
    juce::Slider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    juce::ScrollBar scroll (true);
    juce::TableHeaderComponent header;

    // As in the control body test, alwaysOn lights the button without toggling it.
    lit.getProperties().set ("alwaysOn", true);
    toggleOn.setToggleState (true, juce::dontSendNotification);
    combo.addItem ("First choice", 1);
    combo.setSelectedId (1);
    editor.setText ("editable");
    disabled.setText ("disabled");
    disabled.setEnabled (false);
    range.setRange (0.0, 1.0);
    range.setMinAndMaxValues (0.25, 0.7, juce::dontSendNotification);
    scroll.setRangeLimits (0.0, 100.0);
    scroll.setCurrentRange (20.0, 30.0);
    header.addColumn ("User_Name", 1, 120);
    header.addColumn ("rating", 2, 120);
    // Sorting by "rating" makes the header show the accent triangle, and "User_Name" appears as
    // "User".
    header.setSortColumnId (2, true);

    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { &text, { 10, 10, 90, 30 } },      { &lit, { 110, 10, 90, 30 } },     { &toggleOff, { 210, 10, 90, 30 } },
        { &toggleOn, { 310, 10, 90, 30 } }, { &combo, { 10, 60, 190, 30 } },   { &label, { 210, 60, 190, 30 } },
        { &editor, { 10, 110, 190, 30 } },  { &disabled, { 210, 110, 190, 30 } }, { &range, { 10, 160, 300, 30 } },
        { &scroll, { 380, 150, 12, 140 } }, { &header, { 10, 210, 300, 26 } },
    };
    for (const auto& [c, r] : layout)
    {
        board.addAndMakeVisible (c);
        c->setBounds (r);
    }

    juce::Image image (juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
    {
        juce::Graphics g (image);
        fillPanel (g, board.getLocalBounds().toFloat(), o.look->findColour (StyleSheet::panelColourId));
        // Paints the board and all its children into the image in one pass, on top of the panel
        // fill.
        board.paintEntireComponent (g, true);
        // The popup menu pieces are not components here; they are drawn straight into the bottom
        // strip at (10, 250).
        g.setOrigin (10, 250);
        o.look->drawPopupMenuBackground (g, 200, 40);
        o.look->drawPopupMenuSectionHeader (g, { 0, 0, 200, 36 }, "Section");
    }
    EXPECT_TRUE (anyPixelPainted (image));
    qvtest::writeSnapshot (image, "widgets");
}

} // namespace WidgetDrawingTestCases
