/*
 * Finds, reads, writes and lists the ".fx" preset files below a product folder. Every walk is
 * recursive, skips hidden files and follows links only where they make no cycle; allPresetFiles
 * serves findPresetFile and removeOtherCopies, while listPresetNames walks on its own so that it
 * can stop early. Writing filters the tree down to XML names and then writes the whole file or
 * nothing; reading caps the size, strips a byte-order mark and parses the text as untrusted UTF-8.
 * findPresetFile also deletes older same-named copies, so a lookup can change the folder.
 */
#include "presets/PresetFiles.h"

#include "core/AtomicFile.h"
#include "core/StateChunk.h"

namespace PresetFiles
{
    namespace
    {
        // Preset files hold one state stream as text; a few hundred kilobytes at most.
        constexpr juce::int64 maxPresetFileSize = 32 * 1024 * 1024;

        juce::Array<juce::File> allPresetFiles (const juce::File& productFolder)
        {
            // With no folder there is nothing to find, so removeOtherCopies deletes nothing and
            // findPresetFile returns the empty File.
            if (! productFolder.isDirectory())
                return {};
            // A link back up the tree (made by the user) must not make the walk endless; hidden files
            // are a write in progress (a temporary file before its rename) or no preset.
            return productFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, juce::String ("*") + extension,
                                                 juce::File::FollowSymlinks::noCycles);
        }

        // A copy holding only what XML can name: web records bring any key into a preset's tree.
        juce::ValueTree withXmlNamesOnly (const juce::ValueTree& tree)
        {
            // The copy keeps the type unchecked; writePresetFile checks the root's type, and each
            // child's type is checked here before it is copied.
            juce::ValueTree copy (tree.getType());
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto key = tree.getPropertyName (i);
                // A rejected key is simply missing from the file, so it is gone after a reload.
                if (juce::XmlElement::isValidXmlName (key.toString()))
                    copy.setProperty (key, tree[key], nullptr);
            }
            // A child with an unusable type is dropped together with everything below it.
            for (const auto& child : tree)
                if (juce::XmlElement::isValidXmlName (child.getType().toString()))
                    copy.appendChild (withXmlNamesOnly (child), nullptr);
            return copy;
        }
    } // namespace

    bool isUsableName (const juce::String& name)
    {
        // "." and ".." would name the folder itself or its parent rather than a file in it.
        if (name.isEmpty() || name == "." || name == "..")
            return false;

        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            // Each character is checked, so tabs and newlines are refused, while non-ASCII letters
            // pass.
            if (c < 0x20 || c == 0x7f || juce::CharPointer_ASCII ("/\\:*?\"<>|").indexOf (c) >= 0)
                return false;
        }
        return true;
    }

    bool fileNamesMatch (const juce::String& a, const juce::String& b)
    {
        // On a case-insensitive file system "Lead.fx" and "lead.fx" are the same file, so lookups
        // and deletions treat them as one.
        return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
    }

    juce::Result writePresetFile (const juce::File& target, const juce::ValueTree& preset)
    {
        // Only the root's type is refused outright; inner names are filtered, and the target is
        // not touched on failure.
        if (! juce::XmlElement::isValidXmlName (preset.getType().toString()))
            return juce::Result::fail ("a preset's root must be an XML name");

        const auto xml = withXmlNamesOnly (preset).createXml();
        if (xml == nullptr)
            return juce::Result::fail ("no XML for " + target.getFullPathName());

        const auto written = writeFileAtomically (target, [&xml] (juce::OutputStream& out) {
            xml->writeTo (out);
            return true;
        });
        // The timestamp is set only after a good write; findPresetFile keeps the newest copy, so a
        // fresh save wins over older copies elsewhere.
        if (written.wasOk())
            target.setLastModificationTime (juce::Time::getCurrentTime());
        return written;
    }

    void removeOtherCopies (const juce::File& productFolder, const juce::String& fileName, const juce::String& keepPack)
    {
        // The loose copy goes whatever keepPack is, since it lies in no pack.
        const auto loose = productFolder.getChildFile (fileName);
        if (loose.existsAsFile())
            loose.deleteFile();

        // Only the direct parent's name is compared with keepPack, and exactly, while the file
        // names are matched as the file system does.
        for (const auto& f : allPresetFiles (productFolder))
            if (fileNamesMatch (f.getFileName(), fileName) && f.getParentDirectory().getFileName() != keepPack)
                f.deleteFile();
    }

    juce::File findPresetFile (const juce::File& productFolder, const juce::String& name)
    {
        // An unusable name could step out of the folder, so it finds nothing.
        if (! isUsableName (name))
            return {};

        const auto fileName = name + extension;
        juce::Array<juce::File> copies;
        for (const auto& f : allPresetFiles (productFolder))
            if (fileNamesMatch (f.getFileName(), fileName))
                copies.add (f);

        if (copies.isEmpty())
            return {};
        if (copies.size() == 1)
            return copies.getFirst();

        // Keep the newest copy; ties keep the one found first, and unreadable times never win.
        juce::File best;
        // Starting at 0 with a strict comparison: with times 100, 300 and 300 the first 300 wins;
        // a file whose time reads as 0 never does.
        juce::int64 bestTime = 0;
        for (const auto& f : copies)
        {
            const auto t = f.getLastModificationTime().toMilliseconds();
            if (t > bestTime)
            {
                bestTime = t;
                best = f;
            }
        }

        // When no time could be read, the first copy is returned and nothing is deleted.
        if (best == juce::File())
            return copies.getFirst();

        // Copies reached through a link to somewhere outside the product folder are kept; only
        // those inside it are deleted.
        for (const auto& f : copies)
            if (f != best && f.existsAsFile() && f.isAChildOf (productFolder))
                f.deleteFile();

        return best;
    }

    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
    {
        // The size is checked before loading, so a huge file is never read into memory.
        if (! file.existsAsFile() || file.getSize() > maxPresetFileSize)
            return {};

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return {};

        const auto* bytes = static_cast<const char*> (data.getData());
        auto size = data.getSize();
        // Skipping these three bytes lets the parser start at the first "<".
        if (size >= 3 && memcmp (bytes, "\xef\xbb\xbf", 3) == 0) // byte-order mark
        {
            bytes += 3;
            size -= 3;
        }

        return StateChunk::parseXmlText (StateChunk::stringFromUntrustedUtf8 (bytes, size));
    }

    juce::ValueTree parsePresetFile (const juce::File& file)
    {
        const auto xml = readPresetXml (file);
        // A root with no attributes, such as an empty "Preset" element, counts as unreadable and
        // gives an invalid tree.
        if (xml == nullptr || xml->getNumAttributes() == 0)
            return {};

        return juce::ValueTree::fromXml (*xml);
    }

    juce::StringArray listPresetNames (const juce::File& productFolder)
    {
        // This stop function never stops, so the whole folder is listed.
        return listPresetNames (productFolder, [] { return false; });
    }

    juce::StringArray listPresetNames (const juce::File& productFolder, const std::function<bool()>& shouldStop)
    {
        juce::StringArray names;
        if (! productFolder.isDirectory())
            return names;

        for (const auto& entry : juce::RangedDirectoryIterator (productFolder, true, juce::String ("*") + extension,
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            if (shouldStop())
                break;

            const auto base = entry.getFile().getFileNameWithoutExtension();
            // Case-insensitive: "Lead" in one pack and "lead" in another are listed once, with the
            // spelling met first.
            if (base.isNotEmpty() && ! names.contains (base, true))
                names.add (base);
        }
        names.sort (true);
        return names;
    }

    juce::String encodeState (const juce::MemoryBlock& bytes)
    {
        // A group size of 1 puts a blank after every byte pair, e.g. "0a ff 10"; loadFromHexString
        // skips non-hex characters when reading it back.
        return juce::String::toHexString (bytes.getData(), (int) bytes.getSize(), 1);
    }

    juce::MemoryBlock decodeState (const juce::String& text)
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (text);
        return bytes;
    }
} // namespace PresetFiles
