#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/displaysettings.h"
#include "analysis/datecodedetector.h"
#include "../text/qstringprint.h"

using namespace kalvio;

namespace {

constexpr double SECOND = 1.0 / 86400;
constexpr int64_t PAL = DV_FRAME_DURATION_625;

TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, v));
    return v;
}

uint8_t Bcd(int v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

// What one synthetic frame carries. The packs sit where a camcorder puts them: timecode in the
// first subcode pack, date and time in the other subcode packs of every sequence, the video
// source control in the VAUX area and the audio source in the first audio block.
struct FramePacks {
    std::optional<TDateTime> date;         // no date packs when empty
    std::optional<TDVRecDateTime> rawDate; // packs written as they stand (impossible dates)
    bool timecode = true;
    TDVTimecode tc{};
    bool vsc = true; // video source control pack
    bool wide = false;
    bool audio = true; // audio source pack
    uint8_t rateCode = 0, quantCode = 0;
    bool mono = false;
    uint8_t headerByte = 0xBF;
    int sequences = 12;
};

std::vector<uint8_t> MakeFrame(const FramePacks& s)
{
    std::vector<uint8_t> f(size_t(s.sequences) * DV_SEQUENCE_SIZE, 0xFF);
    f[3] = s.headerByte;
    f[12] = 0xF8; // DISP 7 means 16:9
    auto put = [&](int at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), f.begin() + at);
    };
    if (s.timecode)
        put(DVSubcodePackOffset(1, 0),
            {DV_PACK_TIMECODE, Bcd(s.tc.frames), Bcd(s.tc.seconds), Bcd(s.tc.minutes), Bcd(s.tc.hours)});
    if (s.vsc)
        put(DVVauxPackOffset(3, 0), {DV_PACK_VAUX_SOURCE_CONTROL, 0xFF, uint8_t(s.wide ? 0xFF : 0xF8), 0xFF, 0xFF});
    if (s.audio)
        put(DVAudioBlockOffset(0) + 3, {DV_PACK_AAUX_SOURCE, 0xFF, uint8_t(s.mono ? 0x20 : 0x00), 0xFF,
                                        uint8_t(0xC0 | (s.rateCode << 3) | s.quantCode)});
    if (s.date) {
        DateTimeParts p;
        EXPECT_TRUE(DecodeDateTime(*s.date, p));
        StampRecDateTime(f.data(), s.sequences,
                         TDVRecDateTime{p.year, uint8_t(p.month), uint8_t(p.day), uint8_t(p.hour), uint8_t(p.minute),
                                        uint8_t(p.second)});
    } else if (s.rawDate) {
        StampRecDateTime(f.data(), s.sequences, *s.rawDate);
    }
    return f;
}

// A recording at 25 frames a second from `base` whose date steps by `jump` seconds between
// frames jumpAt − 1 and jumpAt (a step of 1 is the ordinary pace).
struct Recording {
    TDateTime base = At(2024, 7, 8, 19, 55, 0);
    int jumpAt = 1 << 30;
    int jump = 1;
    int seconds(int i) const { return i < jumpAt ? i / 25 : (jumpAt - 1) / 25 + jump + (i - jumpAt) / 25; }
    FramePacks frame(int i) const
    {
        FramePacks s;
        const int sec = seconds(i);
        s.date = base + sec * SECOND;
        s.tc = TDVTimecode{uint8_t(sec / 3600 % 24), uint8_t(sec / 60 % 60), uint8_t(sec % 60), uint8_t(i % 25)};
        return s;
    }
};

using Scenes = std::vector<std::pair<uint32_t, uint32_t>>; // first frame, frame after the last

struct TextEvent {
    uint32_t frame;
    QString line1, line2;
};

// A detector with its callbacks recorded.
struct Harness {
    Tdv_sceneDetect det;
    Scenes scenes;
    std::vector<TextEvent> texts;
    std::vector<std::string> calls;
    int stops = 0;

    Harness()
    {
        det.OnScene = [this](const TDVFrameInfo& start, const TDVFrameInfo& current) {
            scenes.emplace_back(start.frameNumber, current.frameNumber);
            calls.push_back("scene");
        };
        det.OnStop = [this] {
            ++stops;
            calls.push_back("stop");
        };
    }
    void listenText()
    {
        det.SetTextCallback([this](const TDVFrameInfo& current, const QString& l1, const QString& l2) {
            texts.push_back({current.frameNumber, l1, l2});
            calls.push_back(l1.isEmpty() && l2.isEmpty() ? "text-empty" : "text");
        });
    }
    void feed(const FramePacks& s)
    {
        const auto f = MakeFrame(s);
        det.processSample(f.data(), f.size());
    }
    bool shown() const
    {
        QString l1, l2;
        det.LatestLines(l1, l2);
        return !l1.isEmpty() || !l2.isEmpty();
    }
};

using Intervals = std::vector<std::pair<int, int>>; // inclusive

// Feeds frames 0..count−1 and gathers the frames on which the lines are shown.
Intervals ShownFrames(Harness& h, const Recording& rec, int count)
{
    Intervals shown;
    for (int i = 0; i < count; ++i) {
        h.feed(rec.frame(i));
        if (!h.shown()) continue;
        if (!shown.empty() && shown.back().second == i - 1)
            shown.back().second = i;
        else
            shown.emplace_back(i, i);
    }
    return shown;
}

class SceneDetectTest : public ::testing::Test {
protected:
    void SetUp() override { SetDisplaySettings(TDisplaySettings{}); }
    void TearDown() override { SetDisplaySettings(TDisplaySettings{}); }
};

TEST(SceneDetectTypes, AcceptedInput)
{
    using M = Tdv_sceneDetect::TMajorType;
    EXPECT_TRUE(Tdv_sceneDetect::acceptsCaps(M::InterleavedDV, ""));
    EXPECT_TRUE(Tdv_sceneDetect::acceptsCaps(M::InterleavedDV, "dvsl"));
    EXPECT_TRUE(Tdv_sceneDetect::acceptsCaps(M::Video, "dvsd"));
    EXPECT_FALSE(Tdv_sceneDetect::acceptsCaps(M::Video, "dvhd"));
    EXPECT_FALSE(Tdv_sceneDetect::acceptsCaps(M::Video, "RGB24"));
    EXPECT_FALSE(Tdv_sceneDetect::acceptsCaps(M::Other, "dvsd"));

    EXPECT_TRUE(Tdv_sceneDetect::AcceptsMediaType("video/x-dv"));
    EXPECT_FALSE(Tdv_sceneDetect::AcceptsMediaType("video/x-raw"));
    EXPECT_FALSE(Tdv_sceneDetect::AcceptsMediaType("video/x-dvd"));
    EXPECT_FALSE(Tdv_sceneDetect::AcceptsMediaType("audio/x-raw"));
    EXPECT_FALSE(Tdv_sceneDetect::AcceptsMediaType(nullptr));
}

TEST_F(SceneDetectTest, DateSteps)
{
    const struct {
        int jump;
        bool cut;
    } cases[] = {
        {1, false},  {0, false},  {4, false}, {5, false},  {6, true},
        {-4, false}, {-5, false}, {-6, true}, {-10, true}, {3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump);
        Harness h;
        Recording rec;
        rec.jumpAt = 50;
        rec.jump = c.jump;
        h.det.start(PAL);
        for (int i = 0; i < 100; ++i) h.feed(rec.frame(i));
        const Scenes during = c.cut ? Scenes{{0, 50}} : Scenes{};
        const Scenes all = c.cut ? Scenes{{0, 50}, {50, 100}} : Scenes{{0, 100}};
        EXPECT_EQ(h.scenes, during);
        h.det.stop();
        EXPECT_EQ(h.scenes, all);
    }
}

TEST_F(SceneDetectTest, StepsAtTheThreshold)
{
    // Every frame 5 s (then 6 s) after the one before, across many times of day: five seconds
    // is not more than five, whatever the rounding of the day fractions.
    for (const int step : {5, 6}) {
        SCOPED_TRACE(step);
        Harness h;
        h.det.start(PAL);
        const TDateTime base = At(2011, 3, 14, 0, 0, 0);
        const int frames = 3000;
        for (int i = 0; i < frames; ++i) {
            FramePacks s;
            s.date = base + double(i) * step * SECOND;
            s.sequences = 10;
            s.headerByte = 0x3F;
            h.feed(s);
        }
        EXPECT_EQ(h.scenes.size(), step == 5 ? 0u : size_t(frames - 1));
    }
}

TEST_F(SceneDetectTest, UndatedFrames)
{
    // Frames gapAt .. gapAt + gapLength − 1 carry no date (or an impossible one) inside a
    // recording of 100 frames; the dates go on at the ordinary pace afterwards.
    const struct {
        int gapAt, gapLength;
        bool impossible;
        Scenes scenes; // during the stream
    } cases[] = {
        {50, 1, false, {{0, 50}}},
        {50, 10, false, {{0, 50}}},
        {50, 12, false, {{0, 50}}},
        {50, 13, false, {{0, 50}, {50, 63}}},
        {50, 20, false, {{0, 50}, {50, 70}}},
        {50, 10, true, {{0, 50}}},
        {50, 20, true, {{0, 50}, {50, 70}}},
        // At the start of a run: no cut at frame 0, the gap rule alone decides.
        {0, 1, false, {}},
        {0, 12, false, {}},
        {0, 13, false, {{0, 13}}},
        {0, 20, true, {{0, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gapAt << "+" << c.gapLength << (c.impossible ? " impossible" : ""));
        Harness h;
        Recording rec;
        h.det.start(PAL);
        for (int i = 0; i < 100; ++i) {
            FramePacks s = rec.frame(i);
            if (i >= c.gapAt && i < c.gapAt + c.gapLength) {
                s.date.reset();
                if (c.impossible) s.rawDate = TDVRecDateTime{2024, 4, 31, 12, 0, 0};
            }
            h.feed(s);
            const TDVFrameInfo info = h.det.LastFrameInfo();
            EXPECT_EQ(info.dateValid, s.date ? 1 : 0) << i;
            if (!s.date) {
                EXPECT_EQ(info.dateTime, 0) << i;
            }
        }
        EXPECT_EQ(h.scenes, c.scenes);
        h.det.stop();
        const uint32_t lastStart = c.scenes.empty() ? 0 : c.scenes.back().second;
        EXPECT_EQ(h.scenes.back(), std::make_pair(lastStart, 100u));
    }
}

struct Format {
    int valid, wide, system525;
    uint32_t sampleRate, bitsPerSample, channels;
};

TEST_F(SceneDetectTest, FormatChanges)
{
    // Frames from 50 on changed; a missing pack keeps the value of the frame before.
    const struct {
        const char* name;
        void (*change)(FramePacks&);
        bool cut;
        Format last; // of the last frame
    } cases[] = {
        {"16:9", [](FramePacks& s) { s.wide = true; }, true, {1, 1, 0, 48000, 16, 2}},
        {"32 kHz", [](FramePacks& s) { s.rateCode = 2; }, true, {1, 0, 0, 32000, 16, 2}},
        {"12 bits", [](FramePacks& s) { s.quantCode = 1; }, true, {1, 0, 0, 48000, 12, 2}},
        {"525/60 header", [](FramePacks& s) { s.headerByte = 0x3F; }, true, {1, 0, 1, 48000, 16, 2}},
        {"mono", [](FramePacks& s) { s.mono = true; }, false, {1, 0, 0, 48000, 16, 1}},
        {"no audio pack",
         [](FramePacks& s) {
             s.audio = false;
             s.rateCode = 2;
         },
         false,
         {0, 0, 0, 48000, 16, 2}},
        {"no aspect pack",
         [](FramePacks& s) {
             s.vsc = false;
             s.wide = true;
         },
         false,
         {0, 0, 0, 48000, 16, 2}},
        {"unknown header", [](FramePacks& s) { s.headerByte = 0x7F; }, false, {1, 0, 0, 48000, 16, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Recording rec;
        h.det.start(PAL);
        for (int i = 0; i < 100; ++i) {
            FramePacks s = rec.frame(i);
            if (i >= 50) c.change(s);
            h.feed(s);
        }
        const Scenes want = c.cut ? Scenes{{0, 50}} : Scenes{};
        EXPECT_EQ(h.scenes, want);
        const TDVFrameInfo last = h.det.LastFrameInfo();
        EXPECT_EQ(last.formatValid, c.last.valid);
        EXPECT_EQ(last.wide, c.last.wide);
        EXPECT_EQ(last.system525, c.last.system525);
        EXPECT_EQ(last.sampleRate, c.last.sampleRate);
        EXPECT_EQ(last.bitsPerSample, c.last.bitsPerSample);
        EXPECT_EQ(last.channels, c.last.channels);
    }
}

TEST_F(SceneDetectTest, FormatChangeRestartsTheDateReference)
{
    // The first 16:9 frame also jumps 10 s: one scene only, ending at the last 4:3 frame.
    Harness h;
    Recording rec;
    rec.jumpAt = 50;
    rec.jump = 10;
    h.det.start(PAL);
    for (int i = 0; i < 80; ++i) {
        FramePacks s = rec.frame(i);
        s.wide = i >= 50;
        h.feed(s);
    }
    EXPECT_EQ(h.scenes, (Scenes{{0, 50}}));
    // The next jump is compared again.
    FramePacks s = rec.frame(80);
    s.wide = true;
    s.date = *s.date + 60 * SECOND;
    h.feed(s);
    EXPECT_EQ(h.scenes, (Scenes{{0, 50}, {50, 80}}));
}

TEST_F(SceneDetectTest, FormatChangeAndLostDateOnOneFrame)
{
    Harness h;
    Recording rec;
    h.det.start(PAL);
    for (int i = 0; i < 60; ++i) {
        FramePacks s = rec.frame(i);
        if (i >= 50) {
            s.wide = true;
            s.date.reset();
        }
        h.feed(s);
    }
    // The format change closes the scene, then the date rule closes the one that began at the
    // same frame.
    EXPECT_EQ(h.scenes, (Scenes{{0, 50}, {50, 50}}));
}

TEST_F(SceneDetectTest, DisplayAtEachScene)
{
    const struct {
        int jump; // at frame 200
        Intervals shown;
    } cases[] = {
        {3, {{0, 122}, {200, 324}}}, {2, {{0, 122}}}, {1, {{0, 122}}}, {0, {{0, 122}}}, {-1, {{0, 122}, {200, 324}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump);
        Harness h;
        h.listenText();
        h.det.SetDisplayMode(Tdv_sceneDetect::dmEachScene);
        h.det.start(PAL);
        Recording rec;
        rec.jumpAt = 200;
        rec.jump = c.jump;
        EXPECT_EQ(ShownFrames(h, rec, 360), c.shown);
        // The text callback hears of the lines appearing and disappearing.
        std::vector<uint32_t> cleared, appeared;
        for (size_t k = 0; k < h.texts.size(); ++k) {
            if (h.texts[k].line1.isEmpty())
                cleared.push_back(h.texts[k].frame);
            else if (k == 0 || h.texts[k - 1].line1.isEmpty())
                appeared.push_back(h.texts[k].frame);
        }
        std::vector<uint32_t> wantCleared, wantAppeared;
        for (const auto& [from, to] : c.shown) {
            wantAppeared.push_back(uint32_t(from));
            wantCleared.push_back(uint32_t(to + 1));
        }
        EXPECT_EQ(appeared, wantAppeared);
        EXPECT_EQ(cleared, wantCleared);
    }
}

TEST_F(SceneDetectTest, DisplayAtEachDay)
{
    const struct {
        const char* name;
        TDateTime base;
        int jump; // at frame 200
        Intervals shown;
    } cases[] = {
        // 23:59:50 plus 10 s is midnight at frame 250.
        {"midnight", At(2024, 12, 31, 23, 59, 50), 1, {{0, 122}, {250, 374}}},
        {"same day", At(2024, 7, 8, 10, 0, 0), 7200, {{0, 122}}},
        {"next day", At(2024, 7, 8, 10, 0, 0), 86400, {{0, 122}, {200, 324}}},
        {"same day of the next month", At(2024, 7, 8, 10, 0, 0), 31 * 86400, {{0, 122}, {200, 324}}},
        {"back to the day before", At(2024, 7, 8, 10, 0, 0), -86400, {{0, 122}, {200, 324}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.det.SetDisplayMode(Tdv_sceneDetect::dmEachDay);
        h.det.start(PAL);
        Recording rec;
        rec.base = c.base;
        rec.jumpAt = 200;
        rec.jump = c.jump;
        EXPECT_EQ(ShownFrames(h, rec, 400), c.shown);
    }
}

TEST_F(SceneDetectTest, DisplayOnceAndAlways)
{
    const struct {
        int mode;
        double seconds; // < 0: not set
        Intervals shown;
    } cases[] = {
        {Tdv_sceneDetect::dmOnce, -1, {{0, 122}}},
        {Tdv_sceneDetect::dmOnce, 2, {{0, 47}}},
        {Tdv_sceneDetect::dmAlways, 2, {{0, 199}}},
        // A jump does not bring the text back in mode 1.
        {Tdv_sceneDetect::dmOnce, 1, {{0, 22}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.seconds);
        Harness h;
        h.det.SetDisplayMode(c.mode);
        Recording rec;
        rec.jumpAt = 100;
        rec.jump = 3600;
        // Two runs: the countdown starts again with each.
        for (int run = 0; run < 2; ++run) {
            h.det.start(PAL);
            if (c.seconds >= 0) h.det.SetDisplaySeconds(c.seconds);
            EXPECT_EQ(ShownFrames(h, rec, 200), c.shown) << "run " << run;
            h.det.stop();
        }
    }
}

TEST_F(SceneDetectTest, DisplaySecondsToFrames)
{
    const struct {
        int64_t avgTimePerFrame;
        double seconds;
        int frames;
    } cases[] = {
        {0, 2, Tdv_sceneDetect::DefaultDisplayFrames}, // unknown frame rate: kept
        {PAL, 2, 50},
        {DV_FRAME_DURATION_525, 5, 150},
        {PAL, 0, 0},
        {PAL, std::nan(""), Tdv_sceneDetect::DefaultDisplayFrames},
        {PAL, 1e300, Tdv_sceneDetect::DefaultDisplayFrames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Tdv_sceneDetect det;
        det.start(c.avgTimePerFrame);
        det.SetDisplaySeconds(c.seconds);
        EXPECT_EQ(det.DisplayFrames(), c.frames);
        EXPECT_EQ(det.AvgTimePerFrame(), c.avgTimePerFrame);
    }
    // The frame duration may come after the start.
    Tdv_sceneDetect det;
    det.start(0);
    det.setAvgTimePerFrame(PAL);
    det.SetDisplaySeconds(4);
    EXPECT_EQ(det.DisplayFrames(), 100);
}

TEST_F(SceneDetectTest, TextEventsOnlyWhenALineChanges)
{
    const struct {
        const char* template1;
        const char* template2;
        int events; // over 100 frames at 25 frames a second, then one at stop
    } cases[] = {
        {"%D1", "%D2", 4}, // the time changes every 25 frames
        {"%D1", "", 1},    // the date never
        {"%T", "", 100},   // the timecode every frame
        {"", "", 0},       // nothing to say
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.template1 + std::string(" / ") + c.template2);
        SetDisplayLineTemplates(c.template1, c.template2);
        Harness h;
        h.listenText();
        h.det.start(PAL);
        Recording rec;
        for (int i = 0; i < 100; ++i) h.feed(rec.frame(i));
        EXPECT_EQ(h.texts.size(), size_t(c.events));
        h.det.stop();
        if (c.events > 0) {
            ASSERT_EQ(h.texts.size(), size_t(c.events + 1));
            EXPECT_EQ(h.texts.back().frame, 100u);
            EXPECT_TRUE(h.texts.back().line1.isEmpty() && h.texts.back().line2.isEmpty());
        } else {
            EXPECT_TRUE(h.texts.empty());
        }
    }
}

TEST_F(SceneDetectTest, LinesFollowTheSettings)
{
    TDisplaySettings s;
    s.lineTemplate1 = "Le %d1 à %D2";
    s.lineTemplate2 = "TC %t";
    s.timeShift = 1.0 / 24;
    SetDisplaySettings(s);
    Harness h;
    h.listenText();
    h.det.start(PAL);
    FramePacks f;
    f.date = At(2024, 7, 8, 23, 30, 5);
    f.tc = TDVTimecode{1, 2, 3, 4};
    h.feed(f);
    ASSERT_EQ(h.texts.size(), 1u);
    EXPECT_EQ(h.texts[0].frame, 0u);
    EXPECT_EQ(h.texts[0].line1, "Le 09/07/2024 à 00:30:05");
    EXPECT_EQ(h.texts[0].line2, "TC 1:02:03:04");
    QString l1, l2;
    h.det.LatestLines(l1, l2);
    EXPECT_EQ(l1, h.texts[0].line1);
    EXPECT_EQ(l2, h.texts[0].line2);

    // Settings changed while streaming apply from the next frame.
    SetDisplayDateFormats("yyyy", "hh");
    SetDisplayTimeShift(0);
    f.date.reset();
    f.tc.frames = 5;
    h.feed(f);
    ASSERT_EQ(h.texts.size(), 2u);
    EXPECT_EQ(h.texts[1].line1, "Le  à ");
    EXPECT_EQ(h.texts[1].line2, "TC 1:02:03:05");
    f.date = At(2024, 7, 8, 23, 30, 5);
    f.timecode = false;
    h.feed(f);
    EXPECT_EQ(h.texts.back().line1, "Le 2024 à 23");
    EXPECT_EQ(h.texts.back().line2, "TC ");
}

// Templates of one run (a subtitle run's, filled for its file) take the place of the shared
// ones for that run only: the shared settings keep theirs, and after the stop the detector,
// reused for the next file, builds from the shared templates again.
TEST_F(SceneDetectTest, RunTemplatesLastOneRun)
{
    TDisplaySettings s;
    s.lineTemplate1 = "Partagé %D1";
    s.lineTemplate2 = "%T";
    SetDisplaySettings(s);
    Harness h;
    FramePacks f;
    f.date = At(2024, 7, 8, 23, 30, 5);
    f.tc = TDVTimecode{1, 2, 3, 4};
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own templates" : "next run");
        h.texts.clear();
        h.listenText();
        if (own) h.det.SetLineTemplates("Film a.avi le %D1", "[%T]");
        h.det.start(PAL);
        h.feed(f);
        ASSERT_EQ(h.texts.size(), 1u);
        EXPECT_EQ(h.texts[0].line1, own ? "Film a.avi le 08/07/2024" : "Partagé 08/07/2024");
        EXPECT_EQ(h.texts[0].line2, own ? "[1:02:03:04]" : "1:02:03:04");
        EXPECT_EQ(DisplaySettings().lineTemplate1, "Partagé %D1");
        h.det.stop();
    }
}

TEST_F(SceneDetectTest, StopReportsInOrderAndResets)
{
    Harness h;
    h.listenText();
    h.det.start(PAL);
    Recording rec;
    for (int i = 0; i < 60; ++i) h.feed(rec.frame(i));
    h.calls.clear();
    h.det.stop();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"scene", "text-empty", "stop"}));
    EXPECT_EQ(h.scenes, (Scenes{{0, 60}}));
    EXPECT_FALSE(h.det.Running());

    // A new run of another recording, a year later: frames from 0, no cut at its first frame,
    // and the text callback was dropped by the stop.
    h.texts.clear();
    h.calls.clear();
    h.scenes.clear();
    h.det.start(PAL);
    EXPECT_TRUE(h.det.Running());
    EXPECT_FALSE(h.det.decodedFrameSinceStart());
    rec.base = At(2025, 7, 8, 8, 0, 0);
    for (int i = 0; i < 30; ++i) h.feed(rec.frame(i));
    EXPECT_TRUE(h.det.decodedFrameSinceStart());
    EXPECT_TRUE(h.scenes.empty());
    EXPECT_EQ(h.det.LastFrameInfo().frameNumber, 29u);
    h.det.stop();
    EXPECT_EQ(h.scenes, (Scenes{{0, 30}}));
    EXPECT_TRUE(h.texts.empty());
    EXPECT_EQ(h.stops, 2);

    // With the text hidden at the end, no empty event at stop.
    Harness hidden;
    hidden.listenText();
    hidden.det.SetDisplayMode(Tdv_sceneDetect::dmOnce);
    hidden.det.start(PAL);
    ShownFrames(hidden, rec, 130);
    hidden.calls.clear();
    hidden.det.stop();
    EXPECT_EQ(hidden.calls, (std::vector<std::string>{"scene", "stop"}));
}

TEST_F(SceneDetectTest, OtherSamplesOnlyCount)
{
    const size_t sizes[] = {0, 1000, 119999, 143999, 144001, 240000};
    Harness h;
    h.listenText();
    h.det.start(PAL);
    Recording rec;
    h.feed(rec.frame(0));
    const TDVFrameInfo first = h.det.LastFrameInfo();
    std::vector<uint8_t> other(240000, 0xFF);
    std::memcpy(other.data(), MakeFrame(rec.frame(100)).data(), DV_FRAME_SIZE_625);
    int64_t count = 1;
    for (const size_t size : sizes) {
        h.det.processSample(other.data(), size);
        EXPECT_EQ(h.det.SampleCount(), ++count) << size;
    }
    h.det.processSample(nullptr, DV_FRAME_SIZE_625);
    EXPECT_EQ(h.det.SampleCount(), ++count);
    EXPECT_EQ(h.det.LastFrameInfo().frameNumber, first.frameNumber);
    EXPECT_EQ(h.det.LastFrameInfo().dateTime, first.dateTime);
    EXPECT_EQ(h.det.CurrentFrameInfo().frameNumber, 1u);
    EXPECT_EQ(h.texts.size(), 1u);
    EXPECT_TRUE(h.scenes.empty());

    // The next frame is frame 1, and its blocks carry its sample number.
    h.feed(rec.frame(1));
    EXPECT_EQ(h.det.LastFrameInfo().frameNumber, 1u);
    TMetadataBlock blocks[METADATA_SLOTS];
    h.det.MetadataBlocks(blocks);
    EXPECT_EQ(blocks[0].sampleNumber, count);
    EXPECT_EQ(h.det.SampleCount(), count + 1);
}

// The scan source hands over a frame's first DIF sequence alone when every pack is there: the
// detector must see the same frames as from whole ones.
TEST_F(SceneDetectTest, FirstSequencesActLikeWholeFrames)
{
    // Date jumps, an undated stretch, a change to 16:9, then frames missing a pack in their
    // first sequence (sent whole by the source, so fed whole here too).
    Recording rec;
    rec.jumpAt = 40;
    rec.jump = 30;
    const auto frameAt = [&rec](int i) {
        FramePacks s = rec.frame(i);
        if (i >= 60 && i < 80) s.date.reset();
        if (i >= 100) s.wide = true;
        if (i >= 120) s.audio = false;
        return s;
    };
    Harness whole, heads;
    whole.listenText();
    heads.listenText();
    whole.det.start(PAL);
    heads.det.start(PAL);
    int viaHeads = 0;
    for (int i = 0; i < 140; ++i) {
        const auto f = MakeFrame(frameAt(i));
        whole.det.processSample(f.data(), f.size());
        DVFrameMeta meta;
        if (DecodeFrameMetaFromFirstSequence(f.data(), meta)) {
            heads.det.processFirstSequence(f.data());
            ++viaHeads;
        } else {
            heads.det.processSample(f.data(), f.size());
        }
        const TDVFrameInfo a = whole.det.LastFrameInfo(), b = heads.det.LastFrameInfo();
        ASSERT_TRUE(a.frameNumber == b.frameNumber && a.dateValid == b.dateValid && a.dateTime == b.dateTime
                    && a.timecodeValid == b.timecodeValid && a.timecode.frames == b.timecode.frames
                    && a.timecode.seconds == b.timecode.seconds && a.formatValid == b.formatValid && a.wide == b.wide
                    && a.system525 == b.system525 && a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample
                    && a.channels == b.channels)
            << "frame " << i;
    }
    EXPECT_EQ(viaHeads, 100); // the dated frames with all their packs in the first sequence
    whole.det.stop();
    heads.det.stop();
    EXPECT_EQ(heads.scenes, whole.scenes);
    EXPECT_EQ(heads.scenes, (Scenes{{0, 40}, {40, 60}, {60, 80}, {80, 100}, {100, 140}}));
    ASSERT_EQ(heads.texts.size(), whole.texts.size());
    for (size_t i = 0; i < whole.texts.size(); ++i) {
        EXPECT_EQ(heads.texts[i].frame, whole.texts[i].frame);
        EXPECT_EQ(heads.texts[i].line1, whole.texts[i].line1);
    }

    // A first sequence that lacks a pack, or any bytes, only counts.
    Harness h;
    h.det.start(PAL);
    FramePacks noTimecode = rec.frame(0);
    noTimecode.timecode = false;
    h.det.processFirstSequence(MakeFrame(noTimecode).data());
    h.det.processFirstSequence(nullptr);
    EXPECT_EQ(h.det.SampleCount(), 2);
    EXPECT_FALSE(h.det.decodedFrameSinceStart());
    // An NTSC head makes a 29.97 frame.
    FramePacks ntsc = rec.frame(0);
    ntsc.headerByte = 0x3F;
    ntsc.sequences = 10;
    h.det.processFirstSequence(MakeFrame(ntsc).data());
    EXPECT_EQ(h.det.FrameDuration(), DV_FRAME_DURATION_525);
    EXPECT_EQ(h.det.LastFrameInfo().system525, 1);
}

TEST_F(SceneDetectTest, FrameRecordsAndBlocks)
{
    Tdv_sceneDetect det;
    det.start(PAL);
    TMetadataBlock blocks[METADATA_SLOTS];
    det.MetadataBlocks(blocks);
    EXPECT_EQ(blocks[0].sampleNumber, -1);
    EXPECT_EQ(det.FrameDuration(), 0);

    FramePacks pal;
    pal.date = At(2003, 2, 1, 9, 8, 7);
    pal.tc = TDVTimecode{0, 12, 34, 21};
    pal.wide = true;
    pal.rateCode = 2;
    pal.quantCode = 1;
    pal.mono = true;
    auto bytes = MakeFrame(pal);
    for (int i = 0; i < 12; ++i) bytes[size_t(i) * DV_SEQUENCE_SIZE + 200] = uint8_t(i); // marks
    det.processSample(bytes.data(), bytes.size());

    const TDVFrameInfo last = det.LastFrameInfo();
    EXPECT_EQ(last.frameNumber, 0u);
    EXPECT_EQ(last.dateValid, 1);
    EXPECT_EQ(last.dateTime, At(2003, 2, 1, 9, 8, 7));
    EXPECT_EQ(last.timecodeValid, 1);
    EXPECT_EQ(last.timecode.minutes, 12);
    EXPECT_EQ(last.timecode.frames, 21);
    EXPECT_EQ(last.formatValid, 1);
    EXPECT_EQ(last.wide, 1);
    EXPECT_EQ(last.system525, 0);
    EXPECT_EQ(last.sampleRate, 32000u);
    EXPECT_EQ(last.bitsPerSample, 12u);
    EXPECT_EQ(last.channels, 1u);
    const TDVFrameInfo current = det.CurrentFrameInfo();
    EXPECT_EQ(current.frameNumber, 1u);
    EXPECT_EQ(current.dateTime, last.dateTime);
    EXPECT_EQ(det.FrameDuration(), PAL);

    det.MetadataBlocks(blocks);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(0, std::memcmp(blocks[i].bytes, bytes.data() + size_t(i) * DV_SEQUENCE_SIZE, METADATA_BLOCK_BYTES))
            << i;
        EXPECT_EQ(blocks[i].sampleNumber, 0);
    }

    // A 525/60 frame fills the first ten slots only.
    FramePacks ntsc;
    ntsc.sequences = 10;
    ntsc.headerByte = 0x3F;
    const auto small = MakeFrame(ntsc);
    det.processSample(small.data(), small.size());
    EXPECT_EQ(det.FrameDuration(), DV_FRAME_DURATION_525);
    EXPECT_EQ(det.LastFrameInfo().system525, 1);
    EXPECT_EQ(det.LastFrameInfo().dateValid, 0);
    det.MetadataBlocks(blocks);
    for (int i = 0; i < 12; ++i) {
        const uint8_t* from =
            i < 10 ? small.data() + size_t(i) * DV_SEQUENCE_SIZE : bytes.data() + size_t(i) * DV_SEQUENCE_SIZE;
        EXPECT_EQ(0, std::memcmp(blocks[i].bytes, from, METADATA_BLOCK_BYTES)) << i;
        EXPECT_EQ(blocks[i].sampleNumber, i < 10 ? 1 : 0) << i;
    }

    // A new start marks slot 0 as empty again and counts samples from 0.
    det.stop();
    det.start(PAL);
    det.MetadataBlocks(blocks);
    EXPECT_EQ(blocks[0].sampleNumber, -1);
    EXPECT_EQ(det.SampleCount(), 0);
    EXPECT_EQ(det.CurrentFrameInfo().frameNumber, 0u);
}

TEST_F(SceneDetectTest, ReadersGetWholeRecords)
{
    // While the stream runs, another thread reads: every record and every set of blocks it gets
    // belongs to one frame (the frame number, the timecode frames and the blocks agree).
    Tdv_sceneDetect det;
    det.start(PAL);
    Recording rec;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 50; ++i) frames.push_back(MakeFrame(rec.frame(i)));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        TMetadataBlock blocks[METADATA_SLOTS];
        while (!done) {
            const TDVFrameInfo last = det.LastFrameInfo();
            const TDVFrameInfo current = det.CurrentFrameInfo();
            if (last.timecode.frames != last.frameNumber % 25) ++torn;
            if (current.frameNumber > 0 && current.timecode.frames != (current.frameNumber - 1) % 25) ++torn;
            det.MetadataBlocks(blocks);
            if (blocks[0].sampleNumber >= 0) {
                const uint8_t tcFrames = blocks[0].bytes[DVSubcodePackOffset(1, 0) + 1];
                for (int i = 1; i < METADATA_SLOTS; ++i)
                    if (blocks[i].sampleNumber != blocks[0].sampleNumber) ++torn;
                if (tcFrames != Bcd(int(blocks[0].sampleNumber % 50 % 25))) ++torn;
            }
            ++reads;
        }
    });
    // The reader runs before the stream starts, even on a loaded machine.
    while (reads == 0) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        const auto& f = frames[size_t(i % 50)];
        det.processSample(f.data(), f.size());
    }
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
}

} // namespace
