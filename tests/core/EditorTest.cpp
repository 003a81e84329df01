// The editor shell around the product's panel: the stored colour scheme, and painting without a
// display.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "ui/editor/AP_Editor.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"

// Defined by the plugin build; each call returns a new processor that the caller owns, which the
// tests hold in a unique_ptr after casting it to MoravelProcessor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace EditorTestCases
{

namespace
{
    StyleSheet& look()
    {
        ensureStyleSheet();
        // The reference dynamic_cast throws std::bad_cast if the default look is not a StyleSheet,
        // so ensureStyleSheet has to run first.
        return dynamic_cast<StyleSheet&> (juce::LookAndFeel::getDefaultLookAndFeel());
    }

    // The product settings, the look and the web address as a test leaves them: restored here.
    // The editor's usage-session report goes to a closed local port instead of the network.
    struct EditorScene
    {
        // The scheme's three parts and the base address are captured before anything changes them,
        // and any stored product settings are dropped so each test starts with none.
        EditorScene()
            : oldUrl (API_Adaptor::getBaseUrl()), seed (look().seed), sat (look().sat), contrast (look().contrast)
        {
            API_Adaptor::setBaseUrl ("http://127.0.0.1:9/");
            removeSettings();
        }

        // Undoes the constructor in reverse: the test's settings go, the captured scheme is put
        // back with one setColourScheme call, then the address is restored.
        ~EditorScene()
        {
            removeSettings();
            look().setColourScheme (seed, sat, contrast);
            API_Adaptor::setBaseUrl (oldUrl);
        }

        // Returns the existing "Moravel" child of the shared user data or appends a new one, with
        // no undo manager; the editor takes its stored scheme from the properties set here.
        juce::ValueTree makeSettings() { return shared->userData.getOrCreateChildWithName ("Moravel", nullptr); }

        // Does nothing when no "Moravel" child exists, so both the constructor and the destructor
        // can call it.
        void removeSettings()
        {
            auto child = shared->userData.getChildWithName ("Moravel");
            if (child.isValid())
                shared->userData.removeChild (child, nullptr);
        }

        // Declared first, so it is already set when the constructor body calls removeSettings.
        std::shared_ptr<MySharedData> shared = getSharedData();
        juce::String oldUrl;
        juce::Colour seed;
        float sat, contrast;
    };

    juce::Colour seedInUse() { return look().findColour (StyleSheet::seedColourId); }

    // Compares every pixel through getPixelAt; a fully painted 4×3 snapshot checked against
    // transparentBlack gives 12.
    int pixelsOtherThan (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != colour)
                    ++n;
        return n;
    }

    // A processor that is not the host-facing one (a module's own editor).
    struct EmbeddedProcessor : InternalPlugin
    {
        EmbeddedProcessor()
            : InternalPlugin (BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            postConstruct();
        }
        ~EmbeddedProcessor() override { stopThreadsBeforeDestruction(); }
        void prepare (double, int) override {}
        void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
    };
} // namespace

// Checks that the product's editor uses its own colour scheme when nothing is stored, takes the
// stored seed, sat and contrast when they are present, paints every pixel, and falls back to its
// own scheme when the stored values cannot be read.
TEST (Editor, ProductEditorAppliesTheStoredColourSchemeAndPaints)
{
    EditorScene scene;
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    // Pumps the message loop for up to 3000 ms until the processor is no longer suspended; the
    // test stops here if it stays suspended.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 3000));
    const juce::Colour stored (0xff2e8b57);

    // Nothing stored: the product's own scheme.
    juce::Colour productSeed;
    juce::Image productImage;
    {
        // Scoped so that this editor is destroyed before the stored settings are written below.
        std::unique_ptr<juce::AudioProcessorEditor> editor (product->createEditor());
        productSeed = seedInUse();
        EXPECT_NE (productSeed, stored);
        productImage = editor->createComponentSnapshot (editor->getLocalBounds());
    }

    auto settings = scene.makeSettings();
    settings.setProperty ("UISeedColor", "ff2e8b57", nullptr);
    settings.setProperty ("sat", 0.6, nullptr);
    settings.setProperty ("contrast", 0.2, nullptr);

    // Created only after the settings are written, so it picks up the stored seed, sat and
    // contrast; the seed text is the ARGB hex form of stored.
    std::unique_ptr<juce::AudioProcessorEditor> editor (product->createEditor());
    ASSERT_NE (dynamic_cast<AP_Editor*> (editor.get()), nullptr);
    EXPECT_EQ (seedInUse(), stored);
    EXPECT_FLOAT_EQ (look().sat, 0.6f);
    EXPECT_FLOAT_EQ (look().contrast, 0.2f);

    // Painted with no display: the whole editor, opaque, in the stored scheme's colours (the
    // frame's corner differs from the product's own scheme).
    ASSERT_GT (editor->getWidth(), 0);
    ASSERT_GT (editor->getHeight(), 0);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getWidth(), editor->getWidth());
    // An opaque editor leaves no pixel equal to transparentBlack, so the count must equal width ×
    // height.
    EXPECT_EQ (pixelsOtherThan (image, juce::Colours::transparentBlack), image.getWidth() * image.getHeight());
    ASSERT_EQ (productImage.getBounds(), image.getBounds());
    // Pixel (3, 3) lies in the frame's corner, which the two schemes paint differently; the bounds
    // check above makes that point comparable across both images.
    EXPECT_NE (image.getPixelAt (3, 3), productImage.getPixelAt (3, 3));
    EXPECT_GT (pixelsOtherThan (image, image.getPixelAt (3, 3)), 0); // the panel's controls
    editor.reset();

    // A damaged stored scheme leaves the product's own one.
    for (auto text : { "not a colour", "", "1ff2e8b57" })
    {
        settings.setProperty ("UISeedColor", text, nullptr);
        settings.setProperty ("sat", "x", nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> again (product->createEditor());
        EXPECT_EQ (seedInUse(), productSeed) << text;
    }
}

TEST (Editor, OnlyTheHostFacingProcessorsEditorAppliesTheStoredScheme)
{
    EditorScene scene;
    auto settings = scene.makeSettings();
    settings.setProperty ("UISeedColor", "ff2e8b57", nullptr);

    look().setColourScheme (juce::Colour (0xff4169e1), 1.0f, 0.0f);
    auto module = std::make_unique<EmbeddedProcessor>();
    ASSERT_FALSE (module->isHostFacing());
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (module->createEditor());
        EXPECT_EQ (seedInUse(), juce::Colour (0xff4169e1));
    }

    // Once the module is marked top-level and has resumed, its editor applies the stored seed.
    module->markTopLevel();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! module->isSuspended(); }, 3000));
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (module->createEditor());
        EXPECT_EQ (seedInUse(), juce::Colour (0xff2e8b57));
    }

    module.reset();
    midiMapsFolder.getChildFile ("Plugin").deleteFile(); // written by the host-facing one
}

} // namespace EditorTestCases
