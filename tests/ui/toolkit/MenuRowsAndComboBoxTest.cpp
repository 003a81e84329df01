/*
 * Tests for the menu row, the icon combo box, the waveform combo box and the plain combo box, each
 * painted under an owned look and checked pixel by pixel or through its menu, selection and change
 * messages. The helpers in the anonymous namespace build a red square icon, turn colours into the
 * pixel words that pixelNear compares, and find red or painted pixels, while ChangeCounter tallies
 * change broadcasts.
 */
#include "ui/toolkit/ComboBoxes.h"
#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/StyleSheet.h"

#include "support/LookSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace MenuRowsAndComboBoxTestCases
{

namespace
{
    // A 10 x 10 square filled and stroked red at thickness 2; the row is expected to bring the
    // stroke down to 1.
    juce::DrawablePath redSquare()
    {
        juce::DrawablePath icon;
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        icon.setPath (p);
        icon.setFill (juce::Colours::red);
        icon.setStrokeFill (juce::Colours::red);
        icon.setStrokeThickness (2.0f);
        return icon;
    }

    // Packs a colour as the native premultiplied ARGB word, so a translucent colour compares equal
    // to what was painted.
    juce::uint32 premultiplied (juce::Colour c) { return juce::PixelARGB (c.getPixelARGB()).getNativeARGB(); }

    // The thresholds leave out antialiased edges: only nearly opaque, nearly pure red pixels
    // count.
    bool isRed (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40 && c.getAlpha() > 200;
    }

    // A column counts as painted if any pixel in it has non-zero alpha, so a column left fully
    // transparent is empty.
    bool columnPainted (const juce::Image& image, int x)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
        return false;
    }

    // Change messages arrive asynchronously, so the count is read only after pumping.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };
} // namespace

TEST (CustomMenuItem, IconBeforeTheTextOrStretchedWithoutOne)
{
    qvtest::OwnedLook look (true);
    CustomMenuItem row (redSquare(), "Invert", false);
    EXPECT_EQ (row.icon.getStrokeType().getStrokeThickness(), 1.0f);
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (100, 25));

    row.setSize (100, 25);
    auto image = qvtest::paintToImage (row);
    qvtest::writeSnapshot (image, "menu-row-text");
    // With text, the icon sits in roughly columns 5 to 19, columns 19 to 24 stay empty, and the
    // text starts at 25.
    EXPECT_TRUE (isRed (image, 7, 7));
    EXPECT_TRUE (isRed (image, 17, 17));
    EXPECT_FALSE (isRed (image, 4, 12));
    EXPECT_FALSE (isRed (image, 20, 12));
    for (int x = 19; x < 25; ++x)
        EXPECT_FALSE (columnPainted (image, x)) << x;
    bool textPainted = false;
    for (int x = 25; x < 100; ++x)
        textPainted = textPainted || columnPainted (image, x);
    EXPECT_TRUE (textPainted);

    // Without text the icon is stretched over the whole row, leaving only thin margins: red at x
    // 11 and 88 but not at 8 or 92.
    CustomMenuItem iconOnly (redSquare(), {}, false);
    iconOnly.setSize (100, 25);
    image = qvtest::paintToImage (iconOnly);
    EXPECT_TRUE (isRed (image, 11, 4));
    EXPECT_TRUE (isRed (image, 88, 20));
    EXPECT_FALSE (isRed (image, 8, 12));
    EXPECT_FALSE (isRed (image, 92, 12));
    EXPECT_FALSE (isRed (image, 50, 1));

    const auto contrast = look.look->findColour (StyleSheet::panelContrastColourId);
    iconOnly.setHighlighted (true);
    image = qvtest::paintToImage (iconOnly);
    EXPECT_TRUE (qvtest::pixelNear (image, 3, 3, premultiplied (contrast.withAlpha ((juce::uint8) 0x80))));
    qvtest::writeSnapshot (image, "menu-row-highlighted");

    // A ticked row is shaded in the contrast colour with its hue turned by 0.15, where a
    // highlighted one keeps the hue.
    CustomMenuItem ticked (redSquare(), {}, true);
    ticked.setSize (100, 25);
    image = qvtest::paintToImage (ticked);
    EXPECT_TRUE (qvtest::pixelNear (image, 3, 3, premultiplied (contrast.withHue (contrast.getHue() + 0.15f).withAlpha ((juce::uint8) 0x80))));
    qvtest::writeSnapshot (image, "menu-row-ticked");
}

TEST (QV_IconComboBox, SizeMenuAndChoice)
{
    qvtest::OwnedLook look (true);
    QV_IconComboBox box ("filter");
    for (int i = 0; i < 4; ++i)
        box.addIcon (look.look->getIcon (76 + i));
    EXPECT_EQ (box.getIcon (0)->getFill().colour, juce::Colour (0x00000000));
    EXPECT_EQ (box.getIcon (0)->getStrokeType().getStrokeThickness(), 2.0f);

    box.setSize (60, 40);
    // The height is capped at 30: asking for 40 gives 30, while 20 is kept.
    EXPECT_EQ (box.getHeight(), 30);
    box.setSize (60, 20);
    EXPECT_EQ (box.getHeight(), 20);

    box.setSize (60, 30);
    box.setSelectedIndex (1);
    const auto image = qvtest::paintToImage (box);
    qvtest::writeSnapshot (image, "icon-combo");
    EXPECT_TRUE (qvtest::pixelNear (image, 57, 27, premultiplied (box.findColour (StyleSheet::shadeColourId))));

    box.setSize (80, 8);
    // The menu's item height follows the box height: 12 at a height of 8, 24 at 40.
    EXPECT_EQ (box.menuOptions().getStandardItemHeight(), 12);
    box.setSize (80, 40);
    EXPECT_EQ (box.menuOptions().getStandardItemHeight(), 24);
    EXPECT_EQ (box.menuOptions().getMinimumWidth(), 80);

    int rows = 0;
    const auto menu = box.buildMenu();
    // Item IDs are the icon index plus one, 1 to 4, and every row is a CustomMenuItem.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++rows;
        EXPECT_EQ (it.getItem().itemID, rows);
        EXPECT_NE (dynamic_cast<CustomMenuItem*> (it.getItem().customComponent.get()), nullptr);
    }
    EXPECT_EQ (rows, 4);

    ChangeCounter counter;
    box.addChangeListener (&counter);
    // Result 3 selects index 2 and sends the one message; result 0 changes nothing, and selecting
    // the current index again sends none.
    box.menuResult (3);
    box.menuResult (0);
    box.setSelectedIndex (2); // the same index: no message
    qvtest::pump (50);
    EXPECT_EQ (box.selectedIndex, 2);
    EXPECT_EQ (counter.count, 1);
    box.removeChangeListener (&counter);
}

TEST (WaveformComboBox, SixIconsFromTheFirstSizeSquareUpInEachFirstHalf)
{
    qvtest::OwnedLook look (true);
    WaveformComboBox box ("wave");
    EXPECT_EQ (box.getNumIcons(), 0);

    // The icons are made at the first setSize, not in the constructor.
    box.setSize (80, 40);
    ASSERT_EQ (box.getNumIcons(), 6);
    const auto* first = box.getIcon (0);
    box.setSize (120, 60);
    EXPECT_EQ (box.getIcon (0), first); // later sizes keep the icons

    const float width = 80.0f;
    int checked = 0;
    for (juce::Path::Iterator it (box.getIcon (4)->getPath()); it.next();)
    {
        // Four cycles span the 80 pixel width, so each cycle is 20 pixels; x = 5 gives 0.25, in
        // the first half, where the square sits at +1 (negative y). Points within 0.02 of a jump
        // are skipped.
        const float cycle = std::fmod (it.x1 / width * 4.0f, 1.0f);
        if (cycle > 0.02f && cycle < 0.48f)
        {
            EXPECT_LT (it.y1, 0.0f) << it.x1; // upwards: +1
            ++checked;
        }
        else if (cycle > 0.52f && cycle < 0.98f)
        {
            EXPECT_GT (it.y1, 0.0f) << it.x1;
            ++checked;
        }
    }
    EXPECT_GT (checked, 60);

    // The falling saw mirrors the rising one.
    juce::Path::Iterator falling (box.getIcon (1)->getPath()), rising (box.getIcon (2)->getPath());
    while (falling.next() && rising.next())
        EXPECT_FLOAT_EQ (falling.y1, -rising.y1);

    box.setSelectedIndex (3);
    qvtest::writeSnapshot (qvtest::paintToImage (box), "waveform-combo");
}

TEST (QV_ComboBox, NamedLTComboboxWithAHiddenItalicCaption)
{
    qvtest::OwnedLook look (true);
    QV_ComboBox box ("pack");
    // The component name stays fixed whatever is passed in; the argument becomes the caption's
    // text.
    EXPECT_EQ (box.getName(), "LT combobox");
    EXPECT_EQ (box.nameLabel.getName(), "namelabel");
    EXPECT_EQ (box.nameLabel.getText(), "pack");
    EXPECT_FALSE (box.nameLabel.isVisible());
    EXPECT_TRUE (box.nameLabel.getFont().isItalic());
    EXPECT_EQ (box.nameLabel.getFont().getHeight(), 11.0f);
    EXPECT_EQ (box.nameLabel.getParentComponent(), nullptr);
}

} // namespace MenuRowsAndComboBoxTestCases
