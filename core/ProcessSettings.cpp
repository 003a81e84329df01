// What the shared data keeps on disk: the process settings file, the "user" file, downloaded
// pack archives and the per-processor files in "Midi Maps".
#include "core/MySharedData.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "platform/PlatformFolders.h"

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
juce::Result unpackArchive (const juce::File& archive, const juce::File& targetFolder)
{
    juce::ZipFile zip (archive);
    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("not a readable archive: " + archive.getFullPathName());

    // Check every entry before anything is written.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto path = entry->filename.replaceCharacter ('\\', '/');
        if (path.isEmpty())
            continue;

        const auto target = targetFolder.getChildFile (path);
        if (entry->isSymbolicLink || juce::File::isAbsolutePath (path) || ! target.isAChildOf (targetFolder))
            return juce::Result::fail ("entry " + entry->filename + " of " + archive.getFileName() + " leads outside " + targetFolder.getFullPathName());
    }

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto result = zip.uncompressEntry (i, targetFolder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no);
        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

void MySharedData::installDownloadedPacks()
{
    for (const auto& entry : juce::RangedDirectoryIterator (userDataFolder, false, "*.zip", juce::File::findFiles))
    {
        const auto archive = entry.getFile();
        if (archive.getFileExtension() != ".zip" || ! archive.existsAsFile())
            continue;

        // A refused or partly unpacked archive is kept, so nothing downloaded is lost.
        const auto result = unpackArchive (archive, userDataFolder);
        if (result.wasOk())
            archive.deleteFile();
        else
            juce::Logger::writeToLog ("Pack archive kept: " + result.getErrorMessage());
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
