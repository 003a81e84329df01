/*
 * Draws a gradient panel with a browser item's title, its tags as pills and its comments, or a
 * welcome text when the item is invalid or empty. setItem stores the item and asks the embedded
 * UserInfoBox's client for the author's record, which that box shows in the lower third. Painting
 * the welcome text is also what hides the info box.
 */
#include "ui/browser/PropertiesBox.h"

#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ReplyValues.h"


PropertiesBox::PropertiesBox (juce::ValueTree initialItem)
    : sharedData (getSharedData())
{
    addAndMakeVisible (infoBox);
    setItem (initialItem);
}

PropertiesBox::~PropertiesBox() = default;

int PropertiesBox::authorIdOf (const juce::ValueTree& item)
{
    // Example: "producer_id" 0 on the item and 17 on its "asset" child gives 17. Both missing or
    // not above 0 gives 0.
    const int own = replyInt (item.getProperty ("producer_id"), 0);
    if (own > 0)
        return own;
    const int asset = replyInt (item.getChildWithName ("asset").getProperty ("producer_id"), 0);
    return asset > 0 ? asset : 0;
}

juce::StringArray PropertiesBox::tagsOf (const juce::String& tags)
{
    juce::StringArray words;
    // Quoted groups stay whole with their quotes and are then unquoted, so rock "deep bass" gives
    // "rock" and "deep bass". An empty "" pair is dropped by the second pass.
    words.addTokens (tags, " \n\r\t", "\"");
    words.removeEmptyStrings();
    for (auto& w : words)
        w = w.unquoted();
    words.removeEmptyStrings();
    return words;
}

void PropertiesBox::setItem (juce::ValueTree newItem)
{
    item = newItem;
    // An invalid item is still stored, so the next paint shows the welcome text and hides the info
    // box.
    if (! item.isValid())
        return;

    // The item's author, not the item: an item's own "id" names a preset, pack or clip.
    const int author = authorIdOf (item);
    if (author > 0)
        infoBox.client.getUserInfoById (author);

    infoBox.setVisible (true);
    repaint();
}

void PropertiesBox::resized()
{
    // Example: a box 300 px high puts the info box at y = 220, 72 px tall.
    const int y = (2 * getHeight()) / 3 + 20;
    infoBox.setBounds (4, y, getWidth() - 8, getHeight() - y - 8);
}

void PropertiesBox::paint (juce::Graphics& g)
{
    updateShiftedColours();
    paintBackground (g);

    // A valid tree with no property at all also gets the welcome text.
    if (item.isValid() && item.getNumProperties() > 0)
        paintDetails (g);
    else
        paintWelcome (g);
}

void PropertiesBox::paintBackground (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The hue shift grows with size: a 450 by 700 box rotates the far corner's colour by about
    // 0.077.
    const float a = (w + h) / 15000.0f;

    auto c0 = findColour (StyleSheet::panelColourId);
    auto e0 = findColour (StyleSheet::panelContrastColourId);
    if (isMouseOverOrDragging (true))
    {
        c0 = timesBrightness (c0, 1.3f);
        e0 = timesBrightness (e0, 1.3f);
    }
    const auto c1 = c0.withRotatedHue (a);
    const auto e1 = e0.withRotatedHue (a);

    g.setGradientFill (juce::ColourGradient (c0, 0.0f, 0.0f, c1, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (e0, 0.0f, 0.0f, e1, w, h, false));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}

void PropertiesBox::paintDetails (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto text = findColour (StyleSheet::textColourId);

    const juce::Font heading (22.0f);
    g.setFont (heading);
    g.setColour (text);
    auto title = item["preset_name"].toString();
    if (title.isEmpty())
        title = item["name"].toString();
    g.drawText (title, 10, 8, w - 20, 20, juce::Justification::centred, true);

    const auto tags = tagsOf (item["tags"].toString());
    juce::Array<int> widths;
    for (const auto& tag : tags)
        widths.add ((int) std::ceil (heading.getStringWidthFloat (tag)));

    // Tags are centred as one line when their widths plus 10 px each fit in w - 20. For example, w
    // = 200 with tags 40 and 50 px wide gives sum 100, so they start at x = 50. Otherwise they
    // start at x = 10 and wrap.
    int x0 = 0, sum = 0;
    bool overflow = false;
    for (auto t : widths)
    {
        sum += t + 10;
        if (sum > w - 20)
        {
            overflow = true;
            break;
        }
    }
    x0 = overflow ? 10 : w / 2 - sum / 2;

    int x = x0, y = 38;
    for (int i = 0; i < tags.size(); ++i)
    {
        const int t = widths[i];
        if (x + t >= w - 10)
        {
            x = 10;
            y += 12;
        }
        g.setColour (text.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle ((float) (x - 1), (float) (y - 1), (float) (t + 2), 15.0f, 2.0f);
        g.setColour (text);
        g.drawText (tags[i], x, y, t, 12, juce::Justification::centred, true);
        x += t + 5;
    }

    const auto comments = item["comments"].toString();
    if (comments != "comments")
    {
        g.setFont (juce::Font (14.0f));
        g.setColour (text);
        g.drawFittedText (comments, 10, 100, w - 20, h, juce::Justification::centredTop, 10);
    }
}

void PropertiesBox::paintWelcome (juce::Graphics& g)
{
    infoBox.setVisible (false);
    g.setFont (juce::Font (16.0f));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawFittedText (welcomeText, 10, 45, getWidth() - 20, getHeight(), juce::Justification::centredTop, 10);
}
