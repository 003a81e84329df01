#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

// Picture boxes that take their pictures from the web service's download cache: a web picture
// whose local file (localFileForUrl) exists is read from it and never fetched again; a missing
// one is downloaded into exactly that place by the box's own client and read when the client
// reports it. Message thread only; downloads run on the client's download threads.

// A user's profile picture. It asks the web service for the user's record and shows the
// "profile_image" it names; the signed-in user may click the own picture to choose a new one,
// which is cropped to its centred square, scaled to 80 x 80, kept as settingsFolder /
// "Profile Image.jpeg" and uploaded.
class UserImageBox : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ValueTree::Listener
{
public:
    UserImageBox();
    ~UserImageBox() override;

    // Shows another user (-1: nobody): grey until the record's picture arrives. The same id
    // again does nothing.
    void setUserId (int newUserId);
    int getUserId() const noexcept { return userId; }

    // Shows the kept profile picture, when there is one.
    void loadCachedImage();

    // The chosen picture: a file that is no picture of a known format, or does not decode,
    // changes nothing and sends nothing. Otherwise the cropped and scaled picture replaces the
    // kept one whole (a failed write keeps the old file and uploads nothing), is shown from the
    // next repaint on and is uploaded (blocks for up to 10 s; the upload reports its outcome).
    void loadAndUploadImage (const juce::File& file);

    // The own picture opens a file chooser (asynchronous); another user's does nothing.
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor client;
    juce::Image image { juce::Image::RGB, 200, 200, true };
    juce::File cacheFile;
    std::unique_ptr<juce::FileChooser> chooser;

    static constexpr juce::uint32 emptyGrey = 0xff555555;
    static constexpr int profileImageSize = 80;

private:
    int userId = -1;
    // The local file of the picture the shown user's record names; downloads of other files
    // (an earlier user's picture arriving late) are not shown.
    juce::File awaitedPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};

// A picture given as a web address or an absolute file path, drawn tiled (placement 1) or
// covering the box (placement 0). Takes no mouse clicks.
class ImageBox : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    // A web address (cached or downloaded), an absolute file path, or empty (no picture). The
    // same text again does nothing; other text leaves the picture as it is.
    void setImageFromUrl (const juce::String& address);

    // Whether the box waits for its client (a request or a download under way): it shows dots.
    bool isWaiting() const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor client;
    juce::Image image { juce::Image::ARGB, 400, 80, true };
    juce::Image scaledImage;
    juce::String url;
    bool drawFrame = false;
    int placement = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};

// Whether a finished download's file has one of the picture extensions (ignoring case).
bool isPictureFile (const juce::File& file);

// A picture file of any format the framework reads (null when it reads none, or the file is
// larger than 32 MB). PNGs and JPEGs are decoded by their libraries' error-safe readers instead:
// the framework's PNG reader, built with the system's libpng, crashes the process on a damaged
// file, and its JPEG reader takes a file cut short, grey where the data ends. Any thread.
juce::Image loadPictureFile (const juce::File& file);
// A PNG in memory, or null when it is damaged or larger than 16 M pixels. Any thread.
juce::Image decodePngSafely (const juce::MemoryBlock& data);
// A JPEG in memory, or null when libjpeg reports an error or damaged data (a file cut short
// included) or it is larger than maxPixels. Any thread.
juce::Image decodeJpegSafely (const juce::MemoryBlock& data, juce::uint64 maxPixels = (juce::uint64) 16 << 20);
