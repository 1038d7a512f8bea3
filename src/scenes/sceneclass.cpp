#include "scenes/sceneclass.h"

#include "files/fileentry.h"
#include "files/settings.h"
#include "text/dateformat.h"
#include "text/displayformats.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kalvio {

namespace {

// Below 2^53 (about 9.007e15), so a whole number of seconds within the limit is exact as a double
// and fits a long long.
constexpr double kLongLimit = 9.0e15;

// Seconds and remaining frames of n frames; false when the rate gives no usable numbers.
bool SplitFrames(double n, double fps, bool roundFrames, long long& secs, long long& frames)
{
    // Written as a negated test so that a NaN rate is refused along with zero and negative ones.
    if (!(fps > 0)) return false;
    const double s = std::trunc(n / fps);
    // Tested before the cast, because converting an infinite or out-of-range double to an integer
    // is undefined.
    if (!std::isfinite(s) || std::fabs(s) > kLongLimit) return false;
    secs = static_cast<long long>(s);
    // 1000 frames at 29.97 make 33 s (989.01 frames) and a rest of 10.99: 11 frames when rounded,
    // 10 when truncated.
    const double rest = n - static_cast<double>(secs) * fps;
    frames = static_cast<long long>(roundFrames ? std::nearbyint(rest) : std::trunc(rest));
    return true;
}

// Held while g_prepareHook is assigned or copied, since a std::function cannot be read while
// another thread replaces it.
std::mutex g_hookMutex;
TPrepareHook g_prepareHook;

} // namespace

TSceneVideo TSceneVideo::FromEntry(const TaviFichier& entry)
{
    TSceneVideo v;
    v.FullPath = entry.FullPath();
    v.FramesPerSecond = entry.FramesPerSecond();
    v.FrameCount = entry.FrameCount();
    v.Width = entry.Width();
    v.Height = entry.Height();
    v.Codec = entry.Codec();
    // Joined without a separator: a space between the two has to come from the texts themselves.
    v.PictureText = entry.PictureText() + entry.AspectText();
    v.AudioText = entry.AudioFormatText();
    return v;
}

// Negative sizes count as 0. Width has to be set before Stride() is called; a width of 5 takes 15
// bytes, padded to 16. The zero bytes make the picture black.
void TThumbnail::Create(int32_t width, int32_t height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Bits = QByteArray(qsizetype(Stride()) * Height, '\0');
}

TSceneClass::TSceneClass(int32_t startFrame, int32_t endFrame, const TSceneVideo* video)
    : StartFrame(startFrame), EndFrame(endFrame)
{
    if (!video) return;
    ComputeDurationText(video->FramesPerSecond);
    int32_t w = 0, h = 0;
    // A 720 x 576 video gives a picture of 300 x 240.
    ThumbnailSize(video->Width, video->Height, w, h);
    Thumbnail.Create(w, h);
}

QString TSceneClass::Label() const
{
    return QStringLiteral("Scène ") + QString::number(Number) + QStringLiteral(": ") + Title;
}

void TSceneClass::ComputeStartEndTexts(double fps)
{
    StartText = ScenePositionText(StartFrame, fps);
    EndText = SceneEndText(EndFrame, fps);
}

void TSceneClass::ComputeDurationText(double fps)
{
    DurationText = SceneDurationText(Length(), fps, Settings().FormatDuree());
}

// Leading units that are zero are dropped. 2000 frames at 25 are 80 s: "1mn 20s 00fr" in format 2,
// "01:20.00" in the colon form, which serves the values other than 1 and 2.
QString SceneDurationText(int32_t frames, double fps, int format)
{
    if (format == 1) return FrameCountDurationText(frames, fps);
    long long s = 0, f = 0;
    if (!SplitFrames(frames, fps, true, s, f)) return QStringLiteral("??");
    const long long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    if (format == 2) {
        if (h > 0) return QString::asprintf("%lldh %.2lldmn %.2llds %.2lldfr", h, m, sec, f);
        if (m > 0) return QString::asprintf("%lldmn %.2llds %.2lldfr", m, sec, f);
        if (sec > 0) return QString::asprintf("%llds %.2lldfr", sec, f);
        return QString::number(f) + QStringLiteral("fr");
    }
    if (h > 0) return QString::asprintf("%lld:%.2lld:%.2lld.%.2lld", h, m, sec, f);
    if (m > 0) return QString::asprintf("%.2lld:%.2lld.%.2lld", m, sec, f);
    return QString::asprintf("%.2lld.%.2lld", sec, f);
}

// Frames are truncated here, not rounded as in durations: frame 1000 at 29.97 reads "0:00:33:10".
static QString PositionText(double n, double fps)
{
    long long s = 0, f = 0;
    if (!SplitFrames(n, fps, false, s, f)) return QStringLiteral("??");
    return QString::asprintf("%lld:%.2lld:%.2lld:%.2lld", s / 3600, (s / 60) % 60, s % 60, f);
}

QString ScenePositionText(int32_t frame, double fps) { return PositionText(frame, fps); }

// An end of 250 at 25 shows frame 249, "0:00:09:24". The subtraction is done in double, so the
// lowest int32_t does not overflow.
QString SceneEndText(int32_t endFrame, double fps) { return PositionText(double(endFrame) - 1, fps); }

// Compares the ratios by cross-multiplying in 64 bits, which avoids both rounding and overflow.
// 1920 x 1080 gives 320 x 180. Two zero sizes fall in the equal case; in the other two the divisor
// is above zero.
void ThumbnailSize(int32_t videoWidth, int32_t videoHeight, int32_t& width, int32_t& height)
{
    const int64_t w = std::max(videoWidth, 0), h = std::max(videoHeight, 0);
    if (320 * h == 240 * w) {
        width = 320;
        height = 240;
    } else if (320 * h < 240 * w) {
        width = 320;
        height = int32_t(320 * h / w);
    } else {
        height = 240;
        width = int32_t(240 * w / h);
    }
}

void SetPrepareHook(TPrepareHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_prepareHook = std::move(hook);
}

bool PrepareScene(TSceneClass& scene)
{
    TPrepareHook hook;
    {
        // Copied under the lock but called outside it, so a slow hook blocks nobody and a hook may
        // itself call SetPrepareHook. A replaced hook can therefore still be running for a moment.
        std::lock_guard lock(g_hookMutex);
        hook = g_prepareHook;
    }
    if (!hook) return false;
    hook(scene);
    return true;
}

QString ExpandTitle(const QString& pattern, TSceneClass& scene, const TSceneVideo* video)
{
    if (!video) return pattern;
    const QFileInfo info(video->FullPath);
    QString folder = info.path();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString suffix = info.suffix();
    const QString extension = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    const auto cs = Qt::CaseInsensitive;

    QString out = pattern;
    out.replace(QStringLiteral("%N"), QString::number(scene.Number), cs);
    out.replace(QStringLiteral("%F"), info.completeBaseName(), cs);
    // An empty path gives nothing instead of the lone "/" that `folder` has become.
    out.replace(QStringLiteral("%P"), info.path().isEmpty() ? QString() : folder, cs);
    out.replace(QStringLiteral("%E"), extension, cs);
    if (out.contains(QStringLiteral("%D"), cs)) {
        // A prepared scene whose first frame had no datecode keeps "N/A" rather than printing the
        // stale date it still holds.
        if (!(scene.Prepared && scene.DatecodeText == QStringLiteral("N/A")))
            scene.DatecodeText =
                FormatDateTimeOr(Settings().FormatAfficherDatecode(), scene.Datecode, QStringLiteral("N/A"));
        out.replace(QStringLiteral("%D"), scene.DatecodeText, cs);
    }
    out.replace(QStringLiteral("%T"), scene.TimecodeText, cs);
    out.replace(QStringLiteral("%C"), video->Codec, cs);
    out.replace(QStringLiteral("%I"), video->PictureText, cs);
    out.replace(QStringLiteral("%A"), video->AudioText, cs);
    // Computed afresh rather than taken from DurationText, so the title follows the current frames
    // and duration setting.
    out.replace(QStringLiteral("%U"),
                SceneDurationText(scene.Length(), video->FramesPerSecond, Settings().FormatDuree()), cs);
    return out;
}

void ApplyDefaultTitles(TSceneClass& scene, const TSceneVideo* video)
{
    // The title decides for both lines: a scene with a title but no subtitle is left without one.
    if (!scene.Title.isEmpty()) return;
    scene.Title = ExpandTitle(kDefaultTitleTemplate, scene, video);
    if (scene.Subtitle.isEmpty()) scene.Subtitle = ExpandTitle(kDefaultSubtitleTemplate, scene, video);
}

} // namespace kalvio
