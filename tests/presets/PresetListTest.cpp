#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetListTestCases
{

namespace
{
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    void touch (const juce::String& path)
    {
        const auto file = productPresets().getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<Preset name=\"" + file.getFileNameWithoutExtension() + "\"/>");
    }
} // namespace

// The product's preset names: listed on first use; a refresh in the background later adds what
// was saved since. Names are never dropped.
TEST (PresetList, BuiltOnFirstUseAndRefreshedInTheBackground)
{
    productPresets().deleteRecursively();
    touch ("Core/b.fx");
    touch ("User/A.fx");
    touch ("c.fx"); // loose, beside the packs
    {
        std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
        EXPECT_EQ (product->getPresetList().joinIntoString ("|"), "A|b|c");

        touch ("User/Ab.fx");
        productPresets().getChildFile ("Core/b.fx").deleteFile();
        product->buildPresetList (false);
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->getPresetList().contains ("Ab"); }, 3000));
        EXPECT_EQ (product->getPresetList().joinIntoString ("|"), "A|Ab|b|c");
    }
    productPresets().deleteRecursively();
}

} // namespace PresetListTestCases
