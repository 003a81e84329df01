#pragma once

#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/StyleSheet.h"

#include <gtest/gtest.h>

// Fixtures for tests that paint the program's views into images (no display).
namespace qvtest
{
    // A StyleSheet owned by the test (the program leaves its looks to JUCE's shutdown list).
    // With `makeDefault` it is the default look and feel while alive, so fonts resolve to its
    // faces. Also puts the stand-in display back to its default.
    struct OwnedLook
    {
        explicit OwnedLook (bool makeDefault = false)
            : look (new StyleSheet())
        {
            DisplayArea::setStandInUserArea (DisplayArea::defaultStandInUserArea);
            if (makeDefault)
                juce::LookAndFeel::setDefaultLookAndFeel (look);
        }

        ~OwnedLook()
        {
            if (&juce::LookAndFeel::getDefaultLookAndFeel() == look)
                juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            delete look;
            DisplayArea::setStandInUserArea (DisplayArea::defaultStandInUserArea);
        }

        StyleSheet* look;
    };

    // The component and its children painted into a transparent image of its size (its own
    // alpha ignored, as a window would show it before any fade).
    inline juce::Image paintToImage (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    // Pixel (x, y) as premultiplied ARGB, within `tolerance` per channel of `expected`.
    inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::uint32 expected, int tolerance = 2)
    {
        const auto actual = image.getPixelAt (x, y).getPixelARGB();
        const auto channel = [expected] (int shift) { return (int) ((expected >> shift) & 0xff); };
        const auto off = [&] (int a, int b) { return std::abs (a - b) > tolerance; };
        if (off (actual.getAlpha(), channel (24)) || off (actual.getRed(), channel (16))
            || off (actual.getGreen(), channel (8)) || off (actual.getBlue(), channel (0)))
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                                 << juce::String::toHexString ((int) actual.getNativeARGB()) << ", expected 0x"
                                                 << juce::String::toHexString ((int) expected);
        return ::testing::AssertionSuccess();
    }

    // Whether any pixel of the image has a non-zero alpha.
    inline bool anyPixelPainted (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    }

    // Whether two images have the same size and the same pixels.
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Writes the image as `name`.png into the folder that QV_TOOLKIT_PNG_DIR names, if any.
    inline void writeSnapshot (const juce::Image& image, const juce::String& name)
    {
        auto* dir = std::getenv ("QV_TOOLKIT_PNG_DIR");
        if (dir == nullptr)
            return;
        const auto file = juce::File (dir).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream os (file);
        juce::PNGImageFormat().writeImageToStream (image, os);
    }
} // namespace qvtest
