// The file probe on generated clips and on files it must survive.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <cstring>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "media/fileprobe.h"
#include "avi/aviinfo.h"
#include "avi/aviwriter.h"
#include "avi/avipatch.h"
#include "avi/riff.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Writes AVI files whose contents are known, probes them with TdmList and compares the results
// with what was put in. Probe fills the results that Results then gives, so they are read after
// each call. Several tests keep one probe for many files, which shows values left over from the
// file before. The later tests set the two sources of a length, header and stream, against the
// real frame count, and then the direct reading of bytes against the pipeline. Durations are in
// units of 100 ns, so a PAL frame lasts 400000.
TEST(FileProbe, DVType2)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 30;
    clipSpec.wide = true;
    clipSpec.timecodeStart = {1, 2, 3, 4};
    const QString path = dir.filePath("t2.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    TdmList probe;
    ASSERT_TRUE(probe.Probe(path));
    const TProbeResults& r = probe.Results();
    EXPECT_TRUE(r.dvFound);
    EXPECT_EQ(r.streamCount, 2);
    ASSERT_TRUE(r.videoFound);
    EXPECT_EQ(r.video.width, 720);
    EXPECT_EQ(r.video.height, 576);
    EXPECT_EQ(r.video.compression, riff::fourcc("dvsd"));
    EXPECT_EQ(r.video.avgTimePerFrame, 400000);
    // Thirty PAL frames: 12,000,000 units, or 1.2 seconds.
    EXPECT_EQ(r.videoDuration, 30 * 400000);
    ASSERT_TRUE(r.audioFound);
    EXPECT_EQ(r.audio.formatTag, 1);
    EXPECT_EQ(r.audio.samplesPerSec, 48000u);
    // 48000 samples × 2 channels × 2 bytes.
    EXPECT_EQ(r.audio.avgBytesPerSec, 192000u);
    EXPECT_EQ(r.audio.channels, 2);
    EXPECT_EQ(r.audioDuration, 30 * 400000);
    // Type 2 keeps picture and sound in two streams, so there is no interleaved one to report.
    EXPECT_FALSE(r.interleavedFound);
    EXPECT_TRUE(r.firstDateValid);
    TDateTime expected;
    // The clip description sets no date, so this is the one its defaults give to the first frame.
    ASSERT_TRUE(TryEncodeDateTime(2024, 7, 8, 19, 55, 58, 0, expected));
    EXPECT_DOUBLE_EQ(r.firstDateTime, expected);
    EXPECT_TRUE(r.firstTimecodeValid);
    EXPECT_EQ(r.firstTimecode.hours, 1);
    EXPECT_EQ(r.firstTimecode.frames, 4);
    EXPECT_TRUE(r.firstWide);
}

TEST(FileProbe, DVType1ThroughTheDVSplitter)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.dvType = 1;
    clipSpec.pal = false;
    clipSpec.audioRate = 32000;
    clipSpec.frames = 20;
    const QString path = dir.filePath("t1.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    TdmList probe;
    ASSERT_TRUE(probe.Probe(path));
    const TProbeResults& r = probe.Results();
    EXPECT_TRUE(r.dvFound);
    EXPECT_TRUE(r.interleavedFound);
    // Type 1 has a single stream in the file; the video and audio formats checked below come from
    // splitting it.
    EXPECT_EQ(r.streamCount, 1);
    // A little-endian word at byte 16 of the DV format block; its bit 21 is clear for the 60-field
    // system.
    const uint32_t videoSource = riff::le32(r.dvFormatBlock + 16);
    EXPECT_EQ(videoSource & (1u << 21), 0u); // 525/60
    // An empty block would also have bit 21 clear, so the word must hold something for the check
    // above to count.
    EXPECT_NE(videoSource, 0u);
    ASSERT_TRUE(r.videoFound);
    EXPECT_EQ(r.video.height, 480);
    EXPECT_EQ(r.video.compression, riff::fourcc("dvsd"));
    ASSERT_TRUE(r.audioFound);
    EXPECT_EQ(r.audio.samplesPerSec, 32000u);
    EXPECT_EQ(r.audio.bitsPerSample, 16);
    EXPECT_EQ(r.videoDuration, r.audioDuration);
    // An NTSC frame lasts 1001/30000 s, about 333666.67 units. Twenty of them make 6,673,333,
    // while 20 × 333667 gives 6,673,340; the tolerance accepts rounding per frame or on the total.
    EXPECT_NEAR(double(r.videoDuration), 20 * 333667.0, 20);
    EXPECT_TRUE(r.firstDateValid);
    EXPECT_FALSE(r.firstWide);
}

TEST(FileProbe, NonDVStreamsAndStaleFirstFrames)
{
    QTemporaryDir dir;
    ClipSpec dated;
    dated.frames = 5;
    const QString dv = dir.filePath("dated.avi");
    ASSERT_TRUE(WriteDVClip(dv, dated));
    const QString mjpeg = dir.filePath("mjpeg.avi");
    const RunResult made = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                                 "testsrc=size=320x240:rate=25", "-t", "0.4", "-c:v", "mjpeg", mjpeg});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ClipSpec undated;
    undated.frames = 5;
    // The range covers all five frames, so no later frame can supply a date either.
    undated.noDate = {{0, 5}};
    const QString plain = dir.filePath("undated.avi");
    ASSERT_TRUE(WriteDVClip(plain, undated));

    TdmList probe;
    // The dated file goes first on purpose: its date and timecode would remain in the results of
    // the next file if Probe did not clear them.
    ASSERT_TRUE(probe.Probe(dv));
    ASSERT_TRUE(probe.Results().firstDateValid);
    ASSERT_TRUE(probe.Probe(mjpeg));
    const TProbeResults& m = probe.Results();
    EXPECT_FALSE(m.dvFound);
    EXPECT_TRUE(m.videoFound);
    EXPECT_EQ(m.video.compression, riff::fourcc("MJPG"));
    EXPECT_FALSE(m.firstDateValid);
    EXPECT_FALSE(m.firstTimecodeValid);
    EXPECT_EQ(m.firstDateTime, 0);

    // The same order again, now with a second file that is DV too. It has a timecode but no date,
    // so the two flags must be set independently.
    ASSERT_TRUE(probe.Probe(dv));
    ASSERT_TRUE(probe.Probe(plain));
    EXPECT_TRUE(probe.Results().dvFound);
    EXPECT_FALSE(probe.Results().firstDateValid);
    EXPECT_TRUE(probe.Results().firstTimecodeValid);
}

TEST(FileProbe, FilesItMustSurvive)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 10;
    const QString good = dir.filePath("good.avi");
    ASSERT_TRUE(WriteDVClip(good, clipSpec));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray bytes = g.readAll();

    auto write = [&](const char* name, const QByteArray& data) { return WriteTestFile(QDir(dir.path()), name, data); };
    TdmList probe;
    const struct {
        QString path;
        // What Probe must return, not whether it finds streams: a readable file with nothing
        // usable in it still gives true, while a missing path or a directory gives false.
        bool ok;
    } cases[] = {
        {write("text.avi", QByteArray(5000, 'x')), true},
        {write("empty.avi", {}), true},
        {write("cut-header.avi", bytes.left(300)), true},
        {write("cut-data.avi", bytes.left(bytes.size() / 2)), true},
        {write("cut-first-frame.avi", bytes.left(10000)), true},
        {dir.filePath("absent.avi"), false},
        {dir.path(), false},
    };
    // One probe goes through all the cases, so a bad file must not spoil the next one. The cut at
    // 10000 bytes falls inside the first frame, which alone takes 144000.
    for (const auto& c : cases) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(probe.Probe(c.path), c.ok) << qPrintable(c.path);
        EXPECT_LT(t.elapsed(), 5000) << qPrintable(c.path);
        // Only these two surely hold no stream. What is found in the cut files is left open; they
        // just have to return in time.
        if (c.path.endsWith("text.avi") || c.path.endsWith("empty.avi")) {
            EXPECT_FALSE(probe.Results().videoFound);
            EXPECT_FALSE(probe.Results().audioFound);
            EXPECT_FALSE(probe.Results().dvFound);
        }
    }
}

TEST(FileProbe, UnknownInterleavedHandlerIsReadThroughTheOverride)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.dvType = 1;
    clipSpec.frames = 8;
    const QString path = dir.filePath("odd.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    ASSERT_TRUE(WriteAviCodec(path, riff::fourcc("zzdv")));
    // Taken after the codec code was changed, so that the comparison at the end concerns the probe
    // alone.
    const QByteArray before = FileSha1(path);

    TdmList probe;
    // Without an override the unknown code makes the probe fail; the next call reads the same file
    // as dvsd.
    EXPECT_FALSE(probe.Probe(path));
    ASSERT_TRUE(probe.Probe(path, riff::fourcc("dvsd")));
    EXPECT_TRUE(probe.Results().dvFound);
    EXPECT_TRUE(probe.Results().interleavedFound);
    EXPECT_TRUE(probe.Results().firstDateValid);
    // The override acts on the reading only: the file keeps its bytes and its odd code.
    EXPECT_EQ(FileSha1(path), before);
    EXPECT_EQ(ReadAviCodec(path), riff::fourcc("zzdv"));
}

// The lengths of a whole, indexed file come from its header (the splitter is then fed in order,
// without reading the index); a damaged file's come from what the splitter finds in it. Both
// must give the frames the file really holds.
TEST(FileProbe, LengthsAreTheFramesTheFileHolds)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 60;
    clipSpec.pictureCycle = 10;
    // Only ten different frames are encoded; the writer repeats them with i % 10 to reach 60.
    const auto frames = EncodeClipFrames(clipSpec, 0, 10);
    ASSERT_EQ(frames.size(), 10u);
    // Returns the path, or an empty string on failure, which the caller asserts on, since ASSERT
    // macros cannot be used in a lambda that returns a value.
    auto write = [&](const QString& name, int type, uint64_t riffLimit) {
        AviWriterOptions opt;
        opt.dvType = type;
        // For type 1 no audio stream is declared and no samples are written, as the sound travels
        // inside the DV frames.
        if (type == 2) opt.audio = {{48000, 2, 16}};
        opt.riffLimit = riffLimit;
        TAviWriter w;
        // One PAL frame of sound: 48000 / 25 = 1920 samples of 4 bytes, or 7680 bytes.
        const std::vector<uint8_t> samples(1920 * 4, 0);
        bool ok = w.open(dir.filePath(name), opt);
        for (uint32_t i = 0; ok && i < clipSpec.frames; ++i) {
            ok = w.writeVideoFrame(frames[i % 10].data(), frames[i % 10].size());
            if (ok && type == 2) ok = w.writeAudio(0, samples.data(), samples.size());
        }
        return ok && w.finish() ? dir.filePath(name) : QString();
    };
    // Cut to `fraction` of its bytes; 0: just before its second RIFF form, which leaves a whole
    // first form whose index of indexes lists what is gone.
    auto cut = [&](const QString& path, const QString& name, double fraction) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        const QByteArray bytes = f.readAll();
        // AVIX is the form type, 8 bytes after the start of its RIFF chunk, behind the tag and the
        // size. With no second form, indexOf gives -1, keep becomes -9 and the result is an empty
        // path.
        const qsizetype keep = fraction > 0 ? qsizetype(double(bytes.size()) * fraction) : bytes.indexOf("AVIX") - 8;
        return keep > 0 ? WriteTestFile(QDir(dir.path()), name, bytes.left(keep)) : QString();
    };
    // A frame of video, its sound and two 8-byte chunk headers take 151696 bytes, so the limit is
    // 3,033,920 bytes and 60 frames need several RIFF forms.
    const uint64_t twentyFrames = 20 * (144000 + 1920 * 4 + 16);
    // A limit of 1 GiB is far above the 9 MB or so written, so this file stays in one form.
    const QString type2 = write("type2.avi", 2, uint64_t(1) << 30);
    const QString forms2 = write("forms2.avi", 2, twentyFrames);
    const QString forms1 = write("forms1.avi", 1, twentyFrames);
    ASSERT_FALSE(type2.isEmpty());
    ASSERT_FALSE(forms2.isEmpty());
    ASSERT_FALSE(forms1.isEmpty());
    const TAviParam formsHeader(forms2);
    // The small limit must really have led to an extended header, or the cases with several forms
    // would prove nothing.
    ASSERT_TRUE(formsHeader.hasExtendedHeader());

    const struct {
        QString path;
        int64_t frames; // exact; -1: fewer than the 60 written, more than `atLeast`
        int64_t atLeast;
    } cases[] = {
        {type2, 60, 0},
        {forms2, 60, 0},
        {forms1, 60, 0},
        {cut(forms2, "forms2-cut.avi", 0.8), -1, 20},
        {cut(forms2, "forms2-first.avi", 0), -1, 0},
    };
    TdmList probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        ASSERT_TRUE(probe.Probe(c.path));
        const TProbeResults& r = probe.Results();
        ASSERT_TRUE(r.videoFound);
        ASSERT_TRUE(r.audioFound);
        if (c.frames >= 0) {
            EXPECT_EQ(r.videoDuration, c.frames * 400000);
            EXPECT_EQ(r.audioDuration, c.frames * 400000);
        } else {
            // A length copied from the header would be the full 60 frames and fail here. The cut
            // at 0.8 leaves about 48 frames, well over the 20 that one form holds, so the splitter
            // must have gone past the first form.
            EXPECT_LT(r.videoDuration, 60 * 400000);
            EXPECT_GT(r.videoDuration, c.atLeast * 400000);
        }
    }
}

// All the video first, then all the audio, and no index: the splitter has to find its way
// through the file; the probe still ends within its bound with both formats.
TEST(FileProbe, UnindexedNonInterleavedFileEndsWithinItsBound)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 150;
    clipSpec.pictureCycle = 10;
    const auto frames = EncodeClipFrames(clipSpec, 0, 10);
    ASSERT_EQ(frames.size(), 10u);
    const QString path = dir.filePath("stall.avi");
    {
        AviWriterOptions opt;
        opt.dvType = 2;
        opt.audio = {{48000, 2, 16}};
        TAviWriter w;
        ASSERT_TRUE(w.open(path, opt));
        // With 150 frames of 144000 bytes, the first sound comes more than 21 MB into the file.
        for (uint32_t i = 0; i < clipSpec.frames; ++i)
            ASSERT_TRUE(w.writeVideoFrame(frames[i % 10].data(), frames[i % 10].size()));
        const std::vector<uint8_t> silence(1920 * 4, 0);
        for (uint32_t i = 0; i < clipSpec.frames; ++i) ASSERT_TRUE(w.writeAudio(0, silence.data(), silence.size()));
        ASSERT_TRUE(w.finish());
    }
    // The writer has finished and gone out of scope, so the file is complete before it is changed
    // in place.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Removes both the OpenDML and the older index by renaming their tags. JUNK is a chunk that
    // readers skip, and it has the same four letters' length, so no size or offset in the file
    // moves.
    for (const char* id : {"indx", "idx1"})
        for (qsizetype at = bytes.indexOf(id); at >= 0; at = bytes.indexOf(id, at + 1)) bytes.replace(at, 4, "JUNK");
    // Reading left the position at the end; without the seek the changed bytes would be appended
    // to the old ones.
    f.seek(0);
    f.write(bytes);
    f.close();
    TdmList probe;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(probe.Probe(path));
    // The pipeline may use its whole preroll timeout; two more seconds are allowed for the rest of
    // the probe.
    EXPECT_LT(t.elapsed(), TdmList::PREROLL_TIMEOUT_MS + 2000);
    EXPECT_TRUE(probe.Results().videoFound);
    EXPECT_TRUE(probe.Results().audioFound);
}

// A DV file of the usual shapes is read from its header and first frame: the results are those
// of the pipeline, field by field, for either type and system, lengths that round either way,
// 16:9, 12-bit sound, two sound streams, OpenDML, a first frame without date, and files that
// ffmpeg and dvgrab wrote from the real camcorder's capture.
void ExpectSameResults(const TProbeResults& a, const TProbeResults& b)
{
    // These are EXPECT checks, so one run reports every field that differs and not just the first.
    EXPECT_EQ(a.videoFound, b.videoFound);
    EXPECT_EQ(a.video.avgTimePerFrame, b.video.avgTimePerFrame);
    EXPECT_EQ(a.video.bitRate, b.video.bitRate);
    EXPECT_EQ(a.video.width, b.video.width);
    EXPECT_EQ(a.video.height, b.video.height);
    EXPECT_EQ(a.video.compression, b.video.compression);
    EXPECT_EQ(a.video.bitCount, b.video.bitCount);
    EXPECT_EQ(a.video.sizeImage, b.video.sizeImage);
    EXPECT_EQ(a.videoDuration, b.videoDuration);
    EXPECT_EQ(a.audioFound, b.audioFound);
    EXPECT_EQ(a.audio.formatTag, b.audio.formatTag);
    EXPECT_EQ(a.audio.channels, b.audio.channels);
    EXPECT_EQ(a.audio.samplesPerSec, b.audio.samplesPerSec);
    EXPECT_EQ(a.audio.avgBytesPerSec, b.audio.avgBytesPerSec);
    EXPECT_EQ(a.audio.blockAlign, b.audio.blockAlign);
    EXPECT_EQ(a.audio.bitsPerSample, b.audio.bitsPerSample);
    EXPECT_EQ(a.audio.cbSize, b.audio.cbSize);
    EXPECT_EQ(a.audioDuration, b.audioDuration);
    EXPECT_EQ(a.interleavedFound, b.interleavedFound);
    // The block is compared as raw bytes, which covers each of its fields, named or not.
    EXPECT_EQ(0, std::memcmp(a.dvFormatBlock, b.dvFormatBlock, sizeof a.dvFormatBlock));
    EXPECT_EQ(a.dvFound, b.dvFound);
    EXPECT_EQ(a.streamCount, b.streamCount);
    EXPECT_EQ(a.firstDateValid, b.firstDateValid);
    // Compared without tolerance: both ways must decode the same date to the very same number.
    EXPECT_EQ(a.firstDateTime, b.firstDateTime);
    EXPECT_EQ(a.firstTimecodeValid, b.firstTimecodeValid);
    EXPECT_EQ(a.firstTimecode.hours, b.firstTimecode.hours);
    EXPECT_EQ(a.firstTimecode.minutes, b.firstTimecode.minutes);
    EXPECT_EQ(a.firstTimecode.seconds, b.firstTimecode.seconds);
    EXPECT_EQ(a.firstTimecode.frames, b.firstTimecode.frames);
    EXPECT_EQ(a.firstWide, b.firstWide);
}

TEST(FileProbe, DVFilesReadFromTheirBytesAsThePipelineReadsThem)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        ClipSpec clip;
        bool fromBytes; // the usual shapes are read from their bytes
    };
    // The loops below give 20 plain cases: two types, two systems and five lengths. In NTSC, 30
    // frames last exactly 10,010,000 units but 31 last 10,343,666.67, so a different rounding
    // between the two ways would show.
    std::vector<Case> cases;
    for (int type : {1, 2})
        for (bool pal : {true, false})
            for (uint32_t frames : {1u, 7u, 30u, 31u, 301u}) {
                ClipSpec s;
                s.dvType = type;
                s.pal = pal;
                s.frames = frames;
                s.pictureCycle = 3;
                cases.push_back({"plain", s, true});
            }
    ClipSpec wide;
    wide.wide = true;
    wide.timecodeStart = {1, 2, 3, 4};
    cases.push_back({"wide", wide, true});
    for (int type : {1, 2}) {
        ClipSpec twelve;
        twelve.dvType = type;
        twelve.audioRate = 32000;
        cases.push_back({"twelve-bit", twelve, true});
        ClipSpec undated;
        undated.dvType = type;
        undated.noDate = {{0, 3}};
        cases.push_back({"undated", undated, true});
        ClipSpec opendml;
        opendml.dvType = type;
        opendml.frames = 60;
        opendml.pictureCycle = 2;
        // 3 MiB holds about 20 PAL frames, so 60 frames spread over several RIFF forms.
        opendml.riffLimit = 3 << 20;
        cases.push_back({"opendml", opendml, true});
    }
    ClipSpec twoSounds;
    // The one case expected to go through the pipeline on both sides; its results must agree all
    // the same.
    twoSounds.audioStreams = 2;
    cases.push_back({"two sound streams", twoSounds, false});

    std::vector<std::pair<QString, bool>> files;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Named by index, because many cases share the same label.
        const QString path = dir.filePath(QStringLiteral("case%1.avi").arg(i));
        QString error;
        ASSERT_TRUE(WriteDVClip(path, cases[i].clip, &error)) << cases[i].name << ": " << error.toStdString();
        files.push_back({path, cases[i].fromBytes});
    }
    // What other programs write from a real capture.
    const QString real = QStringLiteral(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv");
    // The streams are copied, not encoded again, so only the container is ffmpeg's own.
    const RunResult fromFfmpeg =
        RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", real, "-c", "copy", "-y", dir.filePath("ffmpeg.avi")});
    ASSERT_EQ(fromFfmpeg.exitCode, 0) << fromFfmpeg.err.constData();
    files.push_back({dir.filePath("ffmpeg.avi"), true});
    const RunResult one = GrabTypeOne(real, dir.filePath("grab1-"));
    ASSERT_EQ(one.exitCode, 0) << one.err.constData();
    files.push_back({dir.filePath("grab1-001.avi"), true});
    const QString twoPath = dir.filePath("grab2-001.avi");
    RunResult two;
    // Tries up to three times, until the program ends well and has left a file that is not empty;
    // the size of a missing file counts as 0.
    for (int attempt = 0; attempt < 3 && !(two.exitCode == 0 && QFileInfo(twoPath).size() > 0); ++attempt)
        two = RunProgram("dvgrab", {"-stdin", "-format", "dv2", "-opendml", dir.filePath("grab2-")}, 30000, real);
    ASSERT_EQ(two.exitCode, 0) << two.err.constData();
    files.push_back({twoPath, true});

    TdmList fromBytes, piped;
    // With the shortcut switched off, this probe serves as the reference. ReadFromBytes is checked
    // on both probes below, since otherwise two runs of the same path could agree without
    // comparing anything.
    piped.SetReadDVFromBytes(false);
    for (const auto& [path, expectBytes] : files) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(piped.Probe(path));
        EXPECT_FALSE(piped.ReadFromBytes());
        ASSERT_TRUE(fromBytes.Probe(path));
        EXPECT_EQ(fromBytes.ReadFromBytes(), expectBytes);
        ExpectSameResults(fromBytes.Results(), piped.Results());
    }
}

} // namespace
