/*
 * Maps a download address to the file where it is stored. Preset downloads are placed by their
 * query parameters, and everything else by its decoded sub path below the downloads folder. Each
 * name taken from the address must pass isPlainPathElement before it becomes a child file, and a
 * preview clip gives way to a full clip that is already present.
 */
#include "web/LocalFiles.h"

#include "core/Constants.h"
#include "presets/PresetFiles.h"
#include "web/API_Adaptor.h"

namespace
{
    juce::String firstParameter (const juce::URL& url, const juce::String& name)
    {
        // The first parameter of that name wins; a missing one gives the empty string, which
        // isUsableFileName then refuses.
        const auto& names = url.getParameterNames();
        const auto index = names.indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }

    bool isUsableFileName (const juce::String& name)
    {
        return isPlainPathElement (name) && PresetFiles::isUsableName (name);
    }

    // The full-length clip that stands in for a preview, when one was downloaded.
    juce::File fullClipFor (const juce::File& preview)
    {
        const auto base = preview.getFileNameWithoutExtension();
        // For "kick_p.mp3" the base "kick_p" loses its last two characters, so "kick.wav",
        // "kick.aif" and so on are tried in this order.
        const auto stem = base.length() > 2 ? base.dropLastCharacters (2) : juce::String();

        for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".mp3" })
        {
            const auto candidate = preview.getSiblingFile (stem + extension);
            if (candidate.existsAsFile())
                return candidate;
        }

        return preview;
    }
} // namespace

bool isPlainPathElement (const juce::String& element)
{
    if (element.isEmpty() || element == "." || element == "..")
        return false;

    for (auto c : element)
        if (c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c))
            return false;

    return true;
}

juce::String normalisePath (const juce::String& path)
{
    // For "/a/b" this gives "C:/a/b", whose "C:" element localFileForUrl then refuses.
    const auto collapsed = path.replace ("\\\\", "\\");
    return collapsed.startsWithChar ('/') ? "C:/" + collapsed.substring (1) : collapsed;
}

juce::File localFileForUrl (const juce::URL& url)
{
    // Decoding comes before splitting, so an encoded separator or dot still becomes its own
    // element and is checked.
    const auto subPath = juce::URL::removeEscapeChars (normalisePath (url.getSubPath()));
    const auto address = url.toString (false);

    if (address == API_Adaptor::getBaseUrl() + "presets/download_preset/")
    {
        const auto product = firstParameter (url, "product_name");
        const auto name = firstParameter (url, "preset_name");

        // The "SFZ" product, in any letter case, names a sample bank directly, with no product
        // folder and no extension.
        if (product.equalsIgnoreCase ("SFZ"))
            return isUsableFileName (name) ? sampleBanksFolder.getChildFile (name) : juce::File();

        if (! isUsableFileName (product) || ! isUsableFileName (name))
            return {};

        return userPresetsFolder.getChildFile (product).getChildFile (name + ".fx");
    }

    // Every element must be a plain name: "..", "C:" (also from a leading "/" or "//") and the
    // like would lead out of the cache.
    auto elements = juce::StringArray::fromTokens (subPath, "/\\", {});
    elements.removeEmptyStrings (false);
    if (elements.isEmpty())
        return {};

    // Addresses holding this marker are cached one level deeper, below an "API" folder.
    if (address.contains ("dodiv-aruzod"))
        elements.insert (0, "API");

    auto file = downloadsFolder;
    for (const auto& element : elements)
    {
        if (! isPlainPathElement (element))
            return {};
        file = file.getChildFile (element);
    }

    return file.getFullPathName().contains ("_p.mp3") ? fullClipFor (file) : file;
}
