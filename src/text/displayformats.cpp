/*
 * Builds display texts for durations, frame positions, subtitle times and audio format tags. The
 * duration functions share one pattern: whole seconds go through SplitSeconds, the remainder
 * becomes frames or milliseconds, and the largest nonzero unit picks the layout. Functions that
 * take a rate in frames per second check that the quotient fits an integer before converting it,
 * since an out-of-range conversion is undefined in C++.
 */
#include "text/displayformats.h"
#include "text/timeunits.h"

#include <cmath>

namespace kalvio {

namespace {

struct Hms {
    long long h, m, s;
};

// Hours are not wrapped at 24, so 90000 seconds give 25 h 0 m 0 s.
Hms SplitSeconds(long long totalSeconds) { return {totalSeconds / 3600, (totalSeconds / 60) % 60, totalSeconds % 60}; }

// Largest magnitude that converts from double to 64-bit integer without overflow.
constexpr double kInt64Limit = 9.2e18;

} // namespace

QString FrameDurationText(int64_t framePeriod, int64_t duration)
{
    // A zero period (unknown frame rate) leaves no frames rather than dividing by zero.
    const long long frames = framePeriod != 0 ? (duration % kUnitsPerSecond) / framePeriod : 0;
    const Hms t = SplitSeconds(duration / kUnitsPerSecond);
    // Only leading zero units are dropped; those below the first one shown stay, padded to two
    // digits. With a period of 400000, a duration of 37231600000 leaves 1600000 units, or 4
    // frames, after 3723 seconds: "1h 02mn 03s 04fr".
    if (t.h > 0) return QString::asprintf("%lldh %.2lldmn %.2llds %.2lldfr", t.h, t.m, t.s, frames);
    if (t.m > 0) return QString::asprintf("%lldmn %.2llds %.2lldfr", t.m, t.s, frames);
    if (t.s > 0) return QString::asprintf("%llds %.2lldfr", t.s, frames);
    return QString::number(frames) + QStringLiteral("fr");
}

QString MsDurationText(int64_t duration)
{
    // One millisecond is 10000 units of 100 ns; a rest below that is cut off, not rounded.
    const long long ms = (duration % kUnitsPerSecond) / 10000;
    const Hms t = SplitSeconds(duration / kUnitsPerSecond);
    if (t.h > 0) return QString::asprintf("%lldh %.2lldmn %.2llds %.3lldms", t.h, t.m, t.s, ms);
    if (t.m > 0) return QString::asprintf("%lldmn %.2llds %.3lldms", t.m, t.s, ms);
    if (t.s > 0) return QString::asprintf("%llds %.3lldms", t.s, ms);
    return QString::number(ms) + QStringLiteral("millièmes");
}

QString FrameCountDurationText(int32_t count, double fps)
{
    if (fps == 0) return QStringLiteral("??");
    const double quotient = std::trunc(count / fps);
    // A rate so small (or not a number) that the seconds have no integer value is as good as none.
    if (!std::isfinite(quotient) || std::fabs(quotient) > kInt64Limit) return QStringLiteral("??");
    const auto secs = static_cast<long long>(quotient);
    // Taking the rest from the frame count keeps fractional rates in step: 100 frames at 29.97 are
    // 3 whole seconds, or 89.91 frames, and the rest of 10.09 prints as "03:10".
    const double rest = count - fps * static_cast<double>(secs);
    const auto f = static_cast<long long>(std::nearbyint(rest)); // halves to even
    const Hms t = SplitSeconds(secs);
    if (t.h > 0) return QString::asprintf("%lld:%.2lld:%.2lld:%.2lld", t.h, t.m, t.s, f);
    if (t.m > 0) return QString::asprintf("%.2lld:%.2lld:%.2lld", t.m, t.s, f);
    return QString::asprintf("%.2lld:%.2lld", t.s, f);
}

QString SubRipTime(uint32_t frame, double fps)
{
    // The 1000.0 makes the product a double, so large frame numbers do not wrap in 32 bits. Frame
    // 100 at 29.97 gives 3336.67, rounded to 3337 ms, or "00:00:03,337". A zero rate yields
    // infinity or NaN, which the next step turns into 0.
    const double exact = std::nearbyint(frame * 1000.0 / fps); // halves to even
    // Without a usable rate there is no time to print: start of the film.
    const long long ms = std::isfinite(exact) && std::fabs(exact) <= kInt64Limit ? static_cast<long long>(exact) : 0;
    return QString::asprintf("%.2lld:%.2lld:%.2lld,%.3lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60,
                             ms % 1000);
}

QString AudioFormatName(uint16_t tag)
{
    struct Entry {
        uint16_t tag;
        const char* name;
    };
    static constexpr Entry kTable[] = {
        {1, "PCM"},
        {2, "ADPCM"},
        {3, "IEEE_FLOAT"},
        {5, "IBM_CVSD"},
        {6, "ALAW"},
        {7, "MULAW"},
        {16, "OKI_ADPCM"},
        {17, "DVI_ADPCM"},
        {18, "MEDIASPACE_ADPCM"},
        {19, "SIERRA_ADPCM"},
        {20, "G723_ADPCM"},
        {21, "DIGISTD"},
        {22, "DIGIFIX"},
        {23, "DIALOGIC_OKI_ADPCM"},
        {24, "MEDIAVISION_ADPCM"},
        {32, "YAMAHA_ADPCM"},
        {33, "SONARC"},
        {34, "DSPGROUP_TRUESPEECH"},
        {35, "ECHOSC1"},
        {36, "AUDIOFILE_AF36"},
        {37, "APTX"},
        {38, "AUDIOFILE_AF10"},
        {48, "DOLBY_AC2"},
        {49, "GSM610"},
        {50, "MSNAUDIO"},
        {51, "ANTEX_ADPCME"},
        {52, "CONTROL_RES_VQLPC"},
        {53, "DIGIREAL"},
        {54, "DIGIADPCM"},
        {55, "CONTROL_RES_CR10"},
        {56, "NMS_VBXADPCM"},
        {57, "CS_IMAADPCM"},
        {58, "ECHOSC3"},
        {59, "ROCKWELL_ADPCM"},
        {60, "ROCKWELL_DIGITALK"},
        {61, "XEBEC"},
        {64, "G721_ADPCM"},
        {65, "G728_CELP"},
        {80, "MPEG"},
        {85, "MP3"},
        {96, "CIRRUS"},
        {97, "ESPCM"},
        {98, "VOXWARE"},
        {99, "CANOPUS_ATRAC"},
        {100, "G726_ADPCM"},
        {101, "G722_ADPCM"},
        {102, "DSAT"},
        {103, "DSAT_DISPLAY"},
        {117, "VOXWARE"},
        {128, "SOFTSOUND"},
        {256, "RHETOREX_ADPCM"},
        {512, "CREATIVE_ADPCM"},
        {514, "CREATIVE_FASTSPEECH8"},
        {515, "CREATIVE_FASTSPEECH10"},
        {544, "QUARTERDECK"},
        {768, "FM_TOWNS_SND"},
        {1024, "BTV_DIGITAL"},
        {4096, "OLIGSM"},
        {4097, "OLIADPCM"},
        {4098, "OLICELP"},
        {4099, "OLISBC"},
        {4100, "OLIOPR"},
        {4352, "LH_CODEC"},
        {5120, "NORRIS"},
    };
    // A plain scan is enough for a table this short and does not depend on its order; if a tag
    // were entered twice, the first entry would win.
    for (const Entry& e : kTable)
        if (e.tag == tag) return QString::fromLatin1(e.name);
    return QStringLiteral("Inconnu");
}

} // namespace kalvio
