// The WAV writer: its header bytes, files that ffmpeg decodes, an interrupted run and the size
// limit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "analysis/wavdest.h"
#include "media/filters/plugin.h"
#include "media/pipeline.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

uint32_t le32At(const QByteArray& b, int at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
           | uint32_t(uint8_t(b[at + 3])) << 24;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file is a valid WAV of its data: RIFF size = file − 8, data size = file − header.
void expectConsistent(const QByteArray& file, uint32_t headerSize)
{
    ASSERT_GE(file.size(), qsizetype(headerSize));
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(le32At(file, 4), uint32_t(file.size()) - 8);
    EXPECT_EQ(file.mid(int(headerSize) - 8, 4), "data");
    EXPECT_EQ(le32At(file, int(headerSize) - 4), uint32_t(file.size()) - headerSize);
}

// audiotestsrc ! caps ! kalviowavdest, with `buffers` buffers (-1: endless).
struct WavPipeline {
    TPipeline p;
    GstElement* sink = nullptr;
    bool build(const QString& path, const char* caps, int buffers, guint64 limit = Tdv_WaveDest::MaxFileSize)
    {
        GstElement* src = p.Add("audiotestsrc");
        GstElement* filter = p.Add("capsfilter");
        sink = p.Add(WAVDEST_FACTORY);
        if (!src || !filter || !sink) return false;
        g_object_set(src, "num-buffers", buffers, "wave", 0 /* sine */, "samplesperbuffer", 1000, nullptr);
        GstCaps* c = gst_caps_from_string(caps);
        g_object_set(filter, "caps", c, nullptr);
        gst_caps_unref(c);
        g_object_set(sink, "size-limit", limit, nullptr);
        TPipeline::SetLocation(sink, path);
        p.UseNoClock();
        return TPipeline::Link(src, filter) && TPipeline::Link(filter, sink);
    }
};

// ffmpeg's reading of a WAV file: its samples as signed 16-bit, empty on failure.
QByteArray ffmpegSamples(const QString& path)
{
    const RunResult r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-"});
    return r.exitCode == 0 ? r.out : QByteArray();
}

} // namespace

TEST(WaveDest, HeaderOfTheFormat)
{
    const auto format = Tdv_WaveDest::PcmFormat(2, 48000, 16);
    const std::vector<uint8_t> expectedFormat = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0, 4, 0, 16, 0, 0, 0};
    EXPECT_EQ(format, expectedFormat);
    const auto header = Tdv_WaveDest::BuildHeader(format, 0x01020304);
    std::vector<uint8_t> expected = {'R', 'I', 'F', 'F', 0x04 + 38, 0x03, 0x02, 0x01, 'W', 'A',
                                     'V', 'E', 'f', 'm', 't',       ' ',  18,   0,    0,   0};
    expected.insert(expected.end(), expectedFormat.begin(), expectedFormat.end());
    expected.insert(expected.end(), {'d', 'a', 't', 'a', 0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(header, expected);
    // Mono 8-bit at 32 kHz: one byte a sample.
    EXPECT_EQ(Tdv_WaveDest::PcmFormat(1, 32000, 8),
              (std::vector<uint8_t>{1, 0, 1, 0, 0x00, 0x7D, 0, 0, 0x00, 0x7D, 0, 0, 1, 0, 8, 0, 0, 0}));
}

TEST(WaveDest, WritesAndFinishesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.wav");
    Tdv_WaveDest w;
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.Start(Tdv_WaveDest::PcmFormat(2, 48000, 16)));
    EXPECT_EQ(w.HeaderSize(), 46u);
    // Empty stream: data size 0, RIFF size HeaderSize − 8.
    ASSERT_TRUE(w.Finish());
    QByteArray file = readFile(path);
    ASSERT_EQ(file.size(), 46);
    EXPECT_EQ(le32At(file, 4), 38u);
    EXPECT_EQ(le32At(file, 42), 0u);

    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    ASSERT_EQ(w.Write(data.data(), 600), Tdv_WaveDest::TWrite::Ok);
    ASSERT_EQ(w.Write(data.data() + 600, 400), Tdv_WaveDest::TWrite::Ok);
    ASSERT_TRUE(w.Close());
    file = readFile(path);
    expectConsistent(file, 46);
    EXPECT_EQ(file.mid(46), QByteArray(reinterpret_cast<const char*>(data.data()), 1000));
    EXPECT_FALSE(Tdv_WaveDest().Open(dir.filePath("missing/a.wav")));
}

// The block that would pass the limit is refused; the file ends before it, header complete.
TEST(WaveDest, SizeLimitEndsTheFileCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("limit.wav");
    Tdv_WaveDest w;
    w.SetSizeLimit(46 + 1000);
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.Start(Tdv_WaveDest::PcmFormat(2, 48000, 16)));
    std::vector<uint8_t> block(400, 0x11);
    EXPECT_EQ(w.Write(block.data(), block.size()), Tdv_WaveDest::TWrite::Ok);
    EXPECT_EQ(w.Write(block.data(), block.size()), Tdv_WaveDest::TWrite::Ok);
    EXPECT_EQ(w.Write(block.data(), block.size()), Tdv_WaveDest::TWrite::TooLarge);
    EXPECT_TRUE(w.LastError().contains("4 Go"));
    EXPECT_EQ(w.DataSize(), 800u);
    EXPECT_EQ(w.Write(block.data(), 200), Tdv_WaveDest::TWrite::Ok); // exactly at the limit
    ASSERT_TRUE(w.Close());
    const QByteArray file = readFile(path);
    EXPECT_EQ(file.size(), 46 + 1000);
    expectConsistent(file, 46);
}

TEST(WaveDestPipeline, FileDecodesInFfmpeg)
{
    struct Case {
        const char* caps;
        int bytesPerFrame;
    };
    QTemporaryDir dir;
    for (const Case c : {Case{"audio/x-raw,format=S16LE,rate=48000,channels=2", 4},
                         Case{"audio/x-raw,format=S16LE,rate=32000,channels=1", 2},
                         Case{"audio/x-raw,format=U8,rate=44100,channels=2", 2}}) {
        SCOPED_TRACE(c.caps);
        const QString path = dir.filePath("out.wav");
        WavPipeline w;
        ASSERT_TRUE(w.build(path, c.caps, 20));
        ASSERT_TRUE(w.p.Play());
        QString error;
        ASSERT_EQ(w.p.WaitForEnd(60000, &error), TPipeline::Outcome::EndOfStream) << error.toStdString();
        // The header is complete at the end of the stream, before the element stops.
        const QByteArray atEos = readFile(path);
        w.p.Reset();
        EXPECT_EQ(readFile(path), atEos);
        ASSERT_EQ(atEos.size(), 46 + 20 * 1000 * c.bytesPerFrame);
        expectConsistent(atEos, 46);
        const QByteArray decoded = ffmpegSamples(path);
        const int channels = c.caps[std::string(c.caps).find("channels=") + 9] - '0';
        EXPECT_EQ(decoded.size(), 20 * 1000 * channels * 2);
        if (c.bytesPerFrame == 2 * channels) EXPECT_EQ(decoded, atEos.mid(46)); // 16-bit: the same samples
    }
}

// Stopped in the middle (set to NULL without end of stream): a valid WAV of what was written.
TEST(WaveDestPipeline, InterruptedRunLeavesAValidFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.wav");
    WavPipeline w;
    ASSERT_TRUE(w.build(path, "audio/x-raw,format=S16LE,rate=48000,channels=2", -1));
    ASSERT_TRUE(w.p.Play());
    QElapsedTimer t;
    t.start();
    while (QFileInfo(path).size() < 2000000 && t.elapsed() < 30000) QThread::msleep(20);
    w.p.Reset();
    const QByteArray file = readFile(path);
    ASSERT_GT(file.size(), 2000000);
    expectConsistent(file, 46);
    EXPECT_EQ((file.size() - 46) % 4, 0);
    EXPECT_EQ(ffmpegSamples(path), file.mid(46));
}

// The element stops at the limit with a French error on the bus and a complete header.
TEST(WaveDestPipeline, LimitPostsAnErrorAndKeepsTheFileValid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.wav");
    WavPipeline w;
    ASSERT_TRUE(w.build(path, "audio/x-raw,format=S16LE,rate=48000,channels=2", 50, 46 + 10 * 4000 + 100));
    ASSERT_TRUE(w.p.Play());
    QString error;
    ASSERT_EQ(w.p.WaitForEnd(60000, &error), TPipeline::Outcome::Error);
    EXPECT_TRUE(error.contains("taille maximale")) << error.toStdString();
    w.p.Reset();
    const QByteArray file = readFile(path);
    EXPECT_EQ(file.size(), 46 + 10 * 4000);
    expectConsistent(file, 46);
    EXPECT_EQ(ffmpegSamples(path).size(), 10 * 4000);
}
