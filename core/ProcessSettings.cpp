// What the shared data keeps on disk: the process settings file, the "user" file, downloaded
// pack archives and the per-processor files in "Midi Maps".
#include "core/MySharedData.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "platform/PlatformFolders.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

juce::File MySharedData::getUserFile()
{
    return settingsFolder.getChildFile ("user");
}

juce::File MySharedData::getSettingsFileFile()
{
    return platform::getUserAppDataFolder()
        .getChildFile ("Quenford Software")
        .getChildFile ("Settings")
        .getChildFile (getProductName() + ".settings");
}

//==============================================================================
void MySharedData::migrateAndOpenSettingsFile()
{
    // Older versions kept the settings beside the data as a file named after the product. It
    // is moved to the very file opened below, so that it is the one read.
    const auto oldFile = userDataFolder.getChildFile (getProductName());
    const auto newFile = getSettingsFileFile();

    if (oldFile.existsAsFile() && newFile != oldFile)
    {
        if (newFile.isDirectory())
        {
            juce::Logger::writeToLog ("Settings not migrated: a folder stands at " + newFile.getFullPathName());
        }
        else
        {
            const auto folder = newFile.getParentDirectory().createDirectory();
            if (folder.failed())
                juce::Logger::writeToLog ("Settings not migrated: " + folder.getErrorMessage());
            else if (! oldFile.replaceFileIn (newFile)) // one rename: the newer file is never lost first
                juce::Logger::writeToLog ("Settings not migrated: cannot move " + oldFile.getFullPathName() + " to " + newFile.getFullPathName());
        }
    }

    juce::PropertiesFile::Options options;
    options.applicationName = getProductName();
    options.filenameSuffix = ".settings";
    options.folderName = "Quenford Software/Settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    settingsFile = std::make_unique<juce::PropertiesFile> (getSettingsFileFile(), options);
}

//==============================================================================
juce::Result MySharedData::saveUserData()
{
    // Never written, wherever it sits: older versions kept the typed password here in clear, and
    // a record merged by any path may carry one.
    dropPasswords (userData);
    userData.setProperty ("directory", userDirectory.getFullPathName(), nullptr);

    const auto result = writeTreeAtomically (getUserFile(), userData);
    if (result.failed())
        juce::Logger::writeToLog ("User data not saved: " + result.getErrorMessage());

    return result;
}

void MySharedData::loadUserData()
{
    const auto file = getUserFile();

    if (file.isDirectory())
        juce::Logger::writeToLog ("User data not loaded: a folder stands at " + file.getFullPathName());
    else if (! file.exists())
        file.create();

    auto loaded = readTreeFromFile (file);
    userData = loaded.isValid() ? loaded : juce::ValueTree ("userData");

    const auto directory = userData.getProperty ("directory").toString();
    if (directory.isNotEmpty() && juce::File::isAbsolutePath (directory) && juce::File (directory).exists())
        userDirectory = juce::File (directory);

    auto product = getProductSettings();
    if (product.isValid())
        product.setProperty ("version", (double) productVersion, nullptr);
}

//==============================================================================
juce::int64 unpackedSizeLimit (juce::int64 archiveBytes)
{
    // Samples and presets shrink a few times at most; far more is a bomb meant to fill the disk.
    constexpr juce::int64 floor = 16 * 1024 * 1024, ceiling = (juce::int64) 8 * 1024 * 1024 * 1024;
    return juce::jlimit (floor, ceiling, juce::jmax ((juce::int64) 0, archiveBytes) * 100);
}

namespace
{
    // Folders of the data folder that hold the program's own files (the user's data, the
    // library's index): a pack has no business there.
    bool isOwnFolder (const juce::String& entryPath)
    {
        const auto first = entryPath.upToFirstOccurrenceOf ("/", false, false);
        return first.equalsIgnoreCase ("Settings") || first.equalsIgnoreCase ("Library");
    }

    // The target and each folder above it, up to the folder (not included); nothing when the target
    // does not lie inside it. One walk up: asking isAChildOf at every step made a deep entry name
    // cost the cube of its length (a name 1,500 folders deep took half a minute).
    juce::Array<juce::File> wayFromFolder (const juce::File& folder, const juce::File& target)
    {
        juce::Array<juce::File> way;
        if (! target.isAChildOf (folder))
            return way;

        for (auto f = target; f != folder; f = f.getParentDirectory())
        {
            way.add (f);
            if (f.getParentDirectory() == f)
                break;
        }
        return way;
    }

    // A link inside the folder (the user's own) would carry an entry elsewhere.
    bool leadsThroughLink (const juce::File& folder, const juce::File& target)
    {
        for (const auto& f : wayFromFolder (folder, target))
            if (f.isSymbolicLink())
                return true;
        return false;
    }

    // Copies at most `limit` bytes; fails when the entry holds more than it declared or ends
    // before its stream's length.
    // Unpacks one entry beside its target, then renames it into place: an entry that fails part-way
    // leaves a file that was there as it was.
    juce::Result writeEntry (juce::InputStream& in, const juce::File& target, juce::int64 limit)
    {
        juce::TemporaryFile temp (target);
        juce::int64 written = 0;
        {
            juce::FileOutputStream out (temp.getFile());
            if (out.failedToOpen())
                return juce::Result::fail ("cannot write " + target.getFullPathName());

            juce::HeapBlock<char> buffer (65536);
            for (;;)
            {
                const auto n = in.read (buffer.get(), 65536);
                if (n <= 0)
                    break;
                if (written + n > limit)
                    return juce::Result::fail ("entry " + target.getFileName() + " is larger than it declares");
                if (! out.write (buffer.get(), (size_t) n))
                    return juce::Result::fail ("cannot write " + target.getFullPathName());
                written += n;
            }
            out.flush();
            if (out.getStatus().failed())
                return out.getStatus();
        }

        // Damaged deflated bytes, or a stored entry the file cuts short, just end early; the
        // entry's stream still knows how long it should have been.
        if (const auto expected = in.getTotalLength(); expected >= 0 && written < expected)
            return juce::Result::fail ("entry " + target.getFileName() + " is damaged or cut short");

        // A short final write can leave the stream's status ok.
        if (temp.getFile().getSize() != written || ! temp.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot write " + target.getFullPathName());
        return juce::Result::ok();
    }
} // namespace

namespace
{
    // Where an entry goes; empty for an entry without a name.
    juce::String entryPath (const juce::ZipFile::ZipEntry& entry) { return entry.filename.replaceCharacter ('\\', '/'); }

    // Something that is no folder stands where the target's folders would go.
    bool fileInTheWay (const juce::File& folder, const juce::File& target)
    {
        for (const auto& f : wayFromFolder (folder, target.getParentDirectory()))
            if (f.exists() && ! f.isDirectory())
                return true;
        return false;
    }
} // namespace

juce::Result checkArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits,
                           const ArchiveEntryRule& refuseEntry)
{
    juce::ZipFile zip (archive);
    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("not a readable archive: " + archive.getFullPathName());
    if (zip.getNumEntries() > limits.maxEntries)
        return juce::Result::fail (archive.getFileName() + " has more than " + juce::String (limits.maxEntries) + " entries");

    const auto limit = juce::jmin (limits.maxUnpackedBytes, unpackedSizeLimit (archive.getSize()));
    const auto refused = [&] (const juce::ZipFile::ZipEntry& entry, const juce::String& why) {
        return juce::Result::fail ("entry " + entry.filename + " of " + archive.getFileName() + " " + why);
    };

    juce::int64 declared = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& entry = *zip.getEntry (i);
        // JUCE takes a name's bytes as they come; malformed UTF-8 sends its path code astray.
        const auto* raw = entry.filename.toRawUTF8();
        if (! juce::CharPointer_UTF8::isValidString (raw, (int) strlen (raw)))
            return juce::Result::fail ("an entry of " + archive.getFileName() + " has a malformed name");
        if (strlen (raw) > (size_t) juce::jmax (0, limits.maxNameBytes))
            return juce::Result::fail ("an entry of " + archive.getFileName() + " has a name longer than "
                                       + juce::String (limits.maxNameBytes) + " bytes");

        const auto path = entryPath (entry);
        if (path.isEmpty())
            continue;
        if (path.length() - path.removeCharacters ("/").length() > limits.maxNameFolders)
            return refused (entry, "lies more than " + juce::String (limits.maxNameFolders) + " folders deep");
        // JUCE's folder listings skip every name made only of dots ("..." too): such a file could
        // be neither moved into place nor removed again.
        for (const auto& element : juce::StringArray::fromTokens (path, "/", ""))
            if (element.length() > 2 && element.containsOnly ("."))
                return refused (entry, "has a name made only of dots");

        const auto target = targetFolder.getChildFile (path);
        if (entry.isSymbolicLink)
            return refused (entry, "is a link");
        if (juce::File::isAbsolutePath (path) || ! target.isAChildOf (targetFolder))
            return refused (entry, "leads outside " + targetFolder.getFullPathName());

        const auto relative = target.getRelativePathFrom (targetFolder).replaceCharacter ('\\', '/');
        if (isOwnFolder (relative))
            return refused (entry, "would replace the program's own files");
        if (leadsThroughLink (targetFolder, target))
            return refused (entry, "leads through a link");
        if ((! path.endsWithChar ('/') && target.isDirectory()) || fileInTheWay (targetFolder, target))
            return refused (entry, "would replace a folder or put one in a file's place");
        if (refuseEntry)
            if (const auto why = refuseEntry (relative, entry.filename); why.isNotEmpty())
                return refused (entry, why);

        declared += (juce::int64) entry.uncompressedSize;
        if (declared > limit)
            return juce::Result::fail (archive.getFileName() + " unpacks to more than " + juce::File::descriptionOfSizeInBytes (limit));
    }

    return juce::Result::ok();
}

juce::Result unpackArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits,
                            const ArchiveEntryRule& refuseEntry)
{
    // Every entry is checked before anything is written; each is then held to what it declares.
    if (const auto checked = checkArchive (archive, targetFolder, limits, refuseEntry); checked.failed())
        return checked;

    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto path = entryPath (*entry);
        if (path.isEmpty())
            continue;

        const auto target = targetFolder.getChildFile (path);
        if (leadsThroughLink (targetFolder, target))
            return juce::Result::fail ("entry " + entry->filename + " of " + archive.getFileName() + " leads through a link");
        if (path.endsWithChar ('/'))
        {
            const auto made = target.createDirectory();
            if (made.failed())
                return made;
            continue;
        }

        if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
            return juce::Result::fail ("cannot unpack " + entry->filename + " into " + targetFolder.getFullPathName());

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return juce::Result::fail ("cannot read entry " + entry->filename + " of " + archive.getFileName());

        const auto written = writeEntry (*in, target, (juce::int64) entry->uncompressedSize);
        if (written.failed())
            return written;
    }

    return juce::Result::ok();
}

juce::String refusedPackEntry (const juce::String& relativePath, const juce::String& name)
{
    // Elsewhere in the data folder live the user's and the processors' own files ("Midi Maps",
    // "crashLog", the plug-in list), which a pack must never replace.
    static const juce::StringArray contentFolders { "Presets", "SampleBanks", "Samples", "Downloads" };

    // JUCE reads a backslash as a folder separator and a drive letter as a folder here; on Windows
    // either would lead somewhere else again.
    if (name.containsChar ('\\'))
        return "has a backslash in its name";
    if (name.length() >= 2 && juce::CharacterFunctions::isLetter (name[0]) && name[1] == ':')
        return "names a drive";

    juce::StringArray parts;
    parts.addTokens (relativePath, "/", {});
    parts.removeEmptyStrings();

    if (parts.isEmpty() || ! contentFolders.contains (parts[0]))
        return "lies outside the content folders";
    if (parts[0] == "Presets" && parts.size() > 2 && parts[2].equalsIgnoreCase ("User"))
        return "would go into the user's own presets";
    // A ".zip" left in the data folder would be unpacked at the next start, one layer each time.
    if (! name.endsWithChar ('/') && parts[parts.size() - 1].endsWithIgnoreCase (".zip"))
        return "is an archive inside the archive";
    return {};
}

namespace
{
    const juce::String packStagingName (".pack-install"), packInstallLockName (".pack-install.lock");

    // The staging folder, and the ones earlier versions made beside a leftover:
    // ".pack-install.pack-install", ".pack-install2.pack-install"... (JUCE's nonexistent sibling
    // of ".pack-install"), and "2.pack-install", "3.pack-install"...
    bool isPackStagingName (const juce::String& name)
    {
        if (name.equalsIgnoreCase (packStagingName))
            return true;
        if (! name.endsWithIgnoreCase (packStagingName))
            return false;
        auto number = name.dropLastCharacters (packStagingName.length());
        if (number.startsWithIgnoreCase (packStagingName))
        {
            number = number.substring (packStagingName.length());
            return number.isEmpty() || number.containsOnly ("0123456789");
        }
        return number.isNotEmpty() && number.containsOnly ("0123456789");
    }

    // One install into a folder at a time, across processes: an flock on a file in the folder.
    // The holder removes the file when done, so a waiter that locked the removed file (or one
    // replaced meanwhile) opens the file again.
    class PackInstallLock
    {
    public:
        PackInstallLock (const juce::File& file, int timeoutMs)
            : path (file)
           #if JUCE_WINDOWS
            , lock ("QVMoravelPackInstall" + juce::String::toHexString (file.getFullPathName().toLowerCase().hashCode64()))
           #endif
        {
           #if JUCE_WINDOWS
            held = lock.enter (timeoutMs);
            busy = ! held;
           #else
            const auto end = juce::Time::currentTimeMillis() + timeoutMs;
            for (;;)
            {
                fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0)
                    return;

                if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                {
                    struct stat opened {}, named {};
                    if (::fstat (fd, &opened) == 0 && ::lstat (path.getFullPathName().toRawUTF8(), &named) == 0
                        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
                    {
                        held = true;
                        return;
                    }
                }
                else if (errno != EWOULDBLOCK && errno != EINTR)
                {
                    release();
                    return;
                }

                release();
                if (juce::Time::currentTimeMillis() >= end)
                {
                    busy = true;
                    return;
                }
                juce::Thread::sleep (10);
            }
           #endif
        }

        ~PackInstallLock()
        {
           #if JUCE_WINDOWS
            if (held)
                lock.exit();
           #else
            // Removed while still locked: nobody can lock it after this but through a new file.
            if (held)
                ::unlink (path.getFullPathName().toRawUTF8());
            release();
           #endif
        }

        bool isHeld() const noexcept { return held; }

        // Why it is not held: another install still holds it, or the file cannot be locked at all.
        juce::Result failure (const juce::File& folder) const
        {
            return juce::Result::fail (busy ? "another install into " + folder.getFullPathName() + " is under way"
                                            : "cannot lock " + path.getFullPathName());
        }

    private:
       #if ! JUCE_WINDOWS
        void release()
        {
            if (fd >= 0)
                ::close (fd);
            fd = -1;
        }
        int fd = -1;
       #endif

        juce::File path;
        bool held = false, busy = false;
       #if JUCE_WINDOWS
        juce::InterProcessLock lock;
       #endif

        JUCE_DECLARE_NON_COPYABLE (PackInstallLock)
    };

    // Staging folders of installs that never ended (the program was killed mid-way). Only called
    // with the install lock held, so none of them is in use.
    void removeLeftStaging (const juce::File& folder)
    {
        juce::Array<juce::File> left;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            if (isPackStagingName (entry.getFile().getFileName()))
                left.add (entry.getFile());

        for (const auto& f : left)
            if (! f.deleteRecursively (false))
                juce::Logger::writeToLog ("Cannot remove the staging folder " + f.getFullPathName());
    }

    // Moves what was unpacked into staging to the same places in the folder: every target is
    // checked first, so a file in the way refuses the lot before anything moves; then each file
    // goes in one rename, replacing a file of its name.
    juce::Result moveStagedFiles (const juce::File& staging, const juce::File& folder, int& moved)
    {
        juce::Array<juce::File> files, folders;
        for (const auto& entry : juce::RangedDirectoryIterator (staging, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            (entry.isDirectory() ? folders : files).add (entry.getFile());

        const auto targetOf = [&] (const juce::File& f) { return folder.getChildFile (f.getRelativePathFrom (staging)); };
        const auto inTheWay = [&] (const juce::File& f) {
            return juce::Result::fail ("cannot move " + f.getRelativePathFrom (staging) + " into " + folder.getFullPathName());
        };

        for (const auto& f : files)
        {
            const auto target = targetOf (f);
            if (! target.isAChildOf (folder) || leadsThroughLink (folder, target) || target.isDirectory() || fileInTheWay (folder, target))
                return inTheWay (f);
        }
        for (const auto& f : folders)
        {
            const auto target = targetOf (f);
            if (! target.isAChildOf (folder) || leadsThroughLink (folder, target) || (target.exists() && ! target.isDirectory()))
                return inTheWay (f);
        }

        for (const auto& f : files)
        {
            const auto target = targetOf (f);
            if (! target.getParentDirectory().createDirectory() || ! f.replaceFileIn (target))
                return inTheWay (f);
            ++moved;
        }
        // Folders the archive names on their own, empty ones among them.
        for (const auto& f : folders)
            if (! targetOf (f).createDirectory())
                return inTheWay (f);

        return juce::Result::ok();
    }
} // namespace

ArchiveInstall installArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits,
                               const ArchiveEntryRule& refuseEntry)
{
    // Two installs may make the folder at once: the one that loses the race finds it made.
    if (const auto made = targetFolder.createDirectory(); made.failed() && ! targetFolder.isDirectory())
        return { made };

    const PackInstallLock lock (targetFolder.getChildFile (packInstallLockName), 5000);
    if (! lock.isHeld())
        return { lock.failure (targetFolder) };

    removeLeftStaging (targetFolder);

    // Nothing may land where installs are staged.
    const ArchiveEntryRule rule = [&refuseEntry] (const juce::String& relativePath, const juce::String& name) {
        const auto first = relativePath.upToFirstOccurrenceOf ("/", false, false);
        if (isPackStagingName (first) || first.equalsIgnoreCase (packInstallLockName))
            return juce::String ("would go where packs are staged");
        return refuseEntry ? refuseEntry (relativePath, name) : juce::String();
    };

    if (const auto checked = checkArchive (archive, targetFolder, limits, rule); checked.failed())
        return { checked };

    const auto staging = targetFolder.getChildFile (packStagingName);
    if (const auto made = staging.createDirectory(); made.failed())
        return { made };

    ArchiveInstall install { unpackArchive (archive, staging, limits, rule) };
    if (install.result.wasOk())
        install.result = moveStagedFiles (staging, targetFolder, install.filesMoved);

    staging.deleteRecursively (false);
    return install;
}

void MySharedData::installDownloadedPacks()
{
    juce::Array<juce::File> archives;
    for (const auto& entry : juce::RangedDirectoryIterator (userDataFolder, false, "*.zip", juce::File::findFiles))
        if (entry.getFile().getFileExtension() == ".zip")
            archives.add (entry.getFile());

    // Staging left behind by an interrupted install goes at the next start even with nothing to
    // install (an install removes it first).
    if (archives.isEmpty())
    {
        if (userDataFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*" + packStagingName + "*").size() > 0)
            if (const PackInstallLock lock (userDataFolder.getChildFile (packInstallLockName), 0); lock.isHeld())
                removeLeftStaging (userDataFolder);
        return;
    }

    for (const auto& archive : archives)
    {
        if (! archive.existsAsFile())
            continue;

        // A refused archive is kept, so nothing downloaded is lost; the data folder stays as it was.
        const auto install = installArchive (archive, userDataFolder, {}, refusedPackEntry);
        if (install.result.wasOk())
            archive.deleteFile();
        else
            juce::Logger::writeToLog ("Pack archive kept: " + install.result.getErrorMessage());
    }
}

juce::ValueTree MySharedData::loadMidiMap (const juce::String& fileName)
{
    if (fileName.isEmpty())
        return {};

    const auto file = midiMapsFolder.getChildFile (fileName);
    if (! file.isAChildOf (midiMapsFolder))
        return {};

    return readTreeFromFile (file);
}
