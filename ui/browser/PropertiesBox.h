#pragma once

#include "ui/browser/UserInfoBox.h"
#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

class MySharedData;

// The details pane of the preset browser: the focused result's name, its tags as pills and its
// comments, with its author's profile (a UserInfoBox) in the lower third; a welcome text while
// no item is shown. It reads "preset_name", "name", "tags", "comments" and the author's id
// ("producer_id" of the item, else of its "asset" child). Message thread only.
class PropertiesBox : public ColorShiftingComponent
{
public:
    explicit PropertiesBox (juce::ValueTree initialItem);
    ~PropertiesBox() override;

    // Shows another item; a valid one asks the info box's client for its author's record.
    void setItem (juce::ValueTree newItem);
    juce::ValueTree getItem() const { return item; }

    // The author asked for: "producer_id" of the item, else of its "asset" child, when above
    // 0; otherwise 0 (nobody).
    static int authorIdOf (const juce::ValueTree& item);

    // The tag words of a "tags" text: white-space separated, a double-quoted group is one tag.
    static juce::StringArray tagsOf (const juce::String& tags);

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintBackground (juce::Graphics&);

    juce::ValueTree item;
    UserInfoBox infoBox;
    std::shared_ptr<MySharedData> sharedData;

    static constexpr const char* welcomeText =
        "Welcome to the Preset Browser! \n\n Search for the latest presets from Quenford users worldwide!\n\n";

private:
    void paintDetails (juce::Graphics&);
    void paintWelcome (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesBox)
};
