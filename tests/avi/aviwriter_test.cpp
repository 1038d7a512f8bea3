// Files written by the AVI writer, read back by the frame reader, by GStreamer's avidemux and by
// mediainfo; the frame reader's three ways through a file; damaged files.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>

#include "avi/aviinfo.h"
#include "avi/aviwriter.h"
#include "avi/dvframereader.h"
#include "avi/riff.h"
#include "dv/dvframemeta.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// What one pass through a file gives. Tests compare the hash between readers and the frame count
// with the clip's length.
struct ReadBack {
    uint32_t frames = 0;
    QByteArray hash;
    bool packsMatch = true;
    // Names the first frame whose packs differ. Later differences leave it alone, so the message
    // points at where the trouble starts.
    QString mismatch;
};

// Reads every frame through the frame reader, checks each one's packs against the clip's
// description and hashes the frames' bytes.
ReadBack readBack(const QString& path, const ClipSpec& clipSpec, TDVFrameReader::Source* source = nullptr)
{
    ReadBack r;
    TDVFrameReader reader;
    // A file that can't be opened gives zero frames and an empty hash, but packsMatch stays true.
    // A test has to check the count or the hash as well.
    if (!reader.open(path)) return r;
    // Written after a successful open. If the open fails, the caller's variable keeps the value it
    // had before.
    if (source) *source = reader.source();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<uint8_t> frame;
    DVFrameLocation loc;
    while (reader.next(loc)) {
        frame.resize(loc.size);
        // A failed read ends the pass and leaves the count short, which shows up when the caller
        // compares it with the clip's length.
        if (!reader.read(loc, frame.data(), loc.size)) break;
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
        const DVFrameMeta m = DecodeFrameMeta(frame.data(), DVSequenceCount(frame.size()));
        const TDVTimecode tc = ClipFrameTimecode(clipSpec, r.frames);
        const QDateTime date = ClipFrameDate(clipSpec, r.frames);
        // A frame that the clip leaves undated must decode without a datecode, so a date carried
        // over from the frame before counts as a mismatch too. For dated frames the second and the
        // day are compared.
        const bool ok = m.hasTimecode && m.timecode.seconds == tc.seconds && m.timecode.frames == tc.frames
                        && m.timecode.minutes == tc.minutes && m.hasDatecode == date.isValid()
                        && (!date.isValid()
                            || (m.recDateTime.second == date.time().second() && m.recDateTime.day == date.date().day()))
                        && m.wide == ClipFrameWide(clipSpec, r.frames);
        if (!ok && r.packsMatch) {
            r.packsMatch = false;
            r.mismatch = QString("frame %1").arg(r.frames);
        }
        // The count doubles as the index of the frame in the clip, so it goes up after the
        // comparisons and also for frames that failed them.
        ++r.frames;
    }
    r.hash = hash.result();
    return r;
}

QByteArray avidemuxHash(const QString& path, const QString& pad, qint64* bytes = nullptr)
{
    // One pad of the demuxer is linked to standard output, where the raw stream is hashed and
    // counted. -q keeps gst-launch's own messages out of those bytes. The result is compared with
    // readBack's SHA-1, so both must use the same hash.
    return HashOutput(
        "gst-launch-1.0",
        {"-q", "filesrc", "location=" + path, "!", "avidemux", "name=d", "d." + pad, "!", "fdsink", "fd=1"}, bytes);
}

// Renames a top-level chunk of the first RIFF form or a chunk of the header list, so that
// readers no longer see it.
bool hideChunk(const QString& path, const char* id)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray head = f.read(1 << 20);
    // Finds the first occurrence. For "indx" that is the index of the first stream, the video;
    // indexes of audio streams further on keep their name.
    const int at = head.indexOf(id);
    if (at >= 0 && at < 16384) { // header area
        f.seek(at);
        // Four bytes replace four bytes and the size field stays, so a reader steps over the
        // renamed chunk and all later offsets still hold.
        return f.write("JUNK", 4) == 4;
    }
    // Top-level chunks of the first form.
    qint64 pos = 12;
    // Position 12 is just past "RIFF", the form's size and its type. From there the walk goes from
    // header to header and crosses the whole movi list in one step, so frame data is not searched.
    while (pos + 8 <= f.size()) {
        f.seek(pos);
        const QByteArray c = f.read(8);
        const uint32_t size = riff::le32(reinterpret_cast<const uint8_t*>(c.constData() + 4));
        if (c.startsWith(id)) {
            f.seek(pos);
            return f.write("JUNK", 4) == 4;
        }
        // Chunks start at even offsets, and the pad byte isn't part of the size: a chunk of 7
        // bytes takes 8 + 7 + 1 = 16.
        pos += 8 + size + (size & 1);
    }
    // Reports that nothing was renamed. The callers assert on it, since a copy with its index
    // intact would be read through the wrong path.
    return false;
}

// One shape of clip to write. In type 1 the sound travels inside the DV frames of a single iavs
// stream; in type 2 it is also stored in streams of its own.
struct Case {
    const char* name;
    int type;
    bool pal, wide;
    uint32_t rate;
    // Separate audio streams in the file, 0 for type 1.
    int audioStreams;
};

class WrittenClips : public ::testing::TestWithParam<Case> {};

// Our own reader's hash is the reference: avidemux and the two other ways through the file must
// arrive at the same bytes. The description that wrote the clip also supplies the expected packs.
TEST_P(WrittenClips, ReadBackFrameForFrameByEveryReader)
{
    const Case& c = GetParam();
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.dvType = c.type;
    clipSpec.pal = c.pal;
    clipSpec.wide = c.wide;
    clipSpec.audioRate = c.rate;
    clipSpec.audioStreams = c.audioStreams;
    clipSpec.frames = 40;
    // The date jump, the undated stretch and the change of aspect start at different frames, so
    // the frame number in a mismatch tells which of them went wrong.
    clipSpec.jumps = {{20, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))}};
    clipSpec.noDate = {{30, 33}};
    clipSpec.aspect = {{35, !c.wide}};
    clipSpec.timecodeStart = {1, 2, 3, 4};
    const QString path = dir.filePath("clip.avi");
    QString error;
    ASSERT_TRUE(WriteDVClip(path, clipSpec, &error)) << qPrintable(error);

    TDVFrameReader::Source source;
    const ReadBack ours = readBack(path, clipSpec, &source);
    // The file still has both kinds of index here, and the reader must prefer the OpenDML one.
    EXPECT_EQ(source, TDVFrameReader::Source::OpenDML);
    EXPECT_EQ(ours.frames, clipSpec.frames);
    EXPECT_TRUE(ours.packsMatch) << qPrintable(ours.mismatch);

    qint64 bytes = 0;
    EXPECT_EQ(avidemuxHash(path, "video_0", &bytes), ours.hash);
    // 40 frames make 40 x 144,000 = 5,760,000 bytes in PAL and 40 x 120,000 = 4,800,000 in NTSC.
    EXPECT_EQ(bytes, qint64(clipSpec.frames) * (c.pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525));
    qint64 expectedAudio = 0;
    // Four bytes per sample: two channels of 16 bits. The samples are added up frame by frame
    // because NTSC has no whole number of them per frame: 48,000 x 1001 / 30,000 = 1601.6.
    for (uint32_t i = 0; i < clipSpec.frames; ++i) expectedAudio += 4 * ClipAudioSamples(clipSpec, i);
    // Runs zero times for type 1, which has no separate audio stream to demux.
    for (int a = 0; a < (c.type == 2 ? c.audioStreams : 0); ++a) {
        qint64 audio = 0;
        EXPECT_FALSE(avidemuxHash(path, QString("audio_%1").arg(a), &audio).isEmpty());
        EXPECT_EQ(audio, expectedAudio) << "audio stream " << a;
    }

    const TFriendlyAviParam avi(path);
    EXPECT_TRUE(avi.valid());
    EXPECT_EQ(avi.videoCodec(), "dvsd");
    EXPECT_EQ(avi.indexKind(), 0);
    EXPECT_EQ(avi.streams().size(), size_t(c.type == 1 ? 1 : 1 + c.audioStreams));
    EXPECT_EQ(riff::fourccText(avi.streams()[0].type()), c.type == 1 ? "iavs" : "vids");

    const QJsonObject general = MediaInfoTrack(path, "General");
    const QJsonObject video = MediaInfoTrack(path, "Video");
    EXPECT_EQ(general.value("Format").toString(), "AVI");
    // The value arrives as text. A missing field turns into 0 and fails the comparison.
    EXPECT_EQ(general.value("FrameCount").toString().toUInt(), clipSpec.frames);
    EXPECT_EQ(video.value("Format").toString(), "DV");
    EXPECT_EQ(video.value("Standard").toString(), c.pal ? "PAL" : "NTSC");
    // 16/9 and 4/3 to three decimals. The expected value is the format the clip starts with,
    // although the aspect flips at frame 35.
    EXPECT_EQ(video.value("DisplayAspectRatio").toString(), c.wide ? "1.778" : "1.333");

    // Without the OpenDML indexes the legacy index serves, without both a walk of the data.
    const QString legacy = dir.filePath("legacy.avi"), walk = dir.filePath("walk.avi");
    ASSERT_TRUE(QFile::copy(path, legacy));
    ASSERT_TRUE(hideChunk(legacy, "indx"));
    // Copied from the legacy file after its indx was hidden, so hiding idx1 here leaves neither
    // index. The order of these steps matters.
    ASSERT_TRUE(QFile::copy(legacy, walk));
    ASSERT_TRUE(hideChunk(walk, "idx1"));
    const ReadBack viaIdx1 = readBack(legacy, clipSpec, &source);
    EXPECT_EQ(source, TDVFrameReader::Source::LegacyIndex);
    EXPECT_EQ(viaIdx1.hash, ours.hash);
    const ReadBack viaWalk = readBack(walk, clipSpec, &source);
    EXPECT_EQ(source, TDVFrameReader::Source::MoviWalk);
    EXPECT_EQ(viaWalk.hash, ours.hash);

    // The frame count: exact from the OpenDML indexes; without them an upper bound from the
    // data's size that audio chunks inflate (two 48 kHz streams: 11 %).
    for (const QString& file : {path, legacy, walk}) {
        SCOPED_TRACE(qPrintable(file));
        TDVFrameReader reader;
        ASSERT_TRUE(reader.open(file));
        const uint64_t estimate = reader.frameCountEstimate();
        if (file == path) EXPECT_EQ(estimate, clipSpec.frames);
        EXPECT_GE(estimate, clipSpec.frames);
        // With two streams, each PAL frame of 144,000 bytes comes with 2 x 1920 x 4 = 15,360 bytes
        // of audio, about 10.7 % more. The integer bound is 40 x 112 / 100 = 44 frames.
        EXPECT_LE(estimate, clipSpec.frames * 112 / 100);
        DVFrameLocation loc;
        EXPECT_TRUE(reader.next(loc)); // still at the first frame
        EXPECT_EQ(loc.size, uint32_t(c.pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525));
    }
}

// The lambda turns the case's name into the test's name, where googletest accepts letters, digits
// and underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Clips, WrittenClips,
                         ::testing::Values(Case{"type1_pal", 1, true, false, 48000, 0},
                                           Case{"type1_ntsc_wide_32k", 1, false, true, 32000, 0},
                                           Case{"type2_pal_two_audio", 2, true, true, 48000, 2},
                                           Case{"type2_ntsc", 2, false, false, 48000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Several RIFF forms in a small file: the writer's form limit brought down to 1 MiB.
QString writeMultiRiff(QTemporaryDir& dir, const ClipSpec& clipSpec)
{
    AviWriterOptions opt;
    opt.dvType = 2;
    // Fixed to PAL, so the clip passed in must be PAL too: the writer refuses frames of another
    // size, and the function then returns an empty path.
    opt.pal = true;
    opt.audio = {{48000, 2, 16}};
    // A PAL frame and its audio take 144,000 + 7,680 bytes, so a form closes after roughly six
    // frames.
    opt.riffLimit = 1 << 20;
    opt.info = {{"IBRZ", "Datecode introduit"}};
    const QString path = dir.filePath("multi.avi");
    TAviWriter w;
    if (!w.open(path, opt)) return {};
    const auto frames = EncodeClipFrames(clipSpec, 0, clipSpec.frames);
    // The sound of one PAL frame: 48,000 / 25 = 1920 samples of 4 bytes. The same buffer is
    // written after each picture.
    const std::vector<uint8_t> silence(1920 * 4, 0);
    for (const auto& f : frames)
        if (!w.writeVideoFrame(f.data(), f.size()) || !w.writeAudio(0, silence.data(), silence.size())) return {};
    // The path is returned only if finishing succeeded too. Callers test for an empty string.
    return w.finish() ? path : QString();
}

TEST(AviWriter, FormsPastTheLimitContinueAsAvix)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 30;
    const QString path = writeMultiRiff(dir, clipSpec);
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // At roughly six frames a form, 30 frames need several continuation forms, so three is a
    // cautious minimum.
    EXPECT_GE(all.count("AVIX"), 3);
    EXPECT_TRUE(all.contains("IBRZ"));
    EXPECT_TRUE(all.contains("Datecode introduit"));

    const ReadBack ours = readBack(path, clipSpec);
    EXPECT_EQ(ours.frames, 30u);
    EXPECT_TRUE(ours.packsMatch) << qPrintable(ours.mismatch);
    EXPECT_EQ(avidemuxHash(path, "video_0"), ours.hash);
    const TAviParam avi(path);
    EXPECT_TRUE(avi.valid());
    // The extended header counts the frames of all forms together, unlike the main header checked
    // next.
    EXPECT_EQ(avi.extendedHeader().totalFrames(), 30u);
    EXPECT_LT(avi.mainHeader().totalFrames(), 30u); // the first form's frames
    EXPECT_EQ(MediaInfoTrack(path, "General").value("FrameCount").toString().toUInt(), 30u);

    // Random access by frame number, across forms.
    TDVFrameReader reader;
    ASSERT_TRUE(reader.open(path));
    // Jumps from the last form to the first and back into the middle, so a right answer can't come
    // from reading on in sequence.
    for (uint32_t n : {29u, 0u, 17u, 8u}) {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(reader.readFrame(n, frame)) << n;
        TDVTimecode tc;
        // 12 is the number of DIF sequences in a 625-line frame.
        ASSERT_TRUE(DecodeTimecode(frame.data(), 12, tc));
        EXPECT_EQ(tc.frames, ClipFrameTimecode(clipSpec, n).frames) << n;
        // The frame field alone is ambiguous: at 25 frames a second, frames 4 and 29 carry the
        // same one and differ in the seconds.
        EXPECT_EQ(tc.seconds, ClipFrameTimecode(clipSpec, n).seconds) << n;
    }
    std::vector<uint8_t> frame;
    // Frames are numbered from 0, so 30 is the first number past the end.
    EXPECT_FALSE(reader.readFrame(30, frame));
}

TEST(AviWriter, StoppingEarlyStillLeavesAValidFile)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 5;
    const auto frames = EncodeClipFrames(clipSpec, 0, clipSpec.frames);
    ASSERT_EQ(frames.size(), 5u);
    const QString path = dir.filePath("early.avi");
    {
        // The inner scope matters: the writer must be destroyed, and the file thereby finished,
        // before it is read below.
        TAviWriter w;
        AviWriterOptions opt;
        ASSERT_TRUE(w.open(path, opt));
        ASSERT_TRUE(w.writeVideoFrame(frames[0].data(), frames[0].size()));
        ASSERT_TRUE(w.writeVideoFrame(frames[1].data(), frames[1].size()));
        const std::vector<uint8_t> wrongSize(1000, 0);
        EXPECT_FALSE(w.writeVideoFrame(wrongSize.data(), wrongSize.size()));
        EXPECT_FALSE(w.lastError().isEmpty());
        // This frame has the right size, so its refusal comes from the earlier error alone.
        EXPECT_FALSE(w.writeVideoFrame(frames[2].data(), frames[2].size())); // failed writers stay failed
    }                                                                        // the destructor finishes the file
    const TFriendlyAviParam avi(path);
    EXPECT_TRUE(avi.valid());
    // The two accepted frames count; the refused ones left no trace in the stream's length.
    EXPECT_EQ(avi.streams().at(0).length(), 2u);
    const ReadBack back = readBack(path, clipSpec);
    EXPECT_EQ(back.frames, 2u);
    EXPECT_TRUE(back.packsMatch);

    TAviWriter w;
    // The parent folder doesn't exist, and opening must fail rather than create it.
    EXPECT_FALSE(w.open(dir.filePath("missing/folder/x.avi"), AviWriterOptions{}));
    EXPECT_FALSE(w.lastError().isEmpty());
}

TEST(DVFrameReader, RawDVAndFilesThatAreNeither)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    // 525-line frames, so the reader has to find the frame size from the data; there is no
    // container to state it.
    clipSpec.pal = false;
    clipSpec.frames = 12;
    const QString raw = dir.filePath("clip.dv");
    ASSERT_TRUE(WriteRawDV(raw, clipSpec));
    TDVFrameReader::Source source;
    const ReadBack back = readBack(raw, clipSpec, &source);
    EXPECT_EQ(source, TDVFrameReader::Source::RawDV);
    EXPECT_EQ(back.frames, 12u);
    EXPECT_TRUE(back.packsMatch) << qPrintable(back.mismatch);

    const QString text = dir.filePath("notes.txt");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // Longer than a frame of either system (120,000 and 144,000 bytes), so the refusal has to come
    // from the content and not from a lack of data.
    t.write(QByteArray(200000, 'x'));
    t.close();
    TDVFrameReader reader;
    // The same reader is used for three refused opens in a row; each must fail on its own account.
    EXPECT_FALSE(reader.open(text));
    EXPECT_FALSE(reader.lastError().isEmpty());
    EXPECT_FALSE(reader.open(dir.filePath("absent.avi")));
    EXPECT_FALSE(reader.open(dir.path()));
}

// A frame's packs come from its first DIF sequence when they are all there and its header
// block's system fits its size; otherwise from the whole frame, with the same result. The
// sequence is read from its head when the packs are all there, else whole.
TEST(DVFrameReader, PacksFromTheFirstSequenceOrTheWholeFrame)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 4;
    const QString raw = dir.filePath("clip.dv");
    ASSERT_TRUE(WriteRawDV(raw, clipSpec));
    {
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Frame 1: its first sequence's subcode and VAUX blocks blank. Frame 2: its header
        // block says 525/60.
        ASSERT_TRUE(f.seek(DV_FRAME_SIZE_625 + DV_BLOCK_SIZE));
        // The five blocks after the header block are two of subcode and three of VAUX. 0xFF is
        // what an empty pack holds, so timecode and date must come from the later sequences.
        f.write(QByteArray(5 * DV_BLOCK_SIZE, char(0xFF)));
        QByteArray header(1, 0);
        ASSERT_TRUE(f.seek(2 * DV_FRAME_SIZE_625 + 3));
        ASSERT_EQ(f.read(header.data(), 1), 1);
        // The byte after the three-byte block ID has the system in its top bit: set for 625/50,
        // clear for 525/60. The frame keeps its 625 size, so header and size now disagree.
        header[0] = char(uint8_t(header[0]) & 0x7F);
        // Reading the byte moved the position past it, so seek back before writing.
        ASSERT_TRUE(f.seek(2 * DV_FRAME_SIZE_625 + 3));
        f.write(header);
        // Frame 3: the AAUX source pack of its first sequence moved from the fourth audio
        // block to the sixth, past the head, and made to say 32 kHz.
        const qint64 frame3 = 3 * qint64(DV_FRAME_SIZE_625);
        QByteArray pack(5, 0);
        ASSERT_TRUE(f.seek(frame3 + DVAudioBlockOffset(3) + 3));
        ASSERT_EQ(f.read(pack.data(), 5), 5);
        // Makes sure the pack about to be moved really is the AAUX source pack; otherwise the edit
        // below would change something else.
        ASSERT_EQ(int(uint8_t(pack[0])), int(DV_PACK_AAUX_SOURCE));
        // Bits 3 to 5 of the fifth byte hold the sampling frequency, and code 2 means 32 kHz. A
        // byte of 0xC0 would become 0xD0.
        pack[4] = char((uint8_t(pack[4]) & ~0x38) | (2 << 3));
        ASSERT_TRUE(f.seek(frame3 + DVAudioBlockOffset(3) + 3));
        // Blanks the old place. Left there, the pack would be found in the head, and the rest of
        // the sequence would not be needed.
        f.write(QByteArray(5, char(0xFF)));
        ASSERT_TRUE(f.seek(frame3 + DVAudioBlockOffset(5) + 3));
        f.write(pack);
    }
    TDVFrameReader reader;
    ASSERT_TRUE(reader.open(raw));
    EXPECT_EQ(reader.frameCountEstimate(), 4u);
    // Frame 0 is untouched. Frame 1 lacks packs in its first sequence, frame 2 contradicts its
    // size, and frame 3 has its packs in the first sequence, though beyond the head.
    const TPackRead expected[] = {TPackRead::FirstSequence, TPackRead::WholeFrame, TPackRead::WholeFrame,
                                  TPackRead::FirstSequence};
    // Filled with 0xAA so that the zeros expected after the head of frame 0 must have been written
    // by the call and can't be left from the start.
    std::vector<uint8_t> buffer(DV_FRAME_SIZE_625, 0xAA), whole;
    DVFrameLocation loc;
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reader.next(loc));
        DVFrameMeta meta;
        EXPECT_EQ(ReadFramePacks(reader, loc, buffer.data(), meta), expected[i]);
        ASSERT_TRUE(reader.readFrame(i, whole));
        // Puts the reader back in step after the random access, so that next() gives the following
        // frame whatever readFrame did to the position.
        reader.seek(i + 1);
        const DVFrameMeta full = DecodeFrameMeta(whole.data(), 12);
        EXPECT_TRUE(full.hasDatecode && meta.hasDatecode);
        EXPECT_EQ(meta.datecode, full.datecode);
        EXPECT_EQ(meta.timecode.frames, full.timecode.frames);
        EXPECT_EQ(meta.wide, full.wide);
        EXPECT_EQ(meta.is525, full.is525);
        EXPECT_EQ(meta.audio.sampleRate, full.audio.sampleRate);
        // The other sequences of frame 3 were not edited, so 32,000 shows that the first
        // sequence's pack decides, both in the short read and in the full decode.
        EXPECT_EQ(meta.audio.sampleRate, i == 3 ? 32000u : 48000u);
        // What the buffer holds: the head of the sequence and zeros after it, the whole
        // sequence, or the whole frame.
        const size_t real = expected[i] == TPackRead::WholeFrame ? size_t(DV_FRAME_SIZE_625)
                            : i == 3                             ? size_t(DV_SEQUENCE_SIZE)
                                                                 : DV_PACK_HEAD_SIZE;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + ptrdiff_t(real), whole.begin()));
        // True for frame 0 alone, the one case where the head was enough.
        if (real < size_t(DV_SEQUENCE_SIZE)) {
            EXPECT_TRUE(std::all_of(buffer.begin() + ptrdiff_t(real), buffer.begin() + DV_SEQUENCE_SIZE,
                                    [](uint8_t b) { return b == 0; }));
        }
    }
    // A chunk of another size is no DV frame; a frame past the end of the file fails.
    DVFrameMeta meta;
    EXPECT_EQ(ReadFramePacks(reader, DVFrameLocation{0, 1000}, buffer.data(), meta), TPackRead::NotDV);
    // The size is that of a DV frame, but only 100 bytes are left in the file, so this is a failed
    // read and not a foreign chunk.
    EXPECT_EQ(
        ReadFramePacks(reader, DVFrameLocation{4 * DV_FRAME_SIZE_625 - 100, DV_FRAME_SIZE_625}, buffer.data(), meta),
        TPackRead::Failed);
}

// Damaged copies of a multi-form file: cut anywhere, sizes past the end, zero sizes, loops of
// empty chunks. The reader either refuses the file or answers frames that lie inside it.
TEST(DVFrameReader, DamagedFilesNeitherCrashNorHang)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 16;
    const QString path = writeMultiRiff(dir, clipSpec);
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();

    std::vector<QByteArray> variants;
    // Starts with an empty file. The odd step makes the cuts fall at changing alignments, in
    // headers, frames and indexes: about 300 variants for some 2.4 MB.
    for (qsizetype cut = 0; cut < good.size(); cut += 7919) variants.push_back(good.left(cut));
    // Cuts around the headers: after "RIFF", one byte short of the 12-byte form header, right
    // after it, after the next chunk's id and size, and one byte before the end.
    for (qsizetype cut : {qsizetype(4), qsizetype(11), qsizetype(12), qsizetype(20), good.size() - 1})
        variants.push_back(good.left(cut));
    // Overwrites the size that follows the nth occurrence of an id, counted from 0. The search is
    // over raw bytes, so it may also hit an id mentioned inside an index and damage that instead.
    // If there is no such occurrence, the unchanged copy is added, which must pass as well.
    auto patched = [&](const char* id, int nth, uint32_t size) {
        QByteArray b = good;
        qsizetype at = -1;
        for (int i = 0; i <= nth; ++i) at = b.indexOf(id, at + 1);
        if (at >= 0) riff::put32(reinterpret_cast<uint8_t*>(b.data() + at + 4), size);
        variants.push_back(b);
    };
    for (const char* id : {"RIFF", "LIST", "idx1", "indx", "ix00", "00dc", "01wb"})
        for (uint32_t size : {0u, 1u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            patched(id, 0, size);
            patched(id, 1, size);
        }
    {
        // The movi list filled with empty chunks.
        QByteArray b = good;
        const qsizetype movi = b.indexOf("movi");
        // Up to 50,000 headers of 8 bytes each, starting after the list type. A walk gets past
        // them only if it counts the header in each step, as the data size is zero.
        for (qsizetype p = movi + 4; p + 8 <= b.size() && p < movi + 400000; p += 8) {
            std::memcpy(b.data() + p, "JUNK", 4);
            riff::put32(reinterpret_cast<uint8_t*>(b.data() + p + 4), 0);
        }
        variants.push_back(b);
    }
    {
        // Index entries pointing far past the end.
        QByteArray b = good;
        for (qsizetype at = b.indexOf("ix00"); at >= 0; at = b.indexOf("ix00", at + 1))
            for (int e = 0; e < 4 && at + 32 + 8 * e + 4 <= b.size(); ++e)
                riff::put32(reinterpret_cast<uint8_t*>(b.data() + at + 32 + 8 * e), 0xFFFFFF00u);
        variants.push_back(b);
    }

    const QString damaged = dir.filePath("damaged.avi");
    for (size_t v = 0; v < variants.size(); ++v) {
        QFile out(damaged);
        // Truncating matters because the same name is used for each variant: a shorter one would
        // otherwise keep the tail of the one before.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(variants[v]);
        out.close();
        TDVFrameReader reader;
        if (!reader.open(damaged)) {
            EXPECT_FALSE(reader.lastError().isEmpty());
            continue;
        }
        DVFrameLocation loc;
        uint32_t n = 0;
        std::vector<uint8_t> frame;
        // The cap turns an endless run of frames into a failed count below instead of a hanging
        // test.
        while (reader.next(loc) && n < 1000) {
            ASSERT_LE(loc.offset + loc.size, uint64_t(variants[v].size())) << "variant " << v;
            frame.resize(loc.size);
            // The location was just found to lie inside the file, so the read has no excuse to
            // fail.
            ASSERT_TRUE(reader.read(loc, frame.data(), loc.size));
            ++n;
        }
        // Damage may lose frames but must not make the reader answer more than the 16 that were
        // written.
        EXPECT_LE(n, clipSpec.frames) << "variant " << v;
        // Frame 7 may not exist in this variant. The call just has to return.
        reader.seek(7);
    }
}

// A file past 1 GiB: written, read back whole by the frame reader and avidemux, accepted by
// mediainfo, then deleted.
TEST(AviWriter, FilePastOneGibibyte)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 7500; // 5 minutes of PAL with one audio stream: about 1.14 GB
    clipSpec.pictureCycle = 50;
    clipSpec.jumps = {{4000, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}};
    const QString path = dir.filePath("long.avi");
    QString error;
    ASSERT_TRUE(WriteDVClip(path, clipSpec, &error)) << qPrintable(error);
    // 7500 x (144,000 + 7,680) is 1,137,600,000 bytes against 1,073,741,824 in a GiB. Checked
    // first, since a smaller file would not reach the sizes this test is for.
    ASSERT_GT(QFileInfo(path).size(), qint64(1) << 30);

    const ReadBack ours = readBack(path, clipSpec);
    EXPECT_EQ(ours.frames, clipSpec.frames);
    EXPECT_TRUE(ours.packsMatch) << qPrintable(ours.mismatch);
    qint64 bytes = 0;
    EXPECT_EQ(avidemuxHash(path, "video_0", &bytes), ours.hash);
    EXPECT_EQ(bytes, qint64(clipSpec.frames) * DV_FRAME_SIZE_625);
    EXPECT_EQ(MediaInfoTrack(path, "General").value("FrameCount").toString().toUInt(), clipSpec.frames);
    const TAviParam avi(path);
    EXPECT_TRUE(avi.valid());
    EXPECT_EQ(avi.extendedHeader().totalFrames(), clipSpec.frames);
    // Frees the space at once. If an assertion ends the test earlier, the temporary folder's
    // destructor removes the file.
    QFile::remove(path);
}

} // namespace
