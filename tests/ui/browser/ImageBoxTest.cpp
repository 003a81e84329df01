#include "UserPanelsFixture.h"

#include "support/ProductHost.h"
#include "ui/browser/ImageBoxes.h"
#include "web/LocalFiles.h"

namespace ImageBoxTestCases
{
using qvtest::pumpUntil;

const auto red = juce::Colour (0xffff0000);
const auto green = juce::Colour (0xff00ff00);
const auto blue = juce::Colour (0xff0000ff);

// A PNG with a byte of its pixel data changed (its checksum fails), one cut in half, and one that
// only starts like a PNG.
juce::MemoryBlock damagedPng()
{
    auto bytes = qvtest::pngBytes (qvtest::stripedImage (64, 64, { { 0, red }, { 20, green } }));
    bytes[bytes.getSize() / 2] = (char) ~bytes[bytes.getSize() / 2];
    return bytes;
}

juce::MemoryBlock cutPng()
{
    auto bytes = qvtest::pngBytes (qvtest::stripedImage (64, 64, { { 0, red }, { 20, green } }));
    bytes.setSize (bytes.getSize() / 2);
    return bytes;
}

juce::MemoryBlock fakePng() { return juce::MemoryBlock ("\x89PNG and then nothing of a picture", 35); }

juce::MemoryBlock jpegBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    format.setQuality (1.0f);
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A JPEG cut in half, inside its pixel data (the framework's reader fills in the missing half),
// and one cut inside its header.
juce::MemoryBlock cutJpeg()
{
    juce::Image noise (juce::Image::RGB, 128, 128, false);
    juce::Random random (42);
    for (int y = 0; y < noise.getHeight(); ++y)
        for (int x = 0; x < noise.getWidth(); ++x)
            noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (1.0f));
    auto bytes = jpegBytes (noise);
    bytes.setSize (bytes.getSize() / 2);
    return bytes;
}

juce::MemoryBlock jpegHeaderOnly()
{
    auto bytes = jpegBytes (qvtest::stripedImage (64, 64, { { 0, red }, { 20, green } }));
    bytes.setSize (40);
    return bytes;
}

// Whole JPEGs that libjpeg warns about without any pixel lost: two stray bytes after the JFIF
// segment, before the next marker, and a JFIF version 2.01.
juce::MemoryBlock jpegWithStrayBytes()
{
    auto bytes = jpegBytes (qvtest::stripedImage (64, 64, { { 0, red }, { 20, green } }));
    const size_t end = 4 + (((size_t) (juce::uint8) bytes[4] << 8) | (juce::uint8) bytes[5]); // after APP0
    jassert ((juce::uint8) bytes[end] == 0xff);
    bytes.insert ("\x12\x34", 2, end);
    return bytes;
}

juce::MemoryBlock jpegOfJfif2()
{
    auto bytes = jpegBytes (qvtest::stripedImage (64, 64, { { 0, red }, { 20, green } }));
    jassert (juce::String (static_cast<const char*> (bytes.getData()) + 6, 4) == "JFIF");
    bytes[11] = 2;
    return bytes;
}

struct ImageBoxes : qvtest::UserPanelsFixture
{
    juce::String pictureUrl (const juce::String& path) const { return server.getWebBaseUrl() + path; }

    // A picture served below the web site.
    void servePicture (const juce::String& path, const juce::Image& image)
    {
        server.setRoute ("/web/" + path, qvtest::pictureReply (qvtest::pngBytes (image)), "GET");
    }

    static bool showsColour (const juce::Image& image, juce::Colour colour)
    {
        return image.isValid() && qvtest::coloursNear (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2), colour, 8);
    }

    qvtest::TempFolder temp;
};

//==============================================================================
// The record's picture is fetched into the download cache once; a second box showing the same
// user takes it from there and fetches nothing.
TEST_F (ImageBoxes, AProfilePictureIsDownloadedOnceAndShownByEveryBox)
{
    servePicture ("media/face.png", qvtest::stripedImage (40, 40, { { 0, red } }));
    serveUserRecord ("{\"id\": 12, \"userId\": 12, \"profile_image\": \"" + pictureUrl ("media/face.png") + "\"}");

    UserImageBox first; // shows the signed-in user
    EXPECT_EQ (first.getUserId(), 12);
    ASSERT_TRUE (pumpUntil ([&] { return showsColour (first.image, red); }));
    EXPECT_EQ (webRequestsTo ("media/face.png"), 1);
    EXPECT_TRUE (localFileForUrl (juce::URL (pictureUrl ("media/face.png"))).existsAsFile());

    UserImageBox second;
    ASSERT_EQ (requestsTo ("registration/get_user_info/", 2), 2);
    ASSERT_TRUE (pumpUntil ([&] { return showsColour (second.image, red); }));
    qvtest::pump (200);
    EXPECT_EQ (webRequestsTo ("media/face.png"), 1);

    second.setSize (60, 60);
    const auto painted = qvtest::paintToImage (second);
    EXPECT_TRUE (showsColour (painted, red));
    qvtest::writeSnapshot (painted, "user-image-box");
}

// Another user's record is asked for by id; the same id again asks nothing. A user without a
// picture shows grey; nobody (-1) shows the user icon.
TEST_F (ImageBoxes, AnotherUserIsAskedForOnceAndNobodyShowsTheIcon)
{
    serveUserRecord ("{\"id\": 57}");
    UserImageBox box;
    ASSERT_EQ (requestsTo ("registration/get_user_info/"), 1);

    box.setUserId (57);
    box.setUserId (57);
    ASSERT_EQ (requestsTo ("registration/get_user_info/", 2), 2);
    qvtest::pump (200);
    EXPECT_EQ (server.countRequestsTo ("registration/get_user_info/"), 2);
    EXPECT_EQ (requestsAt ("registration/get_user_info/").back().field ("user_id"), "57");

    box.setSize (60, 60);
    const auto grey = qvtest::paintToImage (box);
    EXPECT_TRUE (qvtest::pixelNear (grey, 30, 30, UserImageBox::emptyGrey));

    box.setUserId (-1);
    const auto nobody = qvtest::paintToImage (box);
    EXPECT_FALSE (qvtest::samePixels (grey, nobody)); // the icon
    EXPECT_TRUE (qvtest::pixelNear (nobody, 3, 3, UserImageBox::emptyGrey));
    qvtest::writeSnapshot (nobody, "user-image-box-nobody");

    // A click on a box that shows somebody else opens nothing.
    box.setUserId (57);
    box.mouseDown (qvtest::mouseAt (box, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_EQ (box.chooser, nullptr);
}

// A box that has moved on to another user does not show the earlier user's picture when its
// download arrives late; the earlier record, still cached, is not taken for the new user's.
TEST_F (ImageBoxes, ALateDownloadOfAnEarlierUsersPictureIsNotShown)
{
    auto slow = qvtest::pictureReply (qvtest::pngBytes (qvtest::stripedImage (40, 40, { { 0, red } })));
    slow.stall = true;
    server.setRoute ("/web/media/first.png", slow, "GET");
    server.setPickedReply ("registration/get_user_info/", "user_id", "12",
                           LocalHttpServer::Reply::text ("{\"id\": 12, \"profile_image\": \"" + pictureUrl ("media/first.png") + "\"}"));
    server.setPickedReply ("registration/get_user_info/", "user_id", "57", LocalHttpServer::Reply::text ("{\"id\": 57}"));

    UserImageBox box;
    ASSERT_TRUE (pumpUntil ([&] { return webRequestsTo ("media/first.png") == 1; }));
    box.setUserId (57);
    ASSERT_EQ (requestsTo ("registration/get_user_info/", 2), 2);
    server.releaseStalls();
    ASSERT_TRUE (pumpUntil ([&] { return localFileForUrl (juce::URL (pictureUrl ("media/first.png"))).existsAsFile(); }));
    qvtest::pump (300);
    EXPECT_TRUE (qvtest::coloursNear (box.image.getPixelAt (20, 20), juce::Colour (UserImageBox::emptyGrey), 0));
}

// A chosen 300 x 200 picture becomes its centred 200 x 200 square (x 50 to 249, all green here),
// scaled to 80 x 80, kept as the profile picture and uploaded once.
TEST_F (ImageBoxes, AChosenPictureIsCroppedScaledKeptAndUploaded)
{
    server.setRoute ("registration/upload_profile_image/", LocalHttpServer::Reply::text ("{}"));
    const auto source = qvtest::writeBytes (temp.folder.getChildFile ("stripes.png"),
                                            qvtest::pngBytes (qvtest::stripedImage (300, 200, { { 0, red }, { 50, green }, { 250, blue } })));
    UserImageBox box;
    box.loadAndUploadImage (source);

    const auto kept = juce::ImageFileFormat::loadFrom (profileImage());
    ASSERT_TRUE (kept.isValid());
    EXPECT_EQ (kept.getWidth(), 80);
    EXPECT_EQ (kept.getHeight(), 80);
    int offGreen = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            offGreen += qvtest::coloursNear (kept.getPixelAt (x, y), green, 24) ? 0 : 1;
    EXPECT_EQ (offGreen, 0);
    EXPECT_EQ (box.image.getWidth(), 80);

    const auto uploads = requestsAt ("registration/upload_profile_image/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("user_email"), "maker@example.com");
    juce::MemoryBlock keptBytes;
    profileImage().loadFileAsData (keptBytes);
    bool sentFile = false;
    for (const auto& part : uploads[0].parts)
        sentFile = sentFile || (part.name == "profile_image" && part.bytes == keptBytes);
    EXPECT_TRUE (sentFile);
    EXPECT_TRUE (shown.contains ("Profile Updated"));
}

// A whole JPEG is read through libjpeg's error-safe reader as the framework reads it, cropped,
// kept and uploaded like a PNG.
TEST_F (ImageBoxes, AWholeJpegIsKeptAndUploaded)
{
    server.setRoute ("registration/upload_profile_image/", LocalHttpServer::Reply::text ("{}"));
    const auto source = qvtest::writeBytes (temp.folder.getChildFile ("photo.JPG"),
                                            jpegBytes (qvtest::stripedImage (120, 90, { { 0, red }, { 16, green }, { 104, blue } })));
    const auto read = loadPictureFile (source);
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (qvtest::samePixels (read, juce::ImageFileFormat::loadFrom (source)));

    UserImageBox box;
    box.loadAndUploadImage (source);
    const auto kept = loadPictureFile (profileImage());
    ASSERT_TRUE (kept.isValid());
    EXPECT_EQ (kept.getWidth(), 80);
    EXPECT_TRUE (showsColour (kept, green));
    EXPECT_EQ (requestsTo ("registration/upload_profile_image/"), 1);
    EXPECT_TRUE (shown.contains ("Profile Updated"));
}

// A file that is no usable picture (it does not decode, or its extension names no picture
// format) leaves the kept picture's bytes as they were and sends nothing.
TEST_F (ImageBoxes, AFileThatIsNoPictureChangesNothing)
{
    const juce::MemoryBlock old ("kept picture", 12);
    qvtest::writeBytes (profileImage(), old);
    const auto pngData = qvtest::pngBytes (qvtest::stripedImage (30, 30, { { 0, green } }));

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "broken.png", juce::MemoryBlock ("no picture at all", 17) },
        { "damaged.png", damagedPng() },
        { "cut.png", cutPng() },
        { "picture.txt", pngData },
        { "empty.jpg", juce::MemoryBlock() },
        { "empty.png", juce::MemoryBlock() },
        { "cut.jpg", cutJpeg() },
        { "cut.jpeg", jpegHeaderOnly() },
        { "words.jpeg", juce::MemoryBlock ("a few words, no picture", 23) },
        { "jpeg.png", jpegBytes (qvtest::stripedImage (30, 30, { { 0, green } })) },
    };

    UserImageBox box;
    const auto before = box.image.createCopy();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        box.loadAndUploadImage (qvtest::writeBytes (temp.folder.getChildFile (c.name), c.bytes));
        juce::MemoryBlock now;
        profileImage().loadFileAsData (now);
        EXPECT_EQ (now, old);
        EXPECT_TRUE (qvtest::samePixels (box.image, before));
    }
    box.loadAndUploadImage (juce::File());
    qvtest::pump (200);
    EXPECT_EQ (server.countRequestsTo ("registration/upload_profile_image/"), 0);
}

//==============================================================================
// Downloaded files are taken by their extension, ignoring case: ".PNG" loads, ".gif" does not
// (even though the bytes would decode).
TEST_F (ImageBoxes, ADownloadedPictureIsTakenByItsExtensionIgnoringCase)
{
    const struct
    {
        const char* path;
        bool loads;
    } cases[] = { { "media/capitals.PNG", true }, { "media/moving.gif", false }, { "media/plain.png", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        servePicture (c.path, qvtest::stripedImage (20, 10, { { 0, blue } }));
        ImageBox box;
        box.setSize (40, 20);
        box.setImageFromUrl (pictureUrl (c.path));
        ASSERT_TRUE (pumpUntil ([&] { return localFileForUrl (juce::URL (pictureUrl (c.path))).existsAsFile() && ! box.isWaiting(); }));
        qvtest::pump (100);
        EXPECT_EQ (box.image.isValid(), c.loads);
        EXPECT_EQ (box.scaledImage.isValid(), c.loads);
        if (c.loads)
        {
            EXPECT_TRUE (showsColour (box.image, blue));
            EXPECT_EQ (box.client.replies.size(), 0); // the picture's reply is taken
        }
    }
}

// Picture files are read without trusting their bytes: a damaged or cut PNG reads as nothing
// (the framework's own PNG reader ends the process on them), in a box too; a sound one reads as
// the framework reads it, transparency included.
TEST_F (ImageBoxes, DamagedPicturesReadAsNothing)
{
    juce::Image translucent (juce::Image::ARGB, 16, 8, true);
    juce::Graphics (translucent).fillAll (juce::Colour (0x80ff8000));
    const auto sound = qvtest::writeBytes (temp.folder.getChildFile ("sound.png"), qvtest::pngBytes (translucent));
    const auto read = loadPictureFile (sound);
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (qvtest::samePixels (read, juce::ImageFileFormat::loadFrom (sound)));
    EXPECT_EQ (read.getPixelAt (3, 3).getAlpha(), 0x80);

    // A warning about a JPEG's form, not its pixels, refuses nothing.
    for (const auto& [name, bytes] : { std::pair { "stray.jpg", jpegWithStrayBytes() }, std::pair { "jfif2.jpg", jpegOfJfif2() } })
    {
        SCOPED_TRACE (name);
        const auto file = qvtest::writeBytes (temp.folder.getChildFile (name), bytes);
        const auto whole = loadPictureFile (file);
        ASSERT_TRUE (whole.isValid());
        EXPECT_TRUE (qvtest::samePixels (whole, juce::ImageFileFormat::loadFrom (file)));
    }

    for (const auto& [name, bytes] : { std::pair { "damaged.png", damagedPng() }, std::pair { "cut.png", cutPng() },
                                       std::pair { "fake.png", fakePng() }, std::pair { "cut.jpg", cutJpeg() },
                                       std::pair { "header.jpg", jpegHeaderOnly() } })
    {
        SCOPED_TRACE (name);
        const auto file = qvtest::writeBytes (temp.folder.getChildFile (name), bytes);
        EXPECT_FALSE (loadPictureFile (file).isValid());

        ImageBox box;
        box.setSize (40, 20);
        box.setImageFromUrl (file.getFullPathName());
        EXPECT_FALSE (box.image.isValid());
    }

    server.setRoute ("/web/media/damaged.png", qvtest::pictureReply (damagedPng()), "GET");
    ImageBox box;
    box.setImageFromUrl (pictureUrl ("media/damaged.png"));
    ASSERT_TRUE (pumpUntil ([&] { return webRequestsTo ("media/damaged.png") == 1 && ! box.isWaiting(); }));
    qvtest::pump (100);
    EXPECT_FALSE (box.image.isValid());
}

// A picture already in the download cache is read from there; nothing is fetched.
TEST_F (ImageBoxes, ACachedPictureIsReadWithoutADownload)
{
    const auto address = pictureUrl ("media/cached.png");
    qvtest::writeBytes (localFileForUrl (juce::URL (address)), qvtest::pngBytes (qvtest::stripedImage (20, 20, { { 0, red } })));

    ImageBox box;
    box.setImageFromUrl (address);
    EXPECT_TRUE (showsColour (box.image, red));
    qvtest::pump (200);
    EXPECT_EQ (webRequestsTo ("media/cached.png"), 0);
}

// While its client works (here a request in flight, the download queued behind it) the box
// shows dots over its background; the request is not stopped for the download. A failed
// download (404) loads nothing and the dots go.
TEST_F (ImageBoxes, WaitsWithDotsAndAFailedDownloadLoadsNothing)
{
    servePicture ("media/slow.png", qvtest::stripedImage (20, 20, { { 0, green } }));
    auto record = LocalHttpServer::Reply::text ("{\"id\": 5}");
    record.stall = true;
    server.setRoute ("registration/get_user_info/", record);

    ImageBox box;
    box.setSize (120, 60);
    const auto background = qvtest::paintToImage (box);
    box.client.getUserInfoById (5);
    ASSERT_EQ (requestsTo ("registration/get_user_info/"), 1);
    box.setImageFromUrl (pictureUrl ("media/slow.png"));
    EXPECT_TRUE (box.isWaiting());

    const auto waiting = qvtest::paintToImage (box);
    EXPECT_FALSE (qvtest::samePixels (background, waiting));
    qvtest::writeSnapshot (waiting, "image-box-waiting");

    server.releaseStalls();
    ASSERT_TRUE (pumpUntil ([&] { return showsColour (box.image, green); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isWaiting(); }));
    EXPECT_TRUE (box.client.getCachedReply (API_Adaptor::endpoint ("registration/get_user_info/")).response.hasProperty ("id"));

    server.setRoute ("/web/media/missing.png", LocalHttpServer::Reply::text ("gone", 404, "text/html"), "GET");
    box.setImageFromUrl (pictureUrl ("media/missing.png"));
    EXPECT_FALSE (box.image.isValid());
    ASSERT_TRUE (pumpUntil ([&] { return webRequestsTo ("media/missing.png") == 1 && ! box.isWaiting(); }));
    qvtest::pump (100);
    EXPECT_FALSE (box.image.isValid());
    EXPECT_FALSE (localFileForUrl (juce::URL (pictureUrl ("media/missing.png"))).exists());
    EXPECT_TRUE (qvtest::samePixels (background, qvtest::paintToImage (box)));
}

// Placement 1 tiles the picture scaled to the box's height: a box twice as wide as the scaled
// picture shows it twice side by side. The same text again reads nothing; empty text clears.
TEST_F (ImageBoxes, PlacementOneTilesThePictureAndTheSameTextDoesNothing)
{
    const auto file = qvtest::writeBytes (temp.folder.getChildFile ("halves.png"),
                                          qvtest::pngBytes (qvtest::stripedImage (40, 20, { { 0, red }, { 20, blue } })));
    ImageBox box;
    box.setSize (160, 40);
    box.setImageFromUrl (file.getFullPathName());
    ASSERT_TRUE (box.scaledImage.isValid());
    EXPECT_EQ (box.scaledImage.getWidth(), 80);
    EXPECT_EQ (box.scaledImage.getHeight(), 40);

    const auto painted = qvtest::paintToImage (box);
    qvtest::writeSnapshot (painted, "image-box-tiled");
    const int y = 30; // below the corner highlight's top band
    const std::pair<int, juce::Colour> expected[] = { { 25, red }, { 60, blue }, { 105, red }, { 140, blue } };
    for (const auto& [x, colour] : expected)
        EXPECT_TRUE (qvtest::coloursNear (painted.getPixelAt (x, y), colour, 12)) << x;

    file.deleteFile();
    box.setImageFromUrl (file.getFullPathName());
    EXPECT_TRUE (box.image.isValid());
    box.setImageFromUrl ({});
    EXPECT_FALSE (box.image.isValid());
    EXPECT_FALSE (box.scaledImage.isValid());
}

} // namespace ImageBoxTestCases
