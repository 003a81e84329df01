// The JPEG half of the error-safe picture reader (ImageBoxes.h). Built outside the batches:
// libjpeg's headers define macros such as LOCAL, GLOBAL, TRUE and FALSE.
#include "ui/browser/ImageBoxes.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h> // the message codes

namespace
{
    // The framework's JPEG reader lets libjpeg carry on after a fatal error and fills a file that
    // ends early with grey. Here an error, or a warning that pixels are lost, ends the read by a
    // jump back to the step that set it, and nothing is taken. The steps keep no object with a
    // destructor alive across the jump.
    struct JpegFailure
    {
        jpeg_error_mgr manager; // first: libjpeg hands its address back as the error manager
        std::jmp_buf jump;
    };

    [[noreturn]] void jpegGiveUp (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegFailure*> (info->err)->jump, 1);
    }

    // Level -1 is a warning, other levels are traces. Only the warnings that pixel data is lost
    // or made up refuse the picture; stray bytes between segments, an unknown JFIF version, an
    // odd colour transform or ICC marker are common in whole files that the framework shows.
    void jpegMessage (j_common_ptr info, int level)
    {
        if (level >= 0)
            return;

        switch (info->err->msg_code)
        {
            case JWRN_JPEG_EOF:       // cut short: the rest would be filled in
            case JWRN_HIT_MARKER:     // a data segment ends early
            case JWRN_MUST_RESYNC:    // restart markers lost, rows skipped
            case JWRN_NOT_SEQUENTIAL: // scan parameters a sequential decoder cannot follow
            case JWRN_HUFF_BAD_CODE:  // corrupt entropy-coded data
            case JWRN_ARITH_BAD_CODE:
            case JWRN_BOGUS_PROGRESSION: // progressive scans that do not add up
                jpegGiveUp (info);
            default:
                break;
        }
    }

    void jpegNoOutput (j_common_ptr) {}

    // Reads the header and starts the decompression to RGB; false when the data is refused or
    // the picture is empty or larger than maxPixels.
    bool startJpeg (jpeg_decompress_struct& info, JpegFailure& failure, const juce::MemoryBlock& data, juce::uint64 maxPixels)
    {
        if (setjmp (failure.jump) != 0)
            return false;

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize());

        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
            return false;
        if (info.image_width == 0 || info.image_height == 0 || (juce::uint64) info.image_width * info.image_height > maxPixels)
            return false;

        info.out_color_space = JCS_RGB;
        return jpeg_start_decompress (&info) && info.output_components == 3;
    }

    // Decodes every row into the picture and reads to the end of the data.
    bool readJpegRows (jpeg_decompress_struct& info, JpegFailure& failure, juce::Image::BitmapData& bits)
    {
        if (setjmp (failure.jump) != 0)
            return false;

        // From libjpeg's own pool, so a jump leaks nothing.
        auto row = (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE, info.output_width * 3, 1);

        while (info.output_scanline < info.output_height)
        {
            const auto y = (int) info.output_scanline;
            if (jpeg_read_scanlines (&info, row, 1) != 1)
                return false;

            const auto* p = row[0];
            for (int x = 0; x < (int) info.output_width; ++x, p += 3)
                bits.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2]));
        }

        return jpeg_finish_decompress (&info);
    }
} // namespace

juce::Image decodeJpegSafely (const juce::MemoryBlock& data, juce::uint64 maxPixels)
{
    if (data.isEmpty())
        return {};

    jpeg_decompress_struct info {};
    JpegFailure failure {};
    info.err = jpeg_std_error (&failure.manager);
    failure.manager.error_exit = jpegGiveUp;
    failure.manager.emit_message = jpegMessage;
    failure.manager.output_message = jpegNoOutput;

    juce::Image image;
    if (startJpeg (info, failure, data, maxPixels))
    {
        juce::Image decoded (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
        decoded.getProperties()->set ("originalImageHadAlpha", false); // as the framework's reader marks it
        bool complete = false;
        {
            juce::Image::BitmapData bits (decoded, juce::Image::BitmapData::writeOnly);
            complete = readJpegRows (info, failure, bits);
        }
        if (complete)
            image = decoded;
    }

    jpeg_destroy_decompress (&info);
    return image;
}
