// The motion-adaptive deinterlacer on small pictures built pixel by pixel, and its element.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QByteArray>

#include "analysis/deinterlacer.h"
#include "media/filters/plugin.h"
#include "media/gstsetup.h"

using namespace kalvio;

namespace {

// The members stand in memory order, blue first, as in the BGR pictures the filter works on.
struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};

// A picture of width × height with a padded stride.
struct Picture {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    // The 5 extra bytes per row make a filter that assumes packed rows go wrong visibly, and their
    // 0xEE filling shows any write into them. The size of bytes uses stride, so stride must stay
    // declared before it.
    Picture(int w, int h, Bgr fill = {}) : width(w), height(h), stride(w * 3 + 5), bytes(size_t(stride * h), 0xEE)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    uint8_t* at(int x, int y) { return bytes.data() + y * stride + 3 * x; }
    void set(int x, int y, Bgr c)
    {
        at(x, y)[0] = c.b;
        at(x, y)[1] = c.g;
        at(x, y)[2] = c.r;
    }
    void setRow(int y, Bgr c)
    {
        for (int x = 0; x < width; ++x) set(x, y, c);
    }
};

struct Case {
    const char* name;
    int width, height;
    std::vector<std::pair<int, Bgr>> rows;                   // rows filled with a colour
    std::vector<std::pair<std::pair<int, int>, Bgr>> pixels; // then single pixels (x, y)
    // The expected value of these pixels is worked out from the rows above and below, so only
    // positions are listed here.
    std::set<std::pair<int, int>> replaced;                  // pixels (x, y) that take the mean
};

// Combed against rows of green 100 and 105: (100−80)(105−80) × 6 = 3000 …
const Bgr kAbove{0, 100, 0}, kBelow{0, 105, 0}, kMiddle3000{0, 80, 0};
// … and one more from blue: (1−0)(1−0) × 1.
const Bgr kAbove1{1, 100, 0}, kBelow1{1, 105, 0};

// Rows that a case leaves out stay black. A difference to both neighbours on the same side gives a
// positive product; in the case with opposite sides each channel gives (0−128)(255−128) = −16256,
// so it never counts as combed. A combed pixel also needs a combed neighbour in its row.
const Case kCases[] = {
    {"still picture (identical fields)",
     4,
     6,
     {{0, {9, 99, 200}}, {1, {9, 99, 200}}, {2, {30, 40, 50}}, {3, {30, 40, 50}}},
     {},
     {}},
    {"v = 3000 stays", 3, 3, {{0, kAbove}, {1, kMiddle3000}, {2, kBelow}}, {}, {}},
    {"v = 3001 is replaced, rounded down",
     3,
     3,
     {{0, kAbove1}, {1, kMiddle3000}, {2, kBelow1}},
     {},
     {{0, 1}, {1, 1}, {2, 1}}},
    {"isolated combed pixel kept",
     5,
     3,
     {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 0, 0}}},
     {{{2, 1}, {255, 255, 255}}},
     {}},
    {"two adjacent combed pixels replaced",
     5,
     3,
     {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 0, 0}}},
     {{{2, 1}, {255, 255, 255}}, {{3, 1}, {255, 255, 255}}},
     {{2, 1}, {3, 1}}},
    {"neighbours on opposite sides (v < 0) never replaced",
     4,
     3,
     {{0, {0, 0, 0}}, {1, {128, 128, 128}}, {2, {255, 255, 255}}},
     {},
     {}},
    {"height 1 unchanged", 4, 1, {{0, {255, 255, 255}}}, {}, {}},
    {"height 2 unchanged", 4, 2, {{0, {0, 0, 0}}, {1, {255, 255, 255}}}, {}, {}},
    // Rows alternate black and white: every odd row is combed, but the last row (3) has no row
    // below it and even rows are never touched.
    {"last row and even rows untouched",
     2,
     4,
     {{0, {0, 0, 0}}, {1, {255, 255, 255}}, {2, {0, 0, 0}}, {3, {255, 255, 255}}},
     {},
     {{0, 1}, {1, 1}}},
    {"odd rows below the top counted from the top",
     2,
     5,
     {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 0, 0}}, {3, {255, 255, 255}}, {4, {0, 0, 0}}},
     {},
     {{0, 3}, {1, 3}}},
};

// Rows are painted first and single pixels over them, so a pixel entry wins over the colour of its
// row.
Picture build(const Case& c)
{
    Picture p(c.width, c.height);
    for (const auto& [y, colour] : c.rows) p.setRow(y, colour);
    for (const auto& [xy, colour] : c.pixels) p.set(xy.first, xy.second, colour);
    return p;
}

// Expectations are taken from the untouched source only. For an in-place run the caller must
// therefore pass a freshly built picture.
void expectResult(const Case& c, Picture& source, Picture& result)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int expected = source.at(x, y)[ch];
                // Integer division rounds down: green 100 and 105 give 102, and blue 1 and 1 give
                // 1.
                if (c.replaced.count({x, y})) expected = (source.at(x, y - 1)[ch] + source.at(x, y + 1)[ch]) / 2;
                ASSERT_EQ(int(result.at(x, y)[ch]), expected)
                    << c.name << " at x=" << x << " y=" << y << " channel " << ch;
            }
}

} // namespace

TEST(DeinterlaceFrame, CombedPixelsOfTheOddRowsTakeTheMean)
{
    for (const Case& c : kCases) {
        // Into another picture with its own stride …
        Picture source = build(c);
        Picture result(c.width, c.height, {7, 7, 7});
        // The two strides differ, so a mix-up of source and destination stride shifts the rows.
        // The buffer has to be sized again to match, and its 0xEE filling means that pixels left
        // as they are must really be copied over.
        result.stride += 4;
        result.bytes.assign(size_t(result.stride * c.height), 0xEE);
        DeinterlaceFrame(source.bytes.data(), source.stride, result.bytes.data(), result.stride, c.width, c.height);
        expectResult(c, source, result);
        // … and in place.
        Picture inPlace = build(c);
        DeinterlaceFrame(inPlace.bytes.data(), inPlace.stride, c.width, c.height);
        // The in-place run has overwritten its input, so the picture is built a second time for
        // comparison.
        Picture original = build(c);
        expectResult(c, original, inPlace);
        // Padding bytes after each row stay.
        for (int y = 0; y < c.height; ++y)
            for (int i = c.width * 3; i < inPlace.stride; ++i)
                ASSERT_EQ(inPlace.bytes[size_t(y * inPlace.stride + i)], 0xEE) << c.name;
    }
}

TEST(Tdv_deinter, WorksOnlyOnceStarted)
{
    Tdv_deinter filter;
    Picture p(4, 3);
    p.setRow(1, {255, 255, 255});
    EXPECT_FALSE(filter.Transform(p.at(0, 0), p.stride));
    EXPECT_FALSE(filter.Start(0, 3));
    ASSERT_TRUE(filter.Start(4, 3));
    ASSERT_TRUE(filter.Transform(p.at(0, 0), p.stride));
    // The whole row is white, so this pixel has combed neighbours and is replaced by the mean of
    // two black ones, 0.
    EXPECT_EQ(p.at(1, 1)[0], 0);                           // the white odd row is combed against black rows
    // A row of 4 pixels needs 12 bytes and 11 are offered.
    EXPECT_FALSE(filter.Transform(p.at(0, 0), 4 * 3 - 1)); // a stride shorter than a row
}

// ---- the element ---------------------------------------------------------------------------

namespace {

// Handler for fakesink's handoff signal. It copies the picture as packed rows into the vector
// behind data; if the caps or the mapping fail, the vector stays as it was.
void keepPicture(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo info;
    const bool known = caps && gst_video_info_from_caps(&info, caps);
    if (caps) gst_caps_unref(caps);
    GstVideoFrame frame;
    if (!known || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
    auto* out = static_cast<std::vector<uint8_t>*>(data);
    const auto* bytes = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    out->clear();
    // Copies row by row because the buffer's stride may be longer than 3 bytes per pixel. The
    // result has a stride of exactly width × 3.
    for (int y = 0; y < GST_VIDEO_FRAME_HEIGHT(&frame); ++y)
        out->insert(out->end(), bytes + y * stride, bytes + y * stride + GST_VIDEO_FRAME_WIDTH(&frame) * 3);
    gst_video_frame_unmap(&frame);
}

// One 1-pixel checkerboard picture of 64 × 48 through `filter`.
std::vector<uint8_t> runPicture(const char* filter)
{
    // A single buffer followed by end of stream lets the run finish by itself. Without
    // signal-handoffs fakesink would not emit the signal that delivers the picture.
    const QByteArray description = QByteArray("videotestsrc num-buffers=1 pattern=checkers-1 ! "
                                              "video/x-raw,format=BGR,width=64,height=48 ! ")
                                   + filter + " ! fakesink name=out signal-handoffs=true";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    std::vector<uint8_t> picture;
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "no pipeline");
        if (error) g_error_free(error);
        return picture;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Connected before the pipeline starts, or the only picture could pass unseen. The handler
    // writes to a local variable, so the pipeline has to be stopped before this function returns.
    g_signal_connect(sink, "handoff", G_CALLBACK(keepPicture), &picture);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 20 seconds. A timeout gives a null message, which the check below counts as a
    // failure just like an error message.
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_TRUE(msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS);
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes; this also ends the
    // streaming thread that calls the handler.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return picture;
}

} // namespace

TEST(DeinterlaceElement, DeinterlacesEachPictureInPlace)
{
    // GStreamer and the project's own elements have to be set up before the factory can be looked
    // up.
    ASSERT_TRUE(EnsureMediaFramework());
    GstElementFactory* factory = gst_element_factory_find(DEINTER_FACTORY);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME), "Brezac dv_deinter");
    gst_object_unref(factory);

    // The identity element passes the picture through unchanged, which gives the unfiltered input
    // to compute the expected result from.
    std::vector<uint8_t> expected = runPicture("identity");
    ASSERT_EQ(expected.size(), size_t(64 * 48 * 3));
    const std::vector<uint8_t> original = expected;
    DeinterlaceFrame(expected.data(), 64 * 3, 64, 48);
    // Guards the last check: if the function changed nothing, an element that does nothing would
    // pass as well.
    ASSERT_NE(expected, original); // a 1-pixel checkerboard is combed everywhere
    EXPECT_EQ(runPicture(DEINTER_FACTORY), expected);
}
