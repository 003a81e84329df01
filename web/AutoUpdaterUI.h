#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AutoUpdater;

// The updates panel: the maker's products with the installed and the available version, and a
// button per product that downloads its installer into updatesFolder or starts it. The list
// comes from the panel's own client; while it is missing or empty the panel shows " Checking
// Online " and asks again at most every relistIntervalMs. Message thread only.
class AutoUpdaterUI : public ColorShiftingComponent,
                      public juce::Button::Listener,
                      public juce::DeletedAtShutdown,
                      public juce::ChangeListener,
                      public juce::Timer
{
public:
    // Deletes installers in updatesFolder older than 3 days, asks for the list, sizes the panel
    // 500 x 550 and starts the 66 ms timer.
    AutoUpdaterUI (AutoUpdater* updater, juce::ValueTree userData);
    // Stops the client first (its worker and downloads), then the controls go.
    ~AutoUpdaterUI() override;

    static constexpr int relistIntervalMs = 5000;

    // The product name with only identifier characters kept ("QV Moravel" gives QVMoravel).
    static juce::String identifierName (const juce::String& productName);

    // Whether userData has a child for the product, and its "version" (0 when absent).
    bool isInstalled (const juce::String& productName) const;
    double getInstalledVersion (const juce::String& productName) const;

    // updatesFolder / the link's last path element, decoded. File() when that element is empty,
    // "." or "..", or not one plain name, and when a folder of that name is in the way (it is
    // never deleted).
    static juce::File getInstallerFile (const juce::URL& url);

    // The product list taken from the client's newest reply; invalid until one came.
    juce::ValueTree getProducts() const { return products; }
    // The row buttons made so far (index = row).
    int getNumRowButtons() const { return productButtons.size(); }
    juce::TextButton* getRowButton (int row) const { return productButtons[row]; }
    juce::HyperlinkButton* getRowLink (int row) const { return productLinks[row]; }
    API_Adaptor& getClient() noexcept { return client; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

private:
    void requestList();
    void deleteOldInstallers();
    void updateRowButton (juce::TextButton& button, const juce::ValueTree& product);

    AutoUpdater* updater = nullptr;
    juce::ValueTree userData;
    juce::ValueTree products;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> productButtons;
    juce::uint32 lastListRequest = 0;
    API_Adaptor client; // last: destroyed first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdaterUI)
};
