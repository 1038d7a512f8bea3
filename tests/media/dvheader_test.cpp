// The DV header filter on real encoded frames: each rewrite changes the packs it should and no
// other byte, alone and in a pipeline where the record travels with the frame.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "avi/aviwriter.h"
#include "dv/dvframemeta.h"
#include "dvclip.h"
#include "analysis/dvheader.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "media/pipeline.h"
#include "analysis/datecodedetector.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

using Frame = std::vector<uint8_t>;

// True for the bytes of a subcode or VAUX pack (sequence offsets).
bool isPackByte(int offset)
{
    const int block = offset / DV_BLOCK_SIZE, at = offset % DV_BLOCK_SIZE;
    // Six packs of 5 bytes, 8 apart, from byte 6: 6 to 10, 14 to 18, up to 46 to 50. The three
    // bytes between packs count as outside, so a change there is reported. Byte 14 gives 8 % 8 = 0
    // and 8 / 8 = 1, the start of the second pack.
    if (block == 1 || block == 2) return at >= 6 && (at - 6) % 8 < 5 && (at - 6) / 8 < 6;
    // Fifteen packs back to back from byte 3 to byte 77; the last two bytes of the block are
    // outside.
    if (block >= 3 && block <= 5) return at >= 3 && (at - 3) / 5 < 15;
    return false;
}

// The first byte that differs outside the packs, or -1.
long firstChangeOutsidePacks(const Frame& before, const Frame& after)
{
    // Unequal sizes return 0, which a caller comparing with -1 takes as a failure, and keep the
    // loop from reading past the shorter frame.
    if (before.size() != after.size()) return 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && !isPackByte(int(i % DV_SEQUENCE_SIZE))) return long(i);
    return -1;
}

// Reads the date of one sequence alone, by passing its address with a count of 1, so that a good
// sequence can't hide a stale neighbour. Without a date it returns a null QDateTime, which differs
// from any real expected date.
QDateTime dateOfSequence(const Frame& f, int seq)
{
    TDVRecDateTime dt;
    const uint8_t* s = f.data() + size_t(seq) * DV_SEQUENCE_SIZE;
    if (!DecodeRecDateTime(s, 1, dt)) return {};
    return QDateTime(QDate(dt.year, dt.month, dt.day), QTime(dt.hour, dt.minute, dt.second));
}

TDateTime toDateTime(const QDateTime& d)
{
    TDateTime v = 0;
    TryEncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                      d.time().second(), 0, v);
    return v;
}

// One rewrite with what it must give. The date is a function of the clip and the frame index
// because shifted dates follow the source while introduced ones follow the index alone; sourceWide
// is the aspect encoded, wide the one expected afterwards.
struct RewriteCase {
    const char* name;
    bool pal;
    bool sourceWide;
    TDVHeaderParams params;
    // Expected recording date of frame i (null: the source's) and aspect.
    std::function<QDateTime(const ClipSpec&, uint32_t)> date;
    bool wide;
};

} // namespace

TEST(DVHeader, CreationValuesAndReset)
{
    Tdv_DVheader h;
    const TDVHeaderParams fresh = h.Params();
    EXPECT_TRUE(fresh.CopyHeaders);
    EXPECT_EQ(fresh.TimeShift, 0);
    EXPECT_FALSE(fresh.SetAspect);
    EXPECT_FALSE(fresh.Introduce);
    // Every field is moved off its creation value first, so one that Reset forgot would show
    // below.
    h.SetCopyHeaders(false);
    h.SetTimeShift(0.5);
    h.SetAspect(true, true);
    h.SetIntroduce(true);
    h.SetIntroducedDate(40000);
    h.Reset();
    const TDVHeaderParams back = h.Params();
    EXPECT_TRUE(back.CopyHeaders);
    EXPECT_EQ(back.TimeShift, 0);
    EXPECT_FALSE(back.SetAspect);
    EXPECT_FALSE(back.Wide);
    EXPECT_FALSE(back.Introduce);
    EXPECT_EQ(back.IntroducedDate, 0);
}

// Each rewrite on real frames: the expected date and aspect in every sequence, nothing but
// packs changed.
TEST(DVHeader, RewritesChangeOnlyThePacks)
{
    const QDateTime nearMidnight(QDate(2007, 1, 5), QTime(23, 30, 10));
    // Two seconds before a full minute: at 25 frames/s frame 50 is expected at 05:07:00, so the
    // carry falls within the 64 frames.
    const QDateTime introduced(QDate(2011, 3, 4), QTime(5, 6, 58));
    // Starts from the creation values with copying off, as Transform is given no record here, and
    // lets each case set only what it is about.
    auto params = [](auto f) {
        TDVHeaderParams p;
        p.CopyHeaders = false;
        f(p);
        return p;
    };
    // TimeShift counts in days, so 1.0 / 24 is the 3600 seconds expected. For the NTSC introduced
    // date a frame lasts 1001 / 30 ms: frame 29 is at 967 ms, still in the first second, and frame
    // 30 at 1001 ms, in the next one. The last case asks for no rewrite at all and expects the
    // wide source back.
    const std::vector<RewriteCase> cases = {
        {"shift one hour across midnight", true, false, params([](auto& p) { p.TimeShift = 1.0 / 24; }),
         [](const ClipSpec& c, uint32_t i) { return ClipFrameDate(c, i).addSecs(3600); }, false},
        {"shift back one day, NTSC", false, false, params([](auto& p) { p.TimeShift = -1; }),
         [](const ClipSpec& c, uint32_t i) { return ClipFrameDate(c, i).addDays(-1); }, false},
        {"16:9", true, false, params([](auto& p) {
             p.SetAspect = true;
             p.Wide = true;
         }),
         ClipFrameDate, true},
        {"16:9 NTSC", false, false, params([](auto& p) {
             p.SetAspect = true;
             p.Wide = true;
         }),
         ClipFrameDate, true},
        {"4:3", true, true, params([](auto& p) {
             // The reverse on a wide source: Wide false with SetAspect true is an order to write
             // 4:3, not the absence of one.
             p.SetAspect = true;
             p.Wide = false;
         }),
         ClipFrameDate, false},
        {"introduced at 25 frames/s", true, false, params([&](auto& p) {
             p.Introduce = true;
             p.IntroducedDate = toDateTime(introduced);
         }),
         [&](const ClipSpec&, uint32_t i) { return introduced.addSecs(i / 25); }, false},
        {"introduced at 29.97 frames/s", false, false, params([&](auto& p) {
             p.Introduce = true;
             p.IntroducedDate = toDateTime(introduced);
         }),
         [&](const ClipSpec&, uint32_t i) { return introduced.addMSecs(qint64(i) * 1001 / 30); }, false},
        {"every flag off", true, true, params([](auto&) {}), ClipFrameDate, true},
    };
    // Keyed by standard and aspect, the only encoding settings that differ between the cases:
    // eight cases share three encodings.
    std::map<std::pair<bool, bool>, std::vector<Frame>> sources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.wide = c.sourceWide;
        clipSpec.start = nearMidnight;
        clipSpec.frames = 64;
        clipSpec.pictureCycle = 2;
        auto& encoded = sources[{c.pal, c.sourceWide}];
        if (encoded.empty()) {
            encoded = EncodeClipFrames(clipSpec, 0, 2);
            ASSERT_EQ(encoded.size(), 2u);
        }
        // One filter takes the whole clip in order: the introduced date has to advance with i, yet
        // Transform is passed no frame number.
        Tdv_DVheader h;
        h.SetParams(c.params);
        for (uint32_t i = 0; i < clipSpec.frames; ++i) {
            Frame before = encoded[i % 2];
            StampClipFrame(before, clipSpec, i);
            Frame after = before;
            h.Transform(after.data(), after.size(), nullptr, 0);
            ASSERT_EQ(firstChangeOutsidePacks(before, after), -1) << "frame " << i;
            const int n = DVSequenceCount(after.size());
            QDateTime expected = c.date(clipSpec, i);
            // The packs are read back in whole seconds, so the fraction is cut from the
            // expectation: 967 ms after 05:06:58 is still 05:06:58.
            expected.setTime(QTime(expected.time().hour(), expected.time().minute(), expected.time().second()));
            for (int s = 0; s < n; ++s) ASSERT_EQ(dateOfSequence(after, s), expected) << "frame " << i << " seq " << s;
            const DVFrameMeta meta = DecodeFrameMeta(after.data(), n);
            ASSERT_TRUE(meta.hasWide);
            EXPECT_EQ(meta.wide, c.wide);
            // The timecode is no business of this filter.
            const DVFrameMeta was = DecodeFrameMeta(before.data(), n);
            EXPECT_EQ(std::memcmp(&meta.timecode, &was.timecode, sizeof meta.timecode), 0);
        }
    }
}

TEST(DVHeader, FramesWithoutDatesAndOtherSamples)
{
    ClipSpec clipSpec;
    clipSpec.noDate = {{0, 1}};
    auto frames = EncodeClipFrames(clipSpec, 0, 1);
    ASSERT_EQ(frames.size(), 1u);
    // No date packs, and the fixed fallback places hold other packs: a shift writes nothing.
    Tdv_DVheader h;
    h.SetCopyHeaders(false);
    h.SetTimeShift(1);
    Frame f = frames[0];
    h.Transform(f.data(), f.size(), nullptr, 0);
    EXPECT_EQ(f, frames[0]);
    // Confirms that the frame is undated; otherwise a shift that never ran would pass the
    // comparison above.
    EXPECT_FALSE(DecodeFrameMeta(f.data(), 12).hasRecDateTime);

    // A sample that is no whole frame passes unchanged, whatever is asked.
    h.SetAspect(true, true);
    h.SetIntroduce(true);
    h.SetCopyHeaders(true);
    // Half a PAL frame, 6 of its 12 sequences of 12000 bytes: cut on a sequence boundary, so only
    // the total size tells it from a frame.
    Frame part(frames[0].begin(), frames[0].begin() + 72000);
    const Frame partBefore = part;
    TMetadataBlock blocks[METADATA_SLOTS];
    h.Transform(part.data(), part.size(), blocks, 12);
    EXPECT_EQ(part, partBefore);
}

// Header copying: the record's leading blocks replace the frame's, with the system byte of the
// frame's own standard and the frame's block identifiers; the rest of the frame stays.
TEST(DVHeader, CopiesTheRecordOfTheFrame)
{
    // The three pairs give a record as long as the frame, longer (12 sequences for 10) and shorter
    // (10 for 12). In the last, sequences 10 and 11 have no block of their own and are expected to
    // take block 0.
    struct Case {
        const char* name;
        bool sourcePal, targetPal;
    };
    for (const Case c :
         {Case{"PAL into PAL", true, true}, Case{"PAL into NTSC", true, false}, Case{"NTSC into PAL", false, true}}) {
        SCOPED_TRACE(c.name);
        ClipSpec source;
        source.pal = c.sourcePal;
        source.start = QDateTime(QDate(2003, 6, 7), QTime(8, 9, 10));
        ClipSpec target;
        target.pal = c.targetPal;
        // The target has no date, so one found afterwards can only come from the record.
        target.noDate = {{0, 1}};
        target.wide = true;
        const auto s = EncodeClipFrames(source, 0, 1), t = EncodeClipFrames(target, 0, 1);
        ASSERT_EQ(s.size(), 1u);
        ASSERT_EQ(t.size(), 1u);
        const int sn = DVSequenceCount(s[0].size()), tn = DVSequenceCount(t[0].size());
        TMetadataBlock blocks[METADATA_SLOTS];
        for (int i = 0; i < sn; ++i)
            std::memcpy(blocks[i].bytes, s[0].data() + size_t(i) * DV_SEQUENCE_SIZE, METADATA_BLOCK_BYTES);
        Tdv_DVheader h;
        Frame f = t[0];
        h.Transform(f.data(), f.size(), blocks, sn);
        for (int i = 0; i < tn; ++i) {
            const uint8_t* seq = f.data() + size_t(i) * DV_SEQUENCE_SIZE;
            const uint8_t* was = t[0].data() + size_t(i) * DV_SEQUENCE_SIZE;
            const uint8_t* from = blocks[i < sn ? i : 0].bytes;
            for (int b = 0; b < 6; ++b) {
                EXPECT_EQ(std::memcmp(seq + b * 80, was + b * 80, 3), 0) << "block ids, seq " << i;
                // Byte 3 of block 0 is the system byte, which is not copied, so the comparison
                // with the record starts after it there and at byte 3 elsewhere.
                const int start = b == 0 ? 4 : 3;
                EXPECT_EQ(std::memcmp(seq + b * 80 + start, from + b * 80 + start, 80 - start), 0)
                    << "seq " << i << " block " << b;
            }
            EXPECT_EQ(seq[3], c.targetPal ? 0xBF : 0x3F);
            EXPECT_EQ(std::memcmp(seq + METADATA_BLOCK_BYTES, was + METADATA_BLOCK_BYTES,
                                  DV_SEQUENCE_SIZE - METADATA_BLOCK_BYTES),
                      0);
            EXPECT_EQ(dateOfSequence(f, i), source.start);
        }
        // The copied source date is shifted when both are asked.
        h.SetTimeShift(2);
        // Starts again from the untouched target, so the shift can't land on the date copied
        // before: 2003-06-07 plus two days, once, is 2003-06-09.
        f = t[0];
        h.Transform(f.data(), f.size(), blocks, sn);
        EXPECT_EQ(dateOfSequence(f, 0), source.start.addDays(2));
    }
}

// In a pipeline, decoding and encoding again between the detector and the filter: every output
// frame carries the packs of its own source frame, and an introduced date advances per frame.
TEST(DVHeaderPipeline, ReencodedFramesGetTheirOwnSourcePacks)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.dvType = 2;
    clipSpec.frames = 60;
    clipSpec.start = QDateTime(QDate(2005, 2, 3), QTime(4, 5, 6));
    // Each jump makes neighbouring frames differ by years: a record one frame late would put the
    // date of frame 19 on frame 20, whereas within a second such a slip stays unseen.
    clipSpec.jumps = {{20, QDateTime(QDate(2009, 12, 31), QTime(23, 59, 50))},
                      {40, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0))}};
    clipSpec.noDate = {{30, 35}};
    const QString path = dir.filePath("src.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));

    // Declared before the pipeline and so destroyed after it, because the elements are only given
    // their addresses.
    Tdv_sceneDetect detector;
    Tdv_DVheader header;
    TPipeline p;
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* q0 = p.Add("queue");
    GstElement* detect = p.Add(DETECTOR_FACTORY);
    GstElement* dec = p.Add("avdec_dvvideo");
    GstElement* q1 = p.Add("queue");
    GstElement* enc = p.Add("avenc_dvvideo");
    GstElement* rewrite = p.Add(DVHEADER_FACTORY);
    GstElement* sink = p.Add("fakesink");
    ASSERT_TRUE(src && demux && q0 && detect && dec && q1 && enc && rewrite && sink);
    g_object_set(detect, "detector", &detector, nullptr);
    g_object_set(rewrite, "dvheader", &header, nullptr);
    std::vector<Frame> out;
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* b, GstPad*, gpointer user) {
                         GstMapInfo map;
                         if (!gst_buffer_map(b, &map, GST_MAP_READ)) return;
                         static_cast<std::vector<Frame>*>(user)->emplace_back(map.data, map.data + map.size);
                         gst_buffer_unmap(b, &map);
                     }),
                     &out);
    TPipeline::SetLocation(src, path);
    ASSERT_TRUE(TPipeline::Link(src, demux));
    ASSERT_TRUE(TPipeline::Link(q0, detect) && TPipeline::Link(detect, dec) && TPipeline::Link(dec, q1)
                && TPipeline::Link(q1, enc) && TPipeline::Link(enc, rewrite) && TPipeline::Link(rewrite, sink));
    // avidemux creates its pads once it has read the headers, so this link is made while running.
    // The test on the sink pad lets one stream in, and the pad returned by
    // gst_element_get_static_pad is a reference to give back.
    p.OnPad(demux, [q0](GstPad* pad) {
        GstPad* sinkPad = gst_element_get_static_pad(q0, "sink");
        if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    });
    p.UseNoClock();
    ASSERT_TRUE(p.Play());
    QString error;
    // End of stream is reported after the sink has taken its last buffer, so out is complete from
    // here on.
    ASSERT_EQ(p.WaitForEnd(120000, &error), TPipeline::Outcome::EndOfStream) << error.toStdString();
    p.Reset();
    ASSERT_EQ(out.size(), clipSpec.frames);
    for (uint32_t i = 0; i < clipSpec.frames; ++i) {
        const QDateTime want = ClipFrameDate(clipSpec, i);
        for (int s : {0, 11}) ASSERT_EQ(dateOfSequence(out[i], s), want) << "frame " << i << " seq " << s;
        const DVFrameMeta m = DecodeFrameMeta(out[i].data(), 12);
        const TDVTimecode tc = ClipFrameTimecode(clipSpec, i);
        ASSERT_TRUE(m.hasTimecode);
        // Joined into one count within the minute: 2 s and 5 frames are 55.
        EXPECT_EQ(m.timecode.seconds * 25 + m.timecode.frames, tc.seconds * 25 + tc.frames) << "frame " << i;
    }
}

// mediainfo reads the rewritten date and aspect from a raw DV stream.
TEST(DVHeader, MediaInfoReadsTheRewrite)
{
    struct Case {
        const char* name;
        bool pal, sourceWide;
        TDVHeaderParams params;
        const char* recorded;
        const char* aspect;
    };
    TDVHeaderParams shiftWide, narrow, introduce;
    shiftWide.CopyHeaders = narrow.CopyHeaders = introduce.CopyHeaders = false;
    shiftWide.TimeShift = 1.0 / 24;
    shiftWide.SetAspect = narrow.SetAspect = true;
    shiftWide.Wide = true;
    introduce.Introduce = true;
    TryEncodeDateTime(2011, 3, 4, 5, 6, 58, 0, introduce.IntroducedDate);
    // 1.778 is 16/9 and 1.333 is 4/3; the introduced case asks for no aspect and so keeps the 4:3
    // of its source.
    const Case cases[] = {
        {"shift and 16:9", true, false, shiftWide, "2007-01-06 00:30:10", "1.778"},
        {"4:3", true, true, narrow, "2007-01-05 23:30:10", "1.333"},
        {"introduced, NTSC", false, false, introduce, "2011-03-04 05:06:58", "1.333"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.wide = c.sourceWide;
        clipSpec.frames = 10;
        clipSpec.start = QDateTime(QDate(2007, 1, 5), QTime(23, 30, 10));
        auto frames = EncodeClipFrames(clipSpec, 0, clipSpec.frames);
        ASSERT_EQ(frames.size(), clipSpec.frames);
        Tdv_DVheader h;
        h.SetParams(c.params);
        QByteArray bytes;
        for (auto& f : frames) {
            h.Transform(f.data(), f.size(), nullptr, 0);
            bytes.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
        }
        const QString path = WriteTestFile(QDir(dir.path()), "out.dv", bytes);
        EXPECT_TRUE(MediaInfoTrack(path, "General").value("Recorded_Date").toString().startsWith(c.recorded));
        EXPECT_EQ(MediaInfoTrack(path, "Video").value("DisplayAspectRatio").toString(), c.aspect);
    }
}
