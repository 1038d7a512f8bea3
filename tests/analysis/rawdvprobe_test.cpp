// The probe of raw DV files, from their bytes: the formats, the frame count and the first
// frame's packs, for the systems, aspects and sounds a camcorder records.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/rawdvprobe.h"
#include "avi/riff.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Writes a 12-frame raw file per case and checks the probe's formats against the spec it was
// written from. The upper-case DIF name must be taken like the .dv ones.
TEST(RawDVProbe, ReadsFormatsLengthAndFirstPacks)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool pal, wide;
        uint32_t audioRate;
        bool dated;
        int height;
        // In units of 100 ns: 400000 is 1/25 s, and 333667 is 1001/30000 s rounded.
        int64_t period;
        uint32_t bits;
    } cases[] = {
        {"pal.dv", true, false, 48000, true, 576, 400000, 16},
        {"ntsc.DIF", false, true, 32000, true, 480, 333667, 16},
        {"nodate.dv", true, true, 48000, false, 576, 400000, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.wide = c.wide;
        clipSpec.audioRate = c.audioRate;
        clipSpec.frames = 12;
        clipSpec.timecodeStart = {1, 2, 3, 4};
        // The range is half open, so {0, 12} takes the date from all 12 frames.
        if (!c.dated) clipSpec.noDate = {{0, 12}};
        const QString path = dir.filePath(c.name);
        QString error;
        ASSERT_TRUE(WriteRawDV(path, clipSpec, &error)) << error.toStdString();
        TProbeResults r;
        ASSERT_TRUE(ProbeRawDV(path, r));
        EXPECT_TRUE(r.rawDV);
        EXPECT_TRUE(r.dvFound);
        EXPECT_FALSE(r.interleavedFound);
        EXPECT_TRUE(r.videoFound);
        EXPECT_EQ(r.video.compression, riff::fourcc("dvsd"));
        EXPECT_EQ(r.video.width, 720);
        EXPECT_EQ(r.video.height, c.height);
        EXPECT_EQ(r.video.avgTimePerFrame, c.period);
        // The duration is the frame count times the rounded period: 12 * 400000 = 4800000, or 0.48
        // s, for PAL.
        EXPECT_EQ(r.videoDuration, 12 * c.period);
        ASSERT_TRUE(r.audioFound);
        EXPECT_EQ(r.audio.samplesPerSec, c.audioRate);
        EXPECT_EQ(r.audio.bitsPerSample, c.bits);
        EXPECT_EQ(r.audio.channels, 2);
        EXPECT_EQ(r.firstWide, c.wide);
        EXPECT_EQ(r.firstDateValid, c.dated);
        EXPECT_TRUE(r.firstTimecodeValid);
        EXPECT_EQ(r.firstTimecode.hours, 1);
        EXPECT_EQ(r.firstTimecode.frames, 4);
    }
}

TEST(RawDVProbe, CountsWholeFramesOnlyAndRefusesWhatIsNoRawDV)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 5;
    const QString dv = dir.filePath("cut.dv"), avi = dir.filePath("clip.avi"), other = dir.filePath("raw.bin");
    ASSERT_TRUE(WriteRawDV(dv, clipSpec));
    // Copied before the resize below, so this is a whole raw DV stream whose name alone does not
    // say so.
    ASSERT_TRUE(QFile::copy(dv, other));
    ASSERT_TRUE(WriteDVClip(avi, clipSpec));
    QFile f(dv);
    // A PAL frame is 144000 bytes. Of the 720000 written, 577000 stay: four frames and 1000 bytes
    // that must not count as a fifth.
    ASSERT_TRUE(f.resize(4 * 144000 + 1000)); // a last frame cut
    TProbeResults r;
    ASSERT_TRUE(ProbeRawDV(dv, r));
    EXPECT_EQ(r.videoDuration, 4 * 400000);
    EXPECT_TRUE(IsRawDVFile(dv));

    QFile garbage(dir.filePath("garbage.dv"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // More bytes than a PAL frame has, so the file is refused for its content and not for being
    // too short.
    garbage.write(QByteArray(200000, 'x'));
    garbage.close();
    for (const QString& path : {avi, other, garbage.fileName(), dir.filePath("absent.dv")}) {
        SCOPED_TRACE(path.toStdString());
        // Set before each call, so that a false afterwards proves the probe cleared the results
        // although it failed.
        r.videoFound = true;
        EXPECT_FALSE(ProbeRawDV(path, r));
        EXPECT_FALSE(r.videoFound) << "left empty";
    }
    EXPECT_FALSE(IsRawDVFile(avi));
    // ProbeRawDV has just refused this same file, while IsRawDVFile accepts it: the two do not
    // apply the same test.
    EXPECT_TRUE(IsRawDVFile(other)) << "by its content";
}

} // namespace
