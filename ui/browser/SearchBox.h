#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text field above the search results: edited in place on a single click, shows a
// magnifier and the word "Search" while it holds the placeholder (or the single blank a click
// on the placeholder leaves), and a clear mark ("X") in its right-hand square while it holds a
// query. Emptying it brings the placeholder back, with a notification, so that listeners see
// the query cleared. Message thread.
class SearchBox : public juce::Label
{
public:
    SearchBox (const juce::String& componentName, const juce::String& placeholderText);

    // Whether the box shows its placeholder look: the placeholder itself or a single blank (a
    // query that merely contains the placeholder's word is shown as a query).
    bool showsPlaceholder() const;

    // The square at the right end, as wide as the box is high, where a press clears the query.
    juce::Rectangle<int> getClearArea() const;

    // The square the magnifier is fitted into.
    juce::Rectangle<float> getIconArea() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    const juce::String placeholder;

protected:
    void textWasChanged() override;
    void editorShown (juce::TextEditor* editor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
};
