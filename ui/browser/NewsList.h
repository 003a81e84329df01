#pragma once

#include "ui/browser/ImageBoxes.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

// The "NEWS" page of the account window: asks its own client for the vendor's news once, when
// made (signed in or not), and shows one item per entry, stacked. Message thread only.
class NewsList : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    // One news entry: picture, headline, body and an optional action button. The action of a
    // web address ending in ".zip" is installed into the sound library; any other http or https
    // address is opened in the browser; anything else (a local file, a script) does nothing.
    class NewsItem : public ColorShiftingComponent,
                     public juce::Button::Listener
    {
    public:
        explicit NewsItem (juce::ValueTree entry);
        ~NewsItem() override;

        void resized() override;
        void paint (juce::Graphics&) override;
        void buttonClicked (juce::Button*) override;
        // Shows the button with the entry's "action" text; hides it when there is none.
        void updateActionButton();

        juce::ValueTree entry;
        ImageBox picture;
        juce::TextButton actionButton;
        std::shared_ptr<MySharedData> sharedData;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
    };

    NewsList();
    ~NewsList() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr const char* newsEndpoint = "marketing/get_news/";

    API_Adaptor client;
    juce::OwnedArray<NewsItem> items;

private:
    void buildItems (const juce::ValueTree& news);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};
