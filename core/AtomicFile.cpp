#include "core/AtomicFile.h"

#include "core/StateChunk.h"

juce::Result writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File())
        return juce::Result::fail ("no file name");

    if (target.isDirectory())
        return juce::Result::fail ("a folder stands where the file " + target.getFullPathName() + " belongs");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        const auto made = folder.createDirectory();
        if (made.failed())
            return made;
    }

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    juce::int64 length = 0;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.failedToOpen())
            return juce::Result::fail ("cannot write " + temp.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage());

        if (! writeContent (out))
            return juce::Result::fail ("writing " + target.getFullPathName() + " failed");

        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("writing " + target.getFullPathName() + " failed: " + out.getStatus().getErrorMessage());
        length = out.getPosition();
    }

    // A short write (a full disk, a file-size limit) leaves the stream's status ok: only the
    // length on disk tells.
    if (temp.getFile().getSize() != length)
        return juce::Result::fail ("writing " + target.getFullPathName() + " stopped part-way");

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result writeTreeAtomically (const juce::File& target, const juce::ValueTree& tree)
{
    return writeFileAtomically (target, [&tree] (juce::OutputStream& out) {
        tree.writeToStream (out);
        return true;
    });
}

juce::ValueTree readTreeFromFile (const juce::File& file)
{
    // Trees on disk are small; a huge file is not one of ours.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > 64 * 1024 * 1024)
        return {};

    // JUCE's own reader trusts its input (a corrupt count makes it reserve gigabytes or loop for
    // billions of steps, and a cut-off file gives half a tree); the strict reader accepts one
    // complete tree only.
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    return StateChunk::readTree (data.getData(), data.getSize());
}
