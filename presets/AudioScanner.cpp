#include "presets/AudioScanner.h"

#include "presets/LibraryManager.h"
#include "web/LocalFiles.h"

#include <set>
#include <vector>

#include <sys/stat.h>

namespace
{
    // Seconds as the index shows them: the length narrowed to float first, as it always was.
    double playTime (const juce::AudioFormatReader& reader)
    {
        return reader.sampleRate > 0 ? (double) (float) reader.lengthInSamples / reader.sampleRate : 0.0;
    }

    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::AudioFormatManager& formats)
    {
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }
} // namespace

AudioScanner::AudioScanner (LibraryManager& ownerToUse, const juce::StringArray& foldersToScan)
    : owner (ownerToUse), folders (foldersToScan)
{
}

AudioScanner::~AudioScanner()
{
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("Audio Scanner did not stop in time and finishes on its own");
}

void AudioScanner::start()
{
    auto* target = &owner;
    auto list = folders;
    worker.start ([target, list] (WorkerThread::Control& control) { scan (control, list, target); });
}

void AudioScanner::scan (WorkerThread::Control& control, const juce::StringArray& folders, LibraryManager* target)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto wildcards = juce::StringArray::fromTokens (formats.getWildcardForAllFormats(), ";,", "\"'");
    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();

    juce::Array<juce::ValueTree> batch;
    const auto handOver = [&] {
        if (batch.isEmpty())
            return;
        control.withOwner ([&] { target->handOverScanned (batch); });
        batch.clear();
    };

    // Each real folder is walked once, however many links lead to it: a link to a folder above
    // it would otherwise make the walk go on until paths hit the system's length limit, finding
    // every file again under each longer path.
    std::set<std::pair<dev_t, ino_t>> walked;
    const auto firstVisit = [&walked] (const juce::File& folder) {
        struct stat info {};
        return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0
            && S_ISDIR (info.st_mode)
            && walked.insert ({ info.st_dev, info.st_ino }).second;
    };

    const auto matches = [&] (const juce::String& name) {
        for (const auto& w : wildcards)
            if (name.matchesWildcard (w, ignoreCase))
                return true;
        return false;
    };

    for (const auto& folder : folders)
    {
        if (control.shouldExit() || ! juce::File::isAbsolutePath (folder))
            break;

        if (! firstVisit (juce::File (folder)))
            continue;

        // Depth first, in the order the folders list their entries; a stack rather than
        // recursion, so a deep tree cannot exhaust the thread's stack.
        std::vector<juce::RangedDirectoryIterator> open;
        open.emplace_back (juce::File (folder), false, "*", juce::File::findFilesAndDirectories);

        while (! open.empty() && ! control.shouldExit())
        {
            auto& current = open.back();
            if (current == juce::RangedDirectoryIterator())
            {
                open.pop_back();
                continue;
            }

            const auto entry = *current;
            ++current;
            const auto file = entry.getFile();

            if (entry.isDirectory())
            {
                if (firstVisit (file))
                    open.emplace_back (file, false, "*", juce::File::findFilesAndDirectories);
                continue;
            }

            // The synth's own sounds sit directly in its folder; what users put below it is theirs.
            if (! matches (file.getFileName()) || file.getParentDirectory().getFileName() == "Corvane Synth")
                continue;

            const auto item = makeItem (file, formats);
            if (item.isValid())
                batch.add (item);
            if (batch.size() >= batchSize)
                handOver();
        }
    }

    if (! control.shouldExit())
        handOver();
}

juce::ValueTree AudioScanner::makeItem (const juce::File& file, juce::AudioFormatManager& formats)
{
    const auto name = file.getFileNameWithoutExtension();
    if (name.endsWith ("_p") || ! file.existsAsFile())
        return {};

    double seconds = 0;
    {
        const auto reader = openReader (file, formats);
        if (reader == nullptr || reader->sampleRate <= 0)
            return {};
        seconds = (double) reader->lengthInSamples / reader->sampleRate;
    }

    // Compared as a double: a damaged header can give more seconds than an int holds.
    return seconds < 60.0 ? makeSample (file, formats) : makeTrack (file, formats);
}

juce::ValueTree AudioScanner::makeSample (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile())
        return {};

    const auto path = file.getFullPathName();
    const auto legal = juce::File::createLegalFileName (file.getFileNameWithoutExtension());

    juce::ValueTree item ("Sample");
    item.setProperty ("title", legal, nullptr);
    item.setProperty ("filename", legal, nullptr);
    item.setProperty ("path", path, nullptr);
    item.setProperty ("source", path, nullptr);
    item.setProperty ("originalFile", path, nullptr);
    item.setProperty ("artist", file.getParentDirectory().getFileName(), nullptr);
    completeItemMetadata (item, formats);
    return item;
}

juce::ValueTree AudioScanner::makeTrack (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile() || openReader (file, formats) == nullptr)
        return {};

    const auto path = file.getFullPathName();

    juce::ValueTree item ("Track");
    item.setProperty ("path", path, nullptr);
    item.setProperty ("originalFile", path, nullptr);
    completeItemMetadata (item, formats);
    item.setProperty ("artist", file.getParentDirectory().getFileName(), nullptr);
    return item;
}

void AudioScanner::completeItemMetadata (juce::ValueTree item, juce::AudioFormatManager& formats)
{
    // A stored path is used as it is when absolute; only relative ones get the old rules.
    auto path = item.getProperty ("path").toString();
    if (! juce::File::isAbsolutePath (path))
        path = normalisePath (path);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (! file.exists())
        return;

    const auto reader = openReader (file, formats);
    if (reader == nullptr)
        return;

    const auto name = file.getFileNameWithoutExtension();
    const auto time = playTime (*reader);
    const std::pair<const char*, juce::var> keys[] = {
        { "filename", name },
        { "name", name },
        { "title", name },
        { "source", file.getFullPathName() },
        { "length", time },
        { "duration", time },
        { "artist", file.getParentDirectory().getFileName() },
    };

    for (const auto& [key, value] : keys)
        if (! item.hasProperty (key))
            item.setProperty (key, value, nullptr);
}
