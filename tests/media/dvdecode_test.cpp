// kalviodvdecode against the media framework's element for the same libavcodec decoder
// (avdec_dvvideo): for generated clips of both systems, both aspects and an aspect change, noise,
// damaged blocks, packs naming no known video type and a raw DV file, each picture's caps, times,
// flags and bytes, what reaches the sink, and the messages posted, with the pictures copied and
// with the decoder's own memory handed on; the decoder alone with bytes that are no DV frame.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "dvclip.h"
#include "media/gstsetup.h"
#include "media/libavdv.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

struct TDecoded {
    std::string caps;
    GstClockTime pts = 0, dts = 0, duration = 0;
    guint flags = 0;
    std::vector<uint8_t> planes; // each row's pixels, without the padding of the stride
    bool operator==(const TDecoded&) const = default;
};

struct TRun {
    std::vector<TDecoded> pictures;              // at the decoder's output
    std::vector<std::vector<uint8_t>> delivered; // the appsink's buffers
    int withMeta = 0;                            // pictures whose strides a video meta gives
    int warnings = 0;
    bool error = false;
};

std::ostream& operator<<(std::ostream& out, const TDecoded& d)
{
    return out << d.caps << " pts " << d.pts << " dts " << d.dts << " duration " << d.duration << " flags " << std::hex
               << d.flags << std::dec << ", " << d.planes.size() << " bytes";
}

// Every picture `decoder` gives for the file, read by avidemux (dvdemux for a raw DV file), taken
// at the decoder's output; `downstream` is what follows it before the appsink.
TRun decode(const QString& path, const char* decoder, bool raw, const std::string& downstream)
{
    TRun run;
    const std::string description = "filesrc location=\"" + path.toStdString() + "\" ! "
                                    + (raw ? "dvdemux" : "avidemux") + " ! " + decoder + " name=decoder ! " + downstream
                                    + " appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : description);
        if (error) g_error_free(error);
        return run;
    }
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "decoder");
    GstPad* out = gst_element_get_static_pad(element, "src");
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            auto* run = static_cast<TRun*>(data);
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            GstCaps* caps = gst_pad_get_current_caps(pad);
            TDecoded d;
            gchar* text = gst_caps_to_string(caps);
            d.caps = text;
            g_free(text);
            d.pts = GST_BUFFER_PTS(buffer);
            d.dts = GST_BUFFER_DTS(buffer);
            d.duration = GST_BUFFER_DURATION(buffer);
            d.flags = GST_BUFFER_FLAGS(buffer);
            if (gst_buffer_get_video_meta(buffer)) ++run->withMeta;
            GstVideoInfo vinfo;
            GstVideoFrame frame;
            if (gst_video_info_from_caps(&vinfo, caps) && gst_video_frame_map(&frame, &vinfo, buffer, GST_MAP_READ)) {
                for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
                    const auto* bytes = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
                    const size_t width =
                        size_t(GST_VIDEO_FRAME_COMP_WIDTH(&frame, p)) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p);
                    for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p); ++y) {
                        const uint8_t* row = bytes + ptrdiff_t(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
                        d.planes.insert(d.planes.end(), row, row + width);
                    }
                }
                gst_video_frame_unmap(&frame);
            } else {
                d.planes.clear(); // compared as such: no picture
            }
            gst_caps_unref(caps);
            run->pictures.push_back(std::move(d));
            return GST_PAD_PROBE_OK;
        },
        &run, nullptr);
    gst_object_unref(out);
    gst_object_unref(element);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_SECOND)) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            run.delivered.emplace_back(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    while (GstMessage* m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_WARNING | GST_MESSAGE_ERROR))) {
        if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR)
            run.error = true;
        else
            ++run.warnings;
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return run;
}

struct TClipCase {
    const char* name;
    ClipSpec clipSpec;
    bool raw = false;
};

ClipSpec clipOf(bool pal, uint32_t frames)
{
    ClipSpec s;
    s.pal = pal;
    s.frames = frames;
    return s;
}

} // namespace

TEST(DVDecode, GivesTheFrameworksDecoderPicturesCapsAndFlags)
{
    ASSERT_TRUE(EnsureMediaFramework());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TClipCase> cases;
    cases.push_back({"pal", clipOf(true, 6)});
    cases.push_back({"ntsc", clipOf(false, 6)});
    ClipSpec wide = clipOf(true, 8);
    wide.wide = true;
    wide.aspect = {{3, false}, {6, true}};
    cases.push_back({"aspect changes", wide});
    ClipSpec wideNtsc = clipOf(false, 4);
    wideNtsc.wide = true;
    cases.push_back({"wide ntsc", wideNtsc});
    ClipSpec noise = clipOf(false, 3);
    noise.noise = true;
    cases.push_back({"noise", noise});
    ClipSpec damaged = clipOf(true, 6);
    damaged.damage = {{1, 0, 0, 40, 0x7}, {2, 5, 20, 100, 0xF}, {4, 11, 0, 135, 0xA}};
    cases.push_back({"damaged blocks", damaged});
    ClipSpec unknown = clipOf(true, 8);
    unknown.unknownVideoType = {2, 3, 6};
    cases.push_back({"unknown video type", unknown});
    cases.push_back({"raw dv", clipOf(false, 5), true});
    for (const TClipCase& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + (c.raw ? ".dv" : ".avi"));
        QString error;
        ASSERT_TRUE(c.raw ? WriteRawDV(path, c.clipSpec, &error) : WriteDVClip(path, c.clipSpec, &error))
            << c.name << ": " << error.toStdString();
        // Straight into the appsink (the pictures copied into buffers of their own), and into a
        // converter that reads any strides (the decoder's own memory handed on).
        for (const std::string downstream : {"", "videoconvert ! video/x-raw,format=BGR !"}) {
            const std::string name = c.name + (downstream.empty() ? std::string() : ", converted");
            const TRun theirs = decode(path, "avdec_dvvideo", c.raw, downstream);
            const TRun ours = decode(path, "kalviodvdecode", c.raw, downstream);
            ASSERT_FALSE(theirs.pictures.empty()) << name;
            ASSERT_EQ(ours.pictures.size(), theirs.pictures.size()) << name;
            for (size_t i = 0; i < ours.pictures.size(); ++i)
                EXPECT_EQ(ours.pictures[i], theirs.pictures[i]) << name << ", picture " << i;
            EXPECT_TRUE(ours.delivered == theirs.delivered) << name;
            EXPECT_EQ(ours.withMeta, downstream.empty() ? 0 : int(ours.pictures.size())) << name;
            EXPECT_EQ(ours.warnings, theirs.warnings) << name;
            EXPECT_EQ(ours.error, theirs.error) << name;
        }
    }
}

// Bytes that are no DV frame give no picture and a cause; the frame after them decodes, copied
// or read in place.
TEST(DVDecoderContext, RefusesWhatIsNoFrameAndGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("one.dv");
    QString error;
    ASSERT_TRUE(WriteRawDV(path, clipOf(true, 1), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray frame = file.readAll();
    ASSERT_EQ(frame.size(), 144000);

    TDVDecoderContext decoder;
    ASSERT_TRUE(decoder.Open(1)) << decoder.Error();
    TDecodedPicture picture;
    const std::vector<uint8_t> garbage(1000, 0x5A);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused{
        {"short", garbage}, {"half a frame", std::vector<uint8_t>(frame.begin(), frame.begin() + 72000)}};
    for (const auto& [name, bytes] : refused) {
        EXPECT_FALSE(decoder.Decode(bytes.data(), bytes.size(), picture)) << name;
        EXPECT_FALSE(decoder.Error().empty()) << name;
    }
    EXPECT_FALSE(decoder.Decode(garbage.data(), 0, picture));
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()), picture))
        << decoder.Error();
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 576);
    EXPECT_TRUE(picture.interlaced);
    EXPECT_EQ(picture.sarNum * 15, picture.sarDen * 16);
    // The same frame read in place, followed by its zeros, gives the same picture.
    const auto planes = [](const TDecodedPicture& p) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 3; ++i) {
            const int rows = i == 0 ? p.height : p.height / 2, width = i == 0 ? p.width : p.width / 2;
            for (int y = 0; y < rows; ++y)
                bytes.insert(bytes.end(), p.planes[i] + ptrdiff_t(y) * p.strides[i],
                             p.planes[i] + ptrdiff_t(y) * p.strides[i] + width);
        }
        return bytes;
    };
    const std::vector<uint8_t> copied = planes(picture);
    std::vector<uint8_t> tailed(frame.begin(), frame.end());
    tailed.resize(tailed.size() + TDVDecoderContext::InputPadding, 0);
    ASSERT_TRUE(decoder.Decode(tailed.data(), size_t(frame.size()), picture, true)) << decoder.Error();
    EXPECT_TRUE(planes(picture) == copied);
    decoder.Close();
    EXPECT_FALSE(decoder.Decode(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()), picture));
}
