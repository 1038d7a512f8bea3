// TBgrConverter against videoconvert itself: whole pictures of the DV decoder's formats and caps
// (4:2:0 625/50, 4:1:1 525/60 and 625/50, interlaced, chroma sited as the decoder says),
// converted by the element with 1 to 4 threads and by the plain C++ conversion, compared byte
// for byte. Noise over the whole range and pictures of the extreme values show the clamping and
// the rounding of each step; pictures decoded from generated clips show the decoder's own.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/bgrconverter.h"
#include "avi/dvframeindex.h"
#include "dvclip.h"
#include "media/dvpicturedecoder.h"
#include "media/filters/gstbgrconvert.h"
#include "media/filters/plugin.h"
#include "media/gstsetup.h"

using namespace kalvio;

namespace {

// The caps avdec_dvvideo gives its pictures.
std::string decoderCaps(const char* format, int height)
{
    // The height alone picks the system: 576 rows give 16/15 pixels at 25/1, any other height 8/9
    // at 30000/1001. The format is independent of it, so "Y41B" with 576 describes 625/50 in
    // 4:1:1.
    const bool pal = height == 576;
    return std::string("video/x-raw,format=") + format + ",width=720,height=" + std::to_string(height)
           + ",interlace-mode=interleaved,field-order=bottom-field-first,pixel-aspect-ratio=" + (pal ? "16/15" : "8/9")
           + ",chroma-site=dv,framerate=" + (pal ? "25/1" : "30000/1001");
}

// A picture in its caps' layout, as one buffer.
struct TTestPicture {
    // Offsets and strides into `bytes` are read from here, so the two must be changed together:
    // `bytes` holds GST_VIDEO_INFO_SIZE of this very layout.
    GstVideoInfo info;
    std::vector<uint8_t> bytes;

    // The view borrows pointers into `bytes`: the picture must outlive it and not be resized
    // meanwhile. Every format but I420 is labelled 4:1:1, so this is meant for I420 and Y41B
    // pictures.
    TYuvPicture View() const
    {
        TYuvPicture p;
        p.layout =
            GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_I420 ? TYuvPicture::Chroma420 : TYuvPicture::Chroma411;
        p.width = GST_VIDEO_INFO_WIDTH(&info);
        p.height = GST_VIDEO_INFO_HEIGHT(&info);
        for (int i = 0; i < 3; ++i) {
            p.planes[i] = bytes.data() + GST_VIDEO_INFO_PLANE_OFFSET(&info, i);
            p.strides[i] = GST_VIDEO_INFO_PLANE_STRIDE(&info, i);
        }
        return p;
    }
};

// Every sample of plane p at (x, y) from `value`.
TTestPicture makePicture(const std::string& caps, const std::function<uint8_t(int p, int x, int y)>& value)
{
    TTestPicture picture;
    GstCaps* c = gst_caps_from_string(caps.c_str());
    EXPECT_TRUE(c && gst_video_info_from_caps(&picture.info, c));
    if (c) gst_caps_unref(c);
    // Zero filled, so that a byte no sample reaches has a fixed value and both conversions read
    // the same input.
    picture.bytes.assign(GST_VIDEO_INFO_SIZE(&picture.info), 0);
    // `value` is called plane by plane, row by row, left to right. A random generator behind it
    // depends on that order to give the same picture in each run.
    for (int p = 0; p < 3; ++p) {
        // Sizes are those of the component, not of the picture: in 720x576, chroma is 360x288 for
        // I420 and 180x576 for Y41B.
        const int w = GST_VIDEO_INFO_COMP_WIDTH(&picture.info, p), h = GST_VIDEO_INFO_COMP_HEIGHT(&picture.info, p);
        uint8_t* plane = picture.bytes.data() + GST_VIDEO_INFO_PLANE_OFFSET(&picture.info, p);
        const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&picture.info, p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plane[size_t(y) * size_t(stride) + size_t(x)] = value(p, x, y);
    }
    return picture;
}

// The picture through `element` (videoconvert or kalviobgrconvert) with `threads` threads: rows
// of width·3 bytes.
std::vector<uint8_t> throughElement(const TTestPicture& picture, int threads, const char* element = "videoconvert")
{
    // Stays empty on each failure path, which is how the callers tell a missing reference from a
    // picture that differs.
    std::vector<uint8_t> out;
    GError* error = nullptr;
    // The caps after the converter force BGR output. With sync=false the sink hands the picture
    // over without waiting for the clock.
    const std::string description = std::string("appsrc name=src format=time ! ") + element
                                    + " name=convert ! video/x-raw,format=BGR ! appsink name=sink sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "pipeline");
        if (error) g_error_free(error);
        return out;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // The value travels through a variable argument list, so the cast must give exactly the type
    // of the property.
    g_object_set(convert, "n-threads", guint(threads), nullptr);
    // The source has no caps of its own: they are set before the buffer is pushed, so that the
    // converter can negotiate its input format from them.
    GstCaps* caps = gst_video_info_to_caps(&picture.info);
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The buffer gets its own copy of the bytes, so the pipeline's threads never refer to
    // `picture`. Pushing it passes the ownership to appsrc, hence no unref here.
    GstBuffer* buffer = gst_buffer_new_memdup(picture.bytes.data(), picture.bytes.size());
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    // The wait is bounded at ten seconds: a pipeline that fails or stalls becomes a test failure
    // instead of a hang.
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            const int w = GST_VIDEO_FRAME_WIDTH(&frame), h = GST_VIDEO_FRAME_HEIGHT(&frame);
            const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            for (int y = 0; y < h; ++y) {
                // The element may pad its rows. Only width·3 bytes of each are kept, so that the
                // result compares directly with the packed rows of throughConverter.
                const uint8_t* row = data + size_t(y) * size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
                out.insert(out.end(), row, row + size_t(w) * 3);
            }
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
    } else {
        ADD_FAILURE() << "videoconvert gave no picture";
    }
    // GStreamer wants an element back in the NULL state before its last reference goes. The three
    // elements fetched by name each carry a reference of their own, released besides the
    // pipeline's.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    for (GstElement* e : {src, convert, sink}) gst_object_unref(e);
    gst_object_unref(pipeline);
    return out;
}

// The picture through the plain C++ conversion, in the same packed rows as throughElement gives,
// so that the two vectors can be compared byte for byte.
std::vector<uint8_t> throughConverter(const TTestPicture& picture, int threads)
{
    const TYuvPicture view = picture.View();
    EXPECT_TRUE(TBgrConverter::Supports(view.layout, view.width, view.height));
    std::vector<uint8_t> out(size_t(view.width) * 3 * size_t(view.height));
    // The shares are worked out from this machine's processor count, as videoconvert limits its
    // threads by it too. The pieces below overrun the end: for 576 rows the last one starts at 555
    // and asks for rows up to 592, so this relies on ConvertRows stopping at the picture's height.
    const int shares = ConverterShares(threads, int(g_get_num_processors()), view.height);
    // In pieces that do not follow the shares: the rows do not depend on their neighbours' order.
    for (int row = 0; row < view.height; row += 37)
        TBgrConverter::ConvertRows(view, shares, out.data(), view.width * 3, row, row + 37);
    return out;
}

// Empty when equal, else where they first differ and how many bytes do.
std::string difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int width)
{
    // Compared first, because the loop below indexes both vectors by the length of `expected`.
    if (expected.size() != actual.size())
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
    // `first` starts past the last index, so the first mismatch always lowers it.
    size_t first = expected.size(), count = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) {
            first = std::min(first, i);
            ++count;
        }
    if (!count) return {};
    const size_t rowBytes = size_t(width) * 3;
    // With 720 pixels a row is 2160 bytes: byte 4325 is row 2, column 1, channel 2. Channels count
    // in memory order, 0 for blue, 1 for green, 2 for red.
    return std::to_string(count) + " bytes differ, first at row " + std::to_string(first / rowBytes) + ", column "
           + std::to_string(first % rowBytes / 3) + ", channel " + std::to_string(first % 3) + ": "
           + std::to_string(expected[first]) + " expected, " + std::to_string(actual[first]);
}

// Compares both conversions for each thread count, every time with a fresh reference: the number
// of shares goes into the conversion, so the bytes are not assumed to be equal from one count to
// another. A fatal failure leaves only this function, hence the EXPECT_NO_FATAL_FAILURE around the
// calls.
void expectSameAsVideoconvert(const TTestPicture& picture, const std::string& what)
{
    for (int threads = 1; threads <= 4; ++threads) {
        const std::vector<uint8_t> expected = throughElement(picture, threads);
        ASSERT_FALSE(expected.empty()) << what;
        EXPECT_EQ(difference(expected, throughConverter(picture, threads), GST_VIDEO_INFO_WIDTH(&picture.info)), "")
            << what << ", " << threads << " threads";
    }
}

// For the tests that use GStreamer, which must be initialised before caps are parsed or elements
// made. When SetUp fails fatally, the test body is not run.
class BgrConverterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureMediaFramework()); }
};

} // namespace

TEST(ConverterShares, OnePerThreadAsLongAsEachHasTwoHundredRows)
{
    // The minimum is rounded in favour of more shares: 576 rows with 4 threads would be 144 each,
    // so they become 3 shares of 192, not 2 of 288. Processors limit the threads (4 on 2 gives 2),
    // and 0 threads stands for all processors (4, then cut to 3). 100 rows still make one share.
    struct Case {
        int threads, processors, height, shares;
    } cases[] = {
        {1, 15, 576, 1}, {2, 15, 576, 2}, {3, 15, 576, 3}, {4, 15, 576, 3},  {4, 15, 480, 3}, {2, 15, 480, 2},
        {4, 2, 576, 2},  {0, 4, 576, 3},  {4, 15, 100, 1}, {8, 15, 2000, 8}, {4, 1, 576, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConverterShares(c.threads, c.processors, c.height), c.shares)
            << c.threads << " threads, " << c.processors << " processors, " << c.height << " rows";
}

TEST_F(BgrConverterTest, GivesVideoconvertsBytesForGeneratedPictures)
{
    struct Format {
        const char* format;
        int height;
    } formats[] = {{"I420", 576}, {"Y41B", 480}, {"Y41B", 576}};
    // Values that sit on the clamps and on the rounding steps of each conversion stage.
    const uint8_t extremes[] = {0, 1, 15, 16, 17, 127, 128, 129, 234, 235, 236, 239, 240, 241, 254, 255};
    for (const Format& f : formats) {
        const std::string caps = decoderCaps(f.format, f.height);
        // A fixed seed, so that a failure can be reproduced. The extremes picture goes on drawing
        // from the same generator after the noise picture.
        std::mt19937 noise(20240708);
        EXPECT_NO_FATAL_FAILURE(expectSameAsVideoconvert(
            makePicture(caps, [&](int, int, int) { return uint8_t(noise() & 0xff); }), caps + ", noise"));
        EXPECT_NO_FATAL_FAILURE(expectSameAsVideoconvert(
            makePicture(caps, [&](int, int, int) { return extremes[noise() % std::size(extremes)]; }),
            caps + ", extremes"));
        // Every luma value beside every pair of chroma values, in smooth ramps.
        EXPECT_NO_FATAL_FAILURE(expectSameAsVideoconvert(makePicture(caps,
                                                                     [](int p, int x, int y) {
                                                                         // The sum wraps at 256: x 200 and y 100 give 300,
                                                                         // stored as 44. The ramps thus also hold a sharp
                                                                         // edge from 255 to 0.
                                                                         if (p == 0) return uint8_t(x + y);
                                                                         if (p == 1) return uint8_t(y);
                                                                         // V climbs by 3 per chroma column, and 64 rows
                                                                         // further down everything is one higher: x 100 and y
                                                                         // 130 give 302, stored as 46. U changes with the row
                                                                         // only, so the two chroma values vary independently.
                                                                         return uint8_t(x * 3 + y / 64);
                                                                     }),
                                                         caps + ", ramps"));
    }
}

// Frames of generated clips decoded by the DV decoder, in the caps it gives them.
TEST_F(BgrConverterTest, GivesVideoconvertsBytesForDecodedFrames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Clip {
        bool pal, noise;
    } clips[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Clip& c : clips) {
        fixtures::ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.noise = c.noise;
        clipSpec.frames = 3;
        const QString path = dir.filePath(QStringLiteral("clip-%1-%2.avi").arg(c.pal).arg(c.noise));
        QString error;
        ASSERT_TRUE(fixtures::WriteDVClip(path, clipSpec, &error)) << error.toStdString();
        TDVFrameIndex index;
        // Build asks for a cancel flag; nothing sets it here, so the index covers the whole clip.
        std::atomic<bool> cancel{false};
        ASSERT_TRUE(index.Build(path, cancel));
        TDVPictureDecoder decoder;
        // The flag is the opposite of `pal`: true for the 525/60 clips.
        ASSERT_TRUE(decoder.Open(!c.pal));
        for (int64_t n = 0; n < index.Count(); ++n) {
            TTestPicture picture;
            // Decode gets the compressed frame through the first callback and shows the picture to
            // the second. The planes are copied inside that callback, so nothing of the decoder's
            // frame is used after it returns.
            const auto result = decoder.Decode(
                index.Size(n), [&](uint8_t* bytes) { return index.Read(n, bytes); }, n,
                [&](const GstVideoFrame& frame) {
                    // The planes copied row by row into one buffer of the caps' own layout (the
                    // decoder's strides may be wider).
                    picture.info = frame.info;
                    // The copied info still has the decoder's strides and offsets. Aligning it to
                    // no padding recomputes them, and this must come before `bytes` is sized and
                    // filled, since both steps read the new layout.
                    GstVideoAlignment none;
                    gst_video_alignment_reset(&none);
                    ASSERT_TRUE(gst_video_info_align(&picture.info, &none));
                    picture.bytes.assign(GST_VIDEO_INFO_SIZE(&picture.info), 0);
                    for (int p = 0; p < 3; ++p) {
                        const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
                        // The width in samples serves as a byte count, because these planar
                        // formats hold one byte per sample.
                        const size_t width = size_t(GST_VIDEO_FRAME_COMP_WIDTH(&frame, p));
                        for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p); ++y)
                            std::memcpy(picture.bytes.data() + GST_VIDEO_INFO_PLANE_OFFSET(&picture.info, p)
                                            + size_t(y) * size_t(GST_VIDEO_INFO_PLANE_STRIDE(&picture.info, p)),
                                        src + size_t(y) * size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p)), width);
                    }
                });
            // Checked before `picture` is used: its info and bytes are filled only by the picture
            // callback.
            ASSERT_EQ(result, TDVPictureDecoder::TResult::Picture);
            // View takes whatever is not I420 for 4:1:1, so the format has to be confirmed before
            // the comparison.
            const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&picture.info);
            ASSERT_EQ(format, c.pal ? GST_VIDEO_FORMAT_I420 : GST_VIDEO_FORMAT_Y41B);
            EXPECT_NO_FATAL_FAILURE(
                expectSameAsVideoconvert(picture, QStringLiteral("%1 frame %2").arg(path).arg(n).toStdString()));
        }
    }
}

// The sixteen-pixel steps and the pixel-by-pixel ones give the same bytes for every Y, U, V (rows
// of 4096 pixels: the last ones go through the pixel-by-pixel steps).
TEST(BgrConverterPixels, EveryValueGivesTheMatrixResult)
{
    // Flipping the top bit centres the sample on zero, and multiplying by 0x101 repeats the byte
    // to fill 16 bits: 128 becomes 0, 235 becomes 107 · 257 = 27499, and 16 becomes -28528 once
    // read as signed.
    const auto s = [](int x) { return int(int16_t(uint16_t((x ^ 0x80) * 0x101))); };
    // Sums are centred on zero, so they are clamped to a signed byte and then moved back to
    // 0..255.
    const auto sat = [](int x) { return std::clamp(x, -128, 127) + 128; };
    std::vector<uint8_t> y(4096), u(4096), v(4096), bgr(4096 * 3);
    // After five mismatches the comparison stops for the rest of the test, so that a broken
    // conversion does not flood the log with millions of lines.
    int wrong = 0;
    // Each round covers 16 chroma pairs with all 256 luma values, and 4096 rounds cover all
    // 16777216 combinations. With uv 100 and i 700 the pair number is 1602, so U is 66, V is 6 and
    // Y is 188.
    for (int uv = 0; uv < 65536 / 16; ++uv) {
        for (int i = 0; i < 4096; ++i) {
            y[i] = uint8_t(i);
            u[i] = uint8_t((uv * 16 + i / 256) & 0xff);
            v[i] = uint8_t((uv * 16 + i / 256) >> 8);
        }
        TBgrConverter::ConvertPixels(y.data(), u.data(), v.data(), 4096, bgr.data());
        for (int i = 0; i < 4096 && wrong < 5; ++i) {
            // Each product is shifted on its own, rounding down, before the terms are added.
            // Joining the two green products before the shift could change the result by one. Y
            // 235 with neutral chroma gives 27499 · 298 >> 16 = 125, so all three channels are
            // 253.
            const int wy = (s(y[i]) * 298) >> 16;
            const int b = sat(wy + ((s(u[i]) * 516) >> 16));
            const int g = sat(wy + ((s(u[i]) * -100) >> 16) + ((s(v[i]) * -208) >> 16));
            const int r = sat(wy + ((s(v[i]) * 409) >> 16));
            if (bgr[3 * i] != b || bgr[3 * i + 1] != g || bgr[3 * i + 2] != r) {
                ++wrong;
                ADD_FAILURE() << "Y " << int(y[i]) << " U " << int(u[i]) << " V " << int(v[i]) << ": "
                              << int(bgr[3 * i]) << " " << int(bgr[3 * i + 1]) << " " << int(bgr[3 * i + 2])
                              << " instead of " << b << " " << g << " " << r;
            }
        }
    }
}

// The element: the decoder's formats through TBgrConverter, any other through the library's
// converter, each with videoconvert's bytes.
TEST_F(BgrConverterTest, ElementGivesVideoconvertsBytesInEveryFormat)
{
    struct Case {
        std::string caps;
        // Whether OwnBgrConversionFits must accept the caps. The refused ones differ in format,
        // interlacing or colorimetry, and their bytes are still compared.
        bool own;
    } cases[] = {
        {decoderCaps("I420", 576), true},
        {decoderCaps("Y41B", 480), true},
        {decoderCaps("Y41B", 576), true},
        {"video/x-raw,format=I420,width=720,height=576,framerate=25/1", false},
        {"video/x-raw,format=Y42B,width=720,height=576,interlace-mode=interleaved,framerate=25/1", false},
        {decoderCaps("I420", 576) + ",colorimetry=bt709", false},
        {"video/x-raw,format=UYVY,width=720,height=576,interlace-mode=interleaved,framerate=25/1", false},
    };
    for (const Case& c : cases) {
        std::mt19937 noise(7);
        // These pictures go through elements only, never through View, so formats it cannot
        // describe may be used here.
        const TTestPicture picture = makePicture(c.caps, [&](int, int, int) { return uint8_t(noise() & 0xff); });
        GstVideoInfo bgr;
        gst_video_info_set_format(&bgr, GST_VIDEO_FORMAT_BGR, GST_VIDEO_INFO_WIDTH(&picture.info),
                                  GST_VIDEO_INFO_HEIGHT(&picture.info));
        EXPECT_EQ(OwnBgrConversionFits(picture.info, bgr), c.own) << c.caps;
        // Chroma cosited is up-sampled otherwise.
        GstVideoInfo cosited = picture.info;
        // Only the copy is changed; the picture sent through the elements keeps its own chroma
        // siting.
        cosited.chroma_site = GST_VIDEO_CHROMA_SITE_MPEG2;
        EXPECT_FALSE(OwnBgrConversionFits(cosited, bgr)) << c.caps;
        // Steps of 3 give just 1 and 4 threads: one share, and the most the 576-row and 480-row
        // pictures are split into when the processors allow it.
        for (int threads = 1; threads <= 4; threads += 3) {
            const std::vector<uint8_t> expected = throughElement(picture, threads);
            ASSERT_FALSE(expected.empty()) << c.caps;
            EXPECT_EQ(difference(expected, throughElement(picture, threads, BGRCONVERT_FACTORY),
                                 GST_VIDEO_INFO_WIDTH(&picture.info)),
                      "")
                << c.caps << ", " << threads << " threads";
        }
    }
}
