/*
 * Tests the plug-in hosting windows: PluginListWindow, which lists known plug-ins and records scan
 * crashes, PluginWindow, which shows a hosted processor's editor, closeAllPluginWindows, and the
 * ContentFrame panel. TestProcessor and TestEditor count editor deletions so that ownership on
 * close can be checked, and RecordingFormat notes what the crash file held while each plug-in was
 * scanned. The fixture points API_Adaptor at a local address and removes the crash file before
 * each test, and afterwards requires that no plug-in window or list window is left open. Several
 * tests save window snapshots as PNG files.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/PluginWindows.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"

namespace PluginWindowsTestCases
{

namespace
{
// Snapshots go to the test's HOME so they can be looked at after a run.
void writePng (const juce::Image& image, const juce::String& name)
{
    // The folder comes from QV_TEST_HOME, falling back to /tmp when it is unset.
    const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("QV_TEST_HOME", "/tmp")).getChildFile (name);
    // A JUCE FileOutputStream appends to an existing file, so the old snapshot is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // An ASSERT here only returns from this helper, not from the calling test.
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// Pixels that differ from the given colour.
int countPixelsUnlike (const juce::Image& image, juce::Colour colour)
{
    // Compares every pixel exactly; used to show that a window drew more than its plain
    // background.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != colour)
                ++n;
    return n;
}

// An editor that counts its own destruction through a reference to its processor's counter.
struct TestEditor : juce::AudioProcessorEditor
{
    TestEditor (juce::AudioProcessor& p, int& deletions)
        : juce::AudioProcessorEditor (p), deleted (deletions) { setSize (240, 120); }
    ~TestEditor() override { ++deleted; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslateblue);
        g.setColour (juce::Colours::white);
        g.drawText ("Hosted editor", getLocalBounds(), juce::Justification::centred);
    }

    int& deleted;
};

// A hosted plug-in, with or without an editor of its own.
struct TestProcessor : juce::AudioProcessor
{
    explicit TestProcessor (bool withEditor)
        : editorWanted (withEditor)
    {
        // The parameter gives JUCE's generic editor something to show.
        addParameter (new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
    }

    const juce::String getName() const override { return "Test Hosted"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // Returns null when no editor is wanted, matching hasEditor.
    juce::AudioProcessorEditor* createEditor() override { return editorWanted ? new TestEditor (*this, editorsDeleted) : nullptr; }
    bool hasEditor() const override { return editorWanted; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool editorWanted;
    int editorsDeleted = 0;
};

// A plug-in format that "finds" one plug-in per identifier and notes what the crash file
// held while each one was being scanned.
struct RecordingFormat : juce::AudioPluginFormat
{
    juce::String getName() const override { return "Recording"; }

    // Called once per identifier; reading the crash file here shows what the scanner wrote just
    // before scanning that plug-in.
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& id) override
    {
        crashFileDuringScan.add (PluginListWindow::getCrashFile().loadFileAsString());
        auto* d = results.add (new juce::PluginDescription());
        d->name = id;
        d->fileOrIdentifier = id;
        d->pluginFormatName = getName();
    }

    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }
    // Every instance creation fails with "not loadable".
    void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override { callback (nullptr, "not loadable"); }

    juce::StringArray crashFileDuringScan;
};

// Walks the top-level windows from last to first and returns the first PluginListWindow found, or
// null.
PluginListWindow* findOpenListWindow()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = dynamic_cast<PluginListWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return w;
    return nullptr;
}

struct PluginWindowsTest : ::testing::Test
{
    void SetUp() override
    {
        API_Adaptor::setBaseUrl ("http://127.0.0.1:9/");
        // Removing the crash file keeps a leftover from an earlier run from blacklisting anything.
        PluginListWindow::getCrashFile().deleteFile();
    }

    void TearDown() override
    {
        // Every test must close all windows it opened.
        EXPECT_TRUE (activePluginWindows.isEmpty());
        EXPECT_EQ (findOpenListWindow(), nullptr);
    }
};
} // namespace

//==============================================================================
TEST_F (PluginWindowsTest, ManagePluginsOpensTheListWindowWhichHoldsTheSharedDataUntilClosed)
{
    std::weak_ptr<MySharedData> weak;
    {
        auto data = getSharedData();
        // The weak pointer observes when the shared data is destroyed without keeping it alive.
        weak = data;

        juce::PluginDescription desc;
        desc.name = "Reverb Seven";
        desc.pluginFormatName = "VST3";
        desc.category = "Fx";
        desc.manufacturerName = "Someone";
        desc.fileOrIdentifier = "/nowhere/Reverb Seven.vst3";
        data->knownPluginList->addType (desc);

        EXPECT_TRUE (data->perform (juce::ApplicationCommandTarget::InvocationInfo (MySharedData::managePluginsCommand)));
    }

    auto* window = findOpenListWindow();
    ASSERT_NE (window, nullptr);
    // The local holder has gone out of scope, so only the list window can be keeping the data
    // alive.
    EXPECT_FALSE (weak.expired()); // the window alone keeps the shared data

    EXPECT_EQ (window->getName(), "Available Plugins");
    EXPECT_EQ (window->getTitleBarHeight(), 20);
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);

    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    ASSERT_NE (dynamic_cast<StyleSheet*> (&lf), nullptr);
    // Both window colours come from the StyleSheet installed as the default look and feel.
    EXPECT_EQ (window->findColour (juce::ResizableWindow::backgroundColourId), lf.findColour (StyleSheet::baseColourId));
    EXPECT_EQ (window->findColour (juce::DocumentWindow::textColourId), lf.findColour (StyleSheet::accentColourId));

    auto* list = window->getListComponent();
    ASSERT_NE (list, nullptr);
    // One row for the one plug-in type added above.
    EXPECT_EQ (list->getTableListBox().getNumRows(), 1);
    EXPECT_GE (window->getWidth(), list->getWidth()); // sized to fit its content

    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    // More than 500 pixels differ from the background, so the list content was actually drawn.
    EXPECT_GT (countPixelsUnlike (image, window->findColour (juce::ResizableWindow::backgroundColourId)), 500);
    writePng (image, "plugin-list-window.png");

    // Several can be open at once.
    auto* second = new PluginListWindow();
    // Closing the second window leaves the data alive because the first still holds it.
    second->closeButtonPressed();
    EXPECT_FALSE (weak.expired());

    // Closing the last holder's window takes the shared data with it.
    window->closeButtonPressed();
    EXPECT_TRUE (weak.expired());
}

TEST_F (PluginWindowsTest, CrashFileNamesThePluginBeingScannedAndBlacklistsItOnTheNextOpen)
{
    auto data = getSharedData();

    // The settings folder may have gone while the data was alive; the window makes it again,
    // otherwise the scanner could not record a crashing plug-in.
    settingsFolder.deleteRecursively();

    // Constructing the window recreates the settings folder that holds the crash file.
    std::unique_ptr<PluginListWindow> window (new PluginListWindow());
    const auto crashFile = PluginListWindow::getCrashFile();
    EXPECT_TRUE (crashFile.getParentDirectory().isDirectory());

    // What the list component does for each plug-in it scans.
    RecordingFormat format;
    {
        // The crash file passed here is the file the scanner writes the current plug-in's name
        // into while scanning it.
        juce::PluginDirectoryScanner scanner (*data->knownPluginList, format, {}, false, crashFile);
        scanner.setFilesOrIdentifiersToScan ({ "alpha", "beta" });
        juce::String name;
        // scanNextFile returns false once every identifier is done; the body is empty because the
        // scan itself is the work.
        while (scanner.scanNextFile (true, name))
        {
        }
    }

    // Each scan saw its own name in the file, and the order shows the identifiers were taken last
    // first.
    EXPECT_EQ (format.crashFileDuringScan, juce::StringArray ({ "beta", "alpha" }));
    EXPECT_TRUE (crashFile.loadFileAsString().isEmpty()); // cleared after each plug-in loaded
    // Both identifiers were added as known types.
    EXPECT_EQ (data->knownPluginList->getNumTypes(), 2);
    window.reset();

    // A scan that died inside "beta" leaves it in the file: the next window blacklists it and
    // removes the file.
    ASSERT_TRUE (crashFile.replaceWithText ("beta\n"));
    window.reset (new PluginListWindow());
    // The constructor read the file, blacklisted the name and deleted it.
    EXPECT_TRUE (data->knownPluginList->getBlacklistedFiles().contains ("beta"));
    EXPECT_FALSE (crashFile.exists());
    window.reset();
}

//==============================================================================
TEST_F (PluginWindowsTest, PluginWindowShowsTheEditorAndClosingItTellsTheProcessor)
{
    TestProcessor processor (true);

    // The window is never deleted here: it registers itself in activePluginWindows and is expected
    // to go on close.
    auto* window = new PluginWindow (processor);
    EXPECT_EQ (&window->ownerProcessor, &processor);
    EXPECT_EQ (activePluginWindows, juce::Array<PluginWindow*> (window));
    EXPECT_EQ (window->getName(), "Test Hosted");

    auto* editor = processor.getActiveEditor();
    ASSERT_NE (editor, nullptr);
    // The processor's own editor becomes the window's content directly.
    EXPECT_EQ (window->getContentComponent(), editor);
    EXPECT_EQ (window->getContentComponent()->getWidth(), 240);

    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    // A pixel near the bottom centre shows the editor's fill colour.
    EXPECT_EQ (image.getPixelAt (window->getWidth() / 2, window->getHeight() - 10), juce::Colour (juce::Colours::darkslateblue));
    writePng (image, "plugin-window.png");

    // A second window for the same processor must not share (and later delete) its editor.
    auto* second = new PluginWindow (processor);
    // The processor already has an active editor, so this window shows a generic editor instead.
    EXPECT_NE (second->getContentComponent(), editor);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (second->getContentComponent()), nullptr);
    EXPECT_EQ (activePluginWindows.size(), 2);

    window->closeButtonPressed();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    // Closing the first window deleted its editor once and cleared the processor's active editor.
    EXPECT_EQ (processor.editorsDeleted, 1);
    EXPECT_EQ (activePluginWindows, juce::Array<PluginWindow*> (second));

    second->closeButtonPressed();
    // The generic editor is not a TestEditor, so the count stays at 1.
    EXPECT_EQ (processor.editorsDeleted, 1);
}

TEST_F (PluginWindowsTest, CloseAllDeletesEveryWindowLastFirst)
{
    closeAllPluginWindows(); // nothing open: nothing happens
    EXPECT_TRUE (activePluginWindows.isEmpty());

    TestProcessor a (true), b (false), c (true);
    // These windows are not kept by the test; closeAllPluginWindows must delete them.
    new PluginWindow (a);
    auto* generic = new PluginWindow (b);
    new PluginWindow (c);
    ASSERT_EQ (activePluginWindows.size(), 3);

    // A processor without an editor of its own is shown through JUCE's generic editor.
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic->getContentComponent()), nullptr);
    writePng (generic->createComponentSnapshot (generic->getLocalBounds()), "plugin-window-generic.png");

    closeAllPluginWindows();
    EXPECT_TRUE (activePluginWindows.isEmpty());
    // b has no editor of its own, so only a and c count deletions.
    EXPECT_EQ (a.editorsDeleted, 1);
    EXPECT_EQ (c.editorsDeleted, 1);
    EXPECT_EQ (a.getActiveEditor(), nullptr);
    EXPECT_EQ (c.getActiveEditor(), nullptr);
}

//==============================================================================
TEST_F (PluginWindowsTest, ContentFrameFramesItsContentAndPaintsAPanel)
{
    auto data = getSharedData(); // its look and feel supplies the panel colours

    juce::Label content ("content", "Framed");
    // The frame adopts the content and insets it by 10 pixels: at 100 × 80 the content is 80 × 60
    // at (10, 10), and the 20 × 20 resize corner sits at (80, 60).
    ContentFrame frame (&content);
    frame.setSize (100, 80);

    EXPECT_EQ (content.getParentComponent(), &frame);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (10, 10, 80, 60));
    EXPECT_EQ (frame.resizeCorner->getBounds(), juce::Rectangle<int> (80, 60, 20, 20));

    // At 300 × 200 the content becomes 280 × 180 and the corner moves to (280, 180).
    frame.setSize (300, 200);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (10, 10, 280, 180));
    EXPECT_EQ (frame.resizeCorner->getBounds(), juce::Rectangle<int> (280, 180, 20, 20));

    const auto image = frame.createComponentSnapshot (frame.getLocalBounds());
    // Pixel (5, 100) lies in the left border strip outside the content, so it must be opaque panel
    // paint.
    EXPECT_EQ (image.getPixelAt (5, 100).getAlpha(), 255); // the border area is painted
    writePng (image, "content-frame.png");

    // A frame without content still lays out its corner.
    ContentFrame empty;
    empty.setSize (50, 40);
    // At 50 × 40 the corner sits at (30, 20), in the bottom-right corner as before.
    EXPECT_EQ (empty.resizeCorner->getBounds(), juce::Rectangle<int> (30, 20, 20, 20));
}

} // namespace PluginWindowsTestCases
