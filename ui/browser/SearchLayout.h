#pragma once

#include "ui/browser/SearchBox.h"
#include "ui/browser/SearchCols.h"
#include "ui/browser/ValueTreeTable.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class InternalPlugin;
class MySharedData;

// The store's search panel: a search box, a mode button, a hidden "Library" toggle, a results
// table and the result columns over one results tree (SearchResults.h). Every query runs two
// searches: a walk of the processor's preset index (of the library's samples in clip mode) on the
// thread "Preset Search", and the paged online search of the library manager's client, whose
// search block all search panels share. The client's replies (results, pack records, purchases,
// pagination) are merged into the results as they arrive.
//
// Threads: everything runs on the message thread, the only one that changes `results` and the
// indexes. The walk reads a copy of its source taken there, files what it finds into a tree of
// its own and posts it back; the message thread files it into `results` unless a newer reset came
// first. A restart or the destructor asks a running walk to stop (it checks between entries) and
// waits for it; no thread is killed. The walk touches nothing but its own copy and trees, so it
// takes no lock (a process-wide one would let one panel's walk hold up another's stop). The
// processor is touched only inside a use of its life: once it begins to go on another thread, the
// panel's callbacks do nothing until its window closes.
class SearchLayout : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Label::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener
{
public:
    explicit SearchLayout (InternalPlugin* processor);
    ~SearchLayout() override;

    // Resets the results and starts both searches for the shared search block.
    void runSearch();
    // Makes `results` a fresh empty "Results" tree; the columns hear of it, the table keeps the
    // tree it was built on.
    void resetResults();
    // Restarts the local search of the current query (message thread).
    void buildLocalResults();
    // The pack of that name in `packs`, added (and looked up in the library) when missing.
    juce::ValueTree findOrAddPack (juce::ValueTree packs, const juce::String& name);
    // Fills a pack entry from the library's record of that pack (asks the server when missing).
    void lookupLocalPack (juce::ValueTree pack);
    void updateModeButton();

    // Merges the items of an online reply into `results`.
    void rebuildPackList (juce::ValueTree reply);
    // Marks every item of that id, at any depth, as owned; an item newly marked has its record
    // asked for again.
    void markOwned (juce::ValueTree tree, int id);

    //==============================================================================
    // One walk of a source, as the thread runs it: what it reads and what it leaves.
    struct LocalSearch
    {
        juce::ValueTree source;   // a copy of the index or sample tree, taken on the message thread
        juce::String query;
        int mode = 2;
        int generation = 0;       // the reset it belongs to
        juce::File downloads;     // the download folder, whose sub-folders name packs

        juce::ValueTree found { "found" }; // copies of the matching entries, in order
        juce::StringArray packNames;        // the pack each one is filed under
        juce::StringArray missingPaths;     // "path"s of id-less entries that name no file
        bool complete = false;              // not stopped before its end
    };

    // Walks search.source (steps of the local search that need no other tree). Asks shouldStop
    // between entries. Any thread; touches nothing but `search`.
    static void walk (LocalSearch& search, const std::function<bool()>& shouldStop);

    // Message thread: files a finished walk into `results` (unless a reset came after it) and
    // drops from the real source the id-less entries whose file is gone.
    void fileLocalResults (LocalSearch& search);

    // The number of walks filed so far, and whether the latest reset's walk is among them.
    int getFiledWalks() const noexcept { return filedWalks; }
    bool isLocalSearchFiled() const noexcept { return filedGeneration == generation; }
    bool isSearching() const { return searchThread.isThreadRunning(); }

    //==============================================================================
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void labelTextChanged (juce::Label* label) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button* button) override;

    //==============================================================================
    // The thread of the local search: runs the walk it was handed and posts it back.
    class SearchThread : public juce::Thread
    {
    public:
        explicit SearchThread (SearchLayout& layout);
        ~SearchThread() override;

        // Message thread: asks a running walk to stop, waits for it, and starts this one.
        void restart (std::unique_ptr<LocalSearch> next);
        // Message thread: asks a running walk to stop and waits for it.
        void stop();

        void run() override;

    private:
        SearchLayout& owner;
        juce::WeakReference<SearchLayout> target; // set on the message thread before each start
        std::unique_ptr<LocalSearch> search;

        JUCE_DECLARE_NON_COPYABLE (SearchThread)
    };

    //==============================================================================
    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor* adaptor = nullptr;
    InternalPlugin* plugin = nullptr;
    std::shared_ptr<ProcessorLife> pluginLife; // touched only inside a use of it
    juce::ValueTree focused { "focused" };
    juce::ValueTree results { "results" };
    SearchBox searchBox { "search", "search" };
    ValueTreeTable table { results };
    juce::DrawableButton libraryButton { "Library", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton modeButton;
    SearchCols cols;
    SearchThread searchThread { *this };
    bool showModeButton = false;

private:
    // The product whose packs the lookups ask for: "Tamberlin" for clips, else the processor's.
    juce::String packProduct() const;
    // The tree a walk of the current mode reads: the library's samples, or the preset index.
    juce::ValueTree localSource() const;
    // The reply handling of the client's change message.
    void handleReplies();

    int generation = 0;
    int filedWalks = 0;
    int filedGeneration = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchLayout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};
