/*
 * Runs the updates panel: at construction it deletes installers older than three days, asks the
 * client for the product list and starts a 66 ms timer that asks again while the list is empty and
 * repaints. Replies arrive through changeListenerCallback, which keeps the newest valid list in
 * products. paint draws one row per product and creates each row's link and button the first time
 * that row is painted. updateRowButton labels the button from the version in userData, the listed
 * version and whether the installer is already in updatesFolder. A click either queues the
 * download into that file or starts the installer.
 */
#include "web/AutoUpdaterUI.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "platform/PlatformShell.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

namespace
{
    // Compared both with a row's "product" value and with the running module's file name; only a
    // match on both moves the module aside.
    const juce::String ownProduct { "QV Moravel" };

    bool isListEmpty (const juce::ValueTree& products)
    {
        // An invalid tree and a tree with no children both count as empty, so either case shows
        // the waiting text and lets the timer ask again.
        return ! products.isValid() || products.getNumChildren() == 0;
    }
} // namespace

AutoUpdaterUI::AutoUpdaterUI (AutoUpdater* updaterToUse, juce::ValueTree userDataToUse)
{
    // Runs before the first list request, so stale installers are removed before any row checks
    // whether its file already exists.
    deleteOldInstallers();
    updater = updaterToUse;
    userData = userDataToUse;

    client.addChangeListener (this);
    requestList();

    setSize (500, 550);
    // At about 15 repaints a second the dots of the waiting text animate, and the relist check
    // runs as often.
    startTimer (66);
}

AutoUpdaterUI::~AutoUpdaterUI()
{
    stopTimer();
    client.removeChangeListener (this);
}

void AutoUpdaterUI::deleteOldInstallers()
{
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : juce::RangedDirectoryIterator (updatesFolder, true, "*.pkg;*.exe", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        // The age is in days from the last modification time; a file last changed four days ago
        // gives 345,600,000 ms / 1000 / 86400 = 4.0, which is over 3 and is deleted.
        const auto ageDays = (double) (now - file.getLastModificationTime()).inMilliseconds() / 1000.0 / 86400.0;
        if (file.existsAsFile() && ageDays > 3.0)
            file.deleteFile();
    }
}

void AutoUpdaterUI::requestList()
{
    // The time of this request is what timerCallback measures relistIntervalMs from.
    lastListRequest = juce::Time::getMillisecondCounter();
    client.getCurrentVersions();
}

juce::String AutoUpdaterUI::identifierName (const juce::String& productName)
{
    return productName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

bool AutoUpdaterUI::isInstalled (const juce::String& productName) const
{
    const auto name = identifierName (productName);
    // A name with no identifier characters at all gives an empty identifier and so is never
    // treated as installed.
    return name.isNotEmpty() && userData.getChildWithName (name).isValid();
}

double AutoUpdaterUI::getInstalledVersion (const juce::String& productName) const
{
    const auto name = identifierName (productName);
    if (name.isEmpty())
        return 0.0;
    // A product missing from userData gives an invalid child whose "version" property is empty;
    // 0.0 is the fallback handed to replyDouble.
    return replyDouble (userData.getChildWithName (name).getProperty ("version"), 0.0);
}

juce::File AutoUpdaterUI::getInstallerFile (const juce::URL& url)
{
    // The path is decoded before it is split, so an encoded slash also separates elements; both
    // slash kinds end up as backslashes and only the text after the last one names the file.
    auto path = "\\" + juce::URL::removeEscapeChars (normalisePath (url.getSubPath (false)));
    path = path.replaceCharacter ('/', '\\');
    const auto name = normalisePath (path.fromLastOccurrenceOf ("\\", false, false));

    // "." and ".." would name the Updates folder or its parent; a folder of the name is the
    // user's and stays.
    if (! isPlainPathElement (name))
        return {};

    const auto file = updatesFolder.getChildFile (name);
    // An empty File here makes buttonClicked do nothing for that row.
    return file.isDirectory() ? juce::File() : file;
}

void AutoUpdaterUI::timerCallback()
{
    // A missing or empty list is asked for again, but not more often than every few seconds.
    if (isListEmpty (products) && ! client.isThreadRunning()
        && juce::Time::getMillisecondCounter() - lastListRequest >= (juce::uint32) relistIntervalMs)
        requestList();

    repaint();
}

void AutoUpdaterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return;

    client.purgeOldReplies();

    ApiReply newest;
    {
        const juce::ScopedLock sl (client.replies.getLock());
        if (client.replies.isEmpty())
            return;
        newest = client.replies.getLast();
    }

    // A reply without a valid response leaves the last good list in place, so a failed re-request
    // does not blank the rows.
    if (newest.response.isValid() && newest.response != products)
        products = newest.response;
}

void AutoUpdaterUI::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto w = (float) getWidth();
    // Four equal columns inside a 20 px margin on each side; at the initial width of 500 each is
    // 115 px, starting at x 20, 135, 250 and 365.
    const auto colW = (w - 40.0f) / 4.0f;
    const auto text = findColour (StyleSheet::textColourId);

    if (isListEmpty (products))
    {
        // Cycles through 1 to 4 dots each second: at 620 ms into the second, 620 / 250 = 2, so k
        // is 3.
        const auto k = 1 + (int) (juce::Time::getApproximateMillisecondCounter() % 1000) / 250;
        const auto dots = juce::String::repeatedString (".", k);
        g.setColour (text);
        g.setFont (juce::Font (15.0f));
        g.drawText (dots + " Checking Online " + dots, getLocalBounds(), juce::Justification::centred, true);
    }

    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Software", juce::Rectangle<float> (20.0f, 10.0f, colW, 20.0f), juce::Justification::centred, true);
    g.drawText ("Installed", juce::Rectangle<float> (colW + 20.0f, 10.0f, colW, 20.0f), juce::Justification::centred, true);
    g.drawText ("Available", juce::Rectangle<float> (2.0f * colW + 20.0f, 10.0f, colW, 20.0f), juce::Justification::centred, true);

    const int n = products.isValid() ? products.getNumChildren() : 0;
    const auto cw = colW - 2.0f;
    const auto shade = findColour (StyleSheet::shadeColourId).withAlpha ((juce::uint8) 230);

    for (int j = 0; j < n; ++j)
    {
        const auto product = products.getChild (j);
        const auto name = product["product"].toString();
        // Rows are 20 px high on a 22 px pitch below the 34 px header band.
        const auto y = (float) (34 + 22 * j);

        g.setColour (shade.withRotatedHue (0.02f * (float) j));
        for (int cell = 0; cell < 3; ++cell)
            g.fillRect (juce::Rectangle<float> ((float) cell * colW + 20.0f, y, cw, 20.0f));

        // Rows are visited in order from 0, so a row's link is created exactly once, on the first
        // paint that reaches it, and is placed only then.
        if (j == productLinks.size())
        {
            const juce::URL link (MySharedData::getWebSiteUrl() + "products/" + identifierName (name));
            auto* button = productLinks.add (new juce::HyperlinkButton (name, link));
            button->setTooltip (link.toString (true));
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            addAndMakeVisible (button);
            button->setBounds (juce::Rectangle<float> (20.0f, y, cw, 20.0f).toNearestInt());
        }

        g.setColour (text);
        g.setFont (juce::Font (15.0f));
        g.drawText (juce::String (getInstalledVersion (name), 2), juce::Rectangle<float> (colW + 20.0f, y, cw, 20.0f),
                    juce::Justification::centred, true);
        g.drawText (juce::String (replyDouble (product["version"], 0.0), 2),
                    juce::Rectangle<float> (2.0f * colW + 20.0f, y, cw, 20.0f), juce::Justification::centred, true);

        // Created once per row like the link; the colours and label set here are only a starting
        // state that updateRowButton overrides on every paint.
        if (j == productButtons.size())
        {
            auto* button = productButtons.add (new juce::TextButton ("Download"));
            button->setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
            button->setToggleState (true, juce::dontSendNotification);
            button->setConnectedEdges (juce::Button::ConnectedOnLeft);
            button->addListener (this);
            addAndMakeVisible (button);
        }

        auto& button = *productButtons[j];
        updateRowButton (button, product);
        button.setBounds (juce::Rectangle<float> (3.0f * colW + 20.0f, y, cw, 20.0f).toNearestInt());
    }

    // The panel only grows: with 25 rows it needs 34 + 550 + 45 = 629 px, more than the initial
    // 550, and a shorter list later never shrinks it back.
    const int wanted = 34 + 22 * n + 45;
    if (wanted > getHeight())
        setSize (getWidth(), wanted);
}

void AutoUpdaterUI::updateRowButton (juce::TextButton& button, const juce::ValueTree& product)
{
    const auto name = product["product"].toString();
    const auto file = getInstallerFile (juce::URL (product["download"].toString()));
    const bool fileExists = file.existsAsFile();
    const auto accent = findColour (StyleSheet::accentColourId);

    // A product absent from userData gets Install when its installer is already downloaded,
    // otherwise Download.
    if (! isInstalled (name))
    {
        if (fileExists)
        {
            button.setButtonText ("Install");
            button.setColour (juce::TextButton::textColourOffId, accent);
        }
        else
        {
            button.setButtonText ("Download");
        }
        return;
    }

    // Both versions are compared as float; when the installed one is newer than the listed one no
    // branch applies and the button keeps whatever it showed before.
    const auto installed = (float) getInstalledVersion (name);
    const auto available = replyFloat (product["version"], 0.0f);

    if (installed < available && fileExists)
    {
        button.setButtonText ("Install");
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
        button.setColour (juce::TextButton::textColourOffId, accent);
        button.setColour (StyleSheet::midtoneColourId, juce::Colours::green);
        button.setToggleState (true, juce::dontSendNotification);
    }
    else if (installed < available)
    {
        button.setButtonText ("Get Update");
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
        button.setColour (StyleSheet::midtoneColourId, juce::Colours::yellowgreen);
        button.setToggleState (true, juce::dontSendNotification);
    }
    else if (installed == available)
    {
        button.setButtonText ("Up To Date");
        button.setEnabled (false);
        button.setColour (StyleSheet::midtoneColourId, juce::Colours::lightgrey);
        // Once the installed version matches the listed one, a leftover installer for it is
        // removed.
        if (fileExists)
            file.deleteFile();
    }
}

void AutoUpdaterUI::buttonClicked (juce::Button* button)
{
    // The button's index in productButtons is its row, and so the child index in products.
    const int index = productButtons.indexOf (static_cast<juce::TextButton*> (button));
    if (index < 0)
        return;

    const auto product = products.isValid() ? products.getChild (index) : juce::ValueTree();
    const juce::URL url (product["download"].toString());
    const auto file = getInstallerFile (url);
    if (file == juce::File())
        return;

    // Without the file the click only queues the download; the next click on the same row finds
    // the file and starts the installer.
    if (! file.existsAsFile())
    {
        client.queueDownload (url, file.getFullPathName());
        return;
    }

    if (! platform::startInstaller (file))
    {
        API_Adaptor::sendErrorEmail ("ERROR", "Could not run installer");
        // Removing the failed installer turns the row back to a download, so the next click
        // fetches it again.
        file.deleteFile();
        return;
    }

    // Only this product's installer replaces the running module.
    const auto module = platform::runningModuleFile();
    if (product["product"].toString() == ownProduct && module.getFileNameWithoutExtension() == ownProduct)
    {
        platform::moveModuleAside (module);
        showMessage ("You may need to quit the DAW to Install");
    }

    // The floating window deletes itself and this panel: nothing may follow.
    setVisible (false);
}
