/*
 * Loads pictures from disk or from downloads and shows them in two boxes: one for a user's profile
 * picture and one for any picture given by address. Each box has its own API_Adaptor client whose
 * change messages hand back replies; the box scans a snapshot of them, takes only the download
 * matching the file it currently waits for, and removes the picture replies it has handled. Files
 * are read through loadPictureFile, which caps the file size and pixel count and decodes PNGs
 * through libpng's simplified API instead of the framework's reader. The profile box can also
 * crop, keep and upload a picture the user picks.
 */
#include "ui/browser/ImageBoxes.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/LocalFiles.h"

#include <png.h>

namespace image_boxes
{
constexpr int userIcon = 66;
bool isDownloadReply (const ApiReply& reply)
{
    // A reply counts as a finished download when its URL is a file URL; its text then holds the
    // downloaded file's path.
    return reply.url.toString (false).startsWith ("file");
}

// The picture a finished download left, or a null image when it failed or holds none.
juce::Image downloadedPicture (const ApiReply& reply)
{
    if (reply.response.hasProperty ("error_message") || ! juce::File::isAbsolutePath (reply.text))
        return {};
    const juce::File file (reply.text);
    if (! isPictureFile (file))
        return {};
    return loadPictureFile (file);
}

juce::Image loadPicture (const juce::File& file)
{
    return file.existsAsFile() ? loadPictureFile (file) : juce::Image();
}

// 32 << 20 bytes is 32 MiB per file; 16u << 20 is 16,777,216 pixels, such as 4096 by 4096.
constexpr juce::int64 maxPictureBytes = 32 << 20;
constexpr juce::uint64 maxPicturePixels = 16u << 20;

// Whatever the framework would take for a PNG (its test reads only "PNG" in bytes 1 to 3).
bool looksLikePng (const juce::MemoryBlock& data)
{
    // The checks mirror the framework's own sniffing, so any file the framework would hand to its
    // PNG or JPEG reader goes to the bounded decoders instead.
    return data.getSize() >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

// Whatever the framework would take for a JPEG (its test reads bytes 0 to 2).
bool looksLikeJpeg (const juce::MemoryBlock& data)
{
    return data.getSize() >= 3 && (juce::uint8) data[0] == 0xff && (juce::uint8) data[1] == 0xd8 && (juce::uint8) data[2] == 0xff;
}

// A finished download among a box's replies: a failed one is dropped; a picture file is taken
// into `image` when it is the `wanted` file (any other is not the picture asked for now) and
// dropped; a download of anything else stays for its own reader.
void takePictureDownload (API_Adaptor& client, const ApiReply& reply, const juce::File& wanted, juce::Image& image)
{
    if (reply.response.hasProperty ("error_message"))
    {
        client.removeReply (reply);
        return;
    }

    if (! isPictureFile (juce::File (reply.text)))
        return;

    // An empty wanted file matches nothing, so every picture download is then dropped unread.
    if (wanted != juce::File() && juce::File (reply.text) == wanted)
    {
        const auto picture = downloadedPicture (reply);
        if (picture.isValid())
            image = picture;
    }
    client.removeReply (reply);
}
} // namespace image_boxes

juce::Image decodePngSafely (const juce::MemoryBlock& data)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    // Only the header is read here; an empty image or one above maxPicturePixels is rejected
    // before any pixel buffer is sized.
    if (png_image_begin_read_from_memory (&png, data.getData(), data.getSize()) == 0)
        return {};

    // The product is taken in 64 bits, so a huge width times height cannot wrap before the
    // comparison.
    if (png.width == 0 || png.height == 0 || (juce::uint64) png.width * png.height > image_boxes::maxPicturePixels)
    {
        // Every return after a successful begin frees the png_image first.
        png_image_free (&png);
        return {};
    }

    png.format = PNG_FORMAT_RGBA;
    // With RGBA and a row stride of 0, rows are packed at width × 4 bytes, which the row
    // arithmetic below relies on.
    juce::HeapBlock<png_byte> pixels ((size_t) PNG_IMAGE_SIZE (png));
    if (png_image_finish_read (&png, nullptr, pixels.get(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    const int w = (int) png.width, h = (int) png.height;
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        // Row y starts at y × width × 4 bytes: in a 10-pixel-wide image, row 2 starts at byte 80.
        const auto* row = pixels.get() + (size_t) y * (size_t) w * 4;
        for (int x = 0; x < w; ++x)
        {
            const auto* p = row + x * 4;
            bits.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], p[3]));
        }
    }
    return image;
}

juce::Image loadPictureFile (const juce::File& file)
{
    // Missing files and files above 32 MiB give a null image before anything is read.
    if (! file.existsAsFile() || file.getSize() > image_boxes::maxPictureBytes)
        return {};

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    if (image_boxes::looksLikePng (data))
        return decodePngSafely (data);
    if (image_boxes::looksLikeJpeg (data))
        return decodeJpegSafely (data, image_boxes::maxPicturePixels);
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

bool isPictureFile (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    // The extension includes its dot and is compared ignoring case, so ".PNG" counts.
    return extension.isNotEmpty() && imageFileExtensions.contains (extension, true);
}

//==============================================================================
UserImageBox::UserImageBox()
    : sharedData (getSharedData()),
      cacheFile (settingsFolder.getChildFile ("Profile Image.jpeg"))
{
    client.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setUserId (sharedData->getUserId());
    sharedData->userData.addListener (this);
}

UserImageBox::~UserImageBox()
{
    sharedData->userData.removeListener (this);
    client.removeChangeListener (this);
    chooser.reset();
}

void UserImageBox::setUserId (int newUserId)
{
    // Setting the same id again sends no request and keeps the current picture.
    if (newUserId == userId)
        return;

    userId = newUserId;
    // Clearing the awaited file makes any picture download still arriving for the previous user be
    // dropped.
    awaitedPicture = juce::File();
    image.clear (image.getBounds(), juce::Colour (emptyGrey));
    client.getUserInfoById (userId);
    repaint();
}

void UserImageBox::loadCachedImage()
{
    if (cacheFile.existsAsFile())
    {
        const auto cached = loadPictureFile (cacheFile);
        if (cached.isValid())
            image = cached;
    }
}

void UserImageBox::loadAndUploadImage (const juce::File& file)
{
    // A cancelled chooser returns an empty File, which ends here.
    if (file == juce::File())
        return;

    auto* format = juce::ImageFileFormat::findImageFormatForFileExtension (file);
    if (format == nullptr)
        return;

    // Only a picture of the format its extension names, and never through JUCE's PNG reader.
    juce::Image picture;
    {
        juce::FileInputStream in (file);
        // The bytes must match the format the extension names before anything is decoded, and then
        // the bounded loader does the decoding.
        if (in.openedOk() && format->canUnderstand (in))
            picture = loadPictureFile (file);
    }
    // A file that only looks like a picture is neither kept nor sent.
    if (! picture.isValid())
        return;

    // The picture is cropped to its centred square and scaled to profileImageSize: 300 by 200
    // gives a 200-pixel square starting at x 50, y 0.
    const int side = juce::jmin (picture.getWidth(), picture.getHeight());
    const auto square = picture.getClippedImage ({ (picture.getWidth() - side) / 2, (picture.getHeight() - side) / 2, side, side });
    const auto scaled = square.rescaled (profileImageSize, profileImageSize, juce::Graphics::highResamplingQuality);

    // The kept file's format follows cacheFile's extension, not the chosen file's.
    auto* outputFormat = juce::ImageFileFormat::findImageFormatForFileExtension (cacheFile);
    if (outputFormat == nullptr)
        return;

    // The kept picture is replaced whole or not at all.
    const auto written = writeFileAtomically (cacheFile, [&] (juce::OutputStream& out) {
        return outputFormat->writeImageToStream (scaled, out);
    });
    if (written.failed())
    {
        juce::Logger::writeToLog ("Profile picture not kept: " + written.getErrorMessage());
        return;
    }

    // The box shows the new picture and starts the upload only after the kept file is written; the
    // upload sends that kept file.
    image = scaled;
    API_Adaptor::uploadProfileImage (cacheFile.getFullPathName());
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    // Only the signed-in user's own picture can be changed; a box showing someone else ignores
    // clicks.
    if ((int) sharedData->userData.getProperty ("userId", 0) != userId)
        return;

    // The chooser is held in a member so it lives until the asynchronous dialog finishes, and the
    // SafePointer keeps the callback from touching a deleted box.
    chooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png", true);
    juce::Component::SafePointer<UserImageBox> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->loadAndUploadImage (fc.getResult());
                          });
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
    {
        const auto replies = client.snapshotReplies();
        const auto recordAddress = API_Adaptor::endpoint ("registration/get_user_info/").toString (false);

        for (int i = replies.size(); --i >= 0;)
        {
            const auto& reply = replies.getReference (i);

            if (reply.url.toString (false) == recordAddress)
            {
                // Only the shown user's record: a reply to an earlier request may still be cached.
                if (reply.url.getParameterValues()[reply.url.getParameterNames().indexOf ("user_id")] != juce::String (userId))
                    continue;

                const auto link = reply.response["profile_image"].toString();
                if (! juce::URL::isProbablyAWebsiteURL (link))
                    continue;

                const auto local = localFileForUrl (juce::URL (link));
                // The awaited file is set before downloading so the matching download reply is
                // recognised later; a copy already on disk is shown at once while a fresh one is
                // fetched.
                awaitedPicture = local;
                const auto cached = image_boxes::loadPicture (local);
                if (cached.isValid())
                    image = cached;
                client.downloadToCache (juce::URL (link));
            }
            else if (image_boxes::isDownloadReply (reply))
                image_boxes::takePictureDownload (client, reply, awaitedPicture, image);
        }
    }

    repaint();
}

void UserImageBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (emptyGrey));

    // -1 means no user; then an icon is drawn in a centred square half the width wide: a 100 by
    // 100 box draws it at 25, 25, 50 by 50.
    if (userId != -1)
    {
        g.drawImageWithin (image, 0, 0, w, h, juce::RectanglePlacement::centred);
    }
    else
    {
        const juce::Rectangle<float> square ((float) (w / 2 - w / 4), (float) (h / 2 - w / 4), (float) (w / 2), (float) (w / 2));
        std::unique_ptr<juce::Drawable> icon;
        if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
            icon = sheet->getIcon (image_boxes::userIcon).createCopy();
        if (icon != nullptr)
            icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    }

    drawFocusFrame (g, *this);
}

//==============================================================================
ImageBox::ImageBox()
    : sharedData (getSharedData())
{
    // The box ignores clicks so they reach the component beneath it.
    setInterceptsMouseClicks (false, false);
    client.addChangeListener (this);
}

ImageBox::~ImageBox()
{
    client.removeChangeListener (this);
}

void ImageBox::setImageFromUrl (const juce::String& address)
{
    // The same address twice does nothing, so a repeated call neither reloads nor downloads again.
    if (address == url)
        return;

    url = address;

    if (address.isEmpty())
    {
        image = {};
    }
    else if (juce::URL::isProbablyAWebsiteURL (address))
    {
        const auto local = localFileForUrl (juce::URL (address));
        // A picture already downloaded is shown from disk without a request.
        if (local != juce::File() && local.existsAsFile())
        {
            image = image_boxes::loadPicture (local);
        }
        else
        {
            // Downloads run on threads of their own: the client's request in flight stays.
            client.downloadToCache (juce::URL (address));
            image = {};
        }
    }
    else if (juce::File::isAbsolutePath (address))
    {
        image = image_boxes::loadPicture (juce::File (address));
    }

    // An address that is not empty, not a web address and not an absolute path leaves the image as
    // it was; either way the scaled copy is rebuilt.
    resized();
    repaint();
}

bool ImageBox::isWaiting() const
{
    return client.isThreadRunning() || client.isDownloadPending();
}

void ImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
    {
        const auto replies = client.snapshotReplies();
        // wanted is empty for a non-web address, so every picture download is then dropped.
        const auto wanted = juce::URL::isProbablyAWebsiteURL (url) ? localFileForUrl (juce::URL (url)) : juce::File();

        for (const auto& reply : replies)
        {
            // A download for an address the box showed before is not the picture asked for now.
            if (image_boxes::isDownloadReply (reply))
                image_boxes::takePictureDownload (client, reply, wanted, image);
        }
    }

    resized();
    repaint();
}

void ImageBox::resized()
{
    const int w = getWidth(), h = getHeight();
    if (image.isValid() && w > 0 && h > 0)
    {
        // The scale fits the image's shorter side to the box's shorter side: a 400 by 200 image in
        // a 100 by 50 box gets k 0.25 and becomes 100 by 50; each side stays at least 1 pixel.
        const auto k = (float) juce::jmin (w, h) / (float) juce::jmin (image.getWidth(), image.getHeight());
        scaledImage = image.rescaled (juce::jmax (1, (int) ((float) image.getWidth() * k)),
                                      juce::jmax (1, (int) ((float) image.getHeight() * k)),
                                      juce::Graphics::mediumResamplingQuality);
    }
    else
    {
        scaledImage = {};
    }
}

void ImageBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::panelColourId));

    if (scaledImage.isValid())
    {
        // Placement 1 tiles the scaled copy from the top-left, 0 stretches the full image over the
        // box, and any other value draws no picture.
        if (placement == 1)
        {
            g.setTiledImageFill (scaledImage, 0, 0, 1.0f);
            g.fillRect (0, 0, w, h);
        }
        else if (placement == 0)
        {
            g.drawImageWithin (image, 0, 0, w, h, juce::RectanglePlacement::fillDestination);
        }
    }
    else if (isWaiting())
    {
        // getMilliseconds is the millisecond within the current second, so c runs 0, 1, 2: two to
        // four dots with a brightness factor of 0.7, about 0.77 or about 0.83, capped at 1.
        const int c = (int) (juce::Time::getCurrentTime().getMilliseconds() / 334);
        const auto base = findColour (StyleSheet::textColourId);
        const auto brightness = juce::jmin (1.0f, base.getBrightness() * (0.7f + (float) c * 0.2f / 3.0f));
        g.setColour (base.withBrightness (brightness));
        g.setFont (juce::Font (20.0f));
        g.drawText (".." + juce::String::repeatedString (".", c), 0, 0, w, (2 * h) / 3, juce::Justification::centred, false);
    }

    if (drawFrame)
        drawFocusFrame (g, *this);

    StyleSheet::paintHighlight (g, *this);
}
