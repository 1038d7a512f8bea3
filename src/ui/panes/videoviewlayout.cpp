/*
 * Pure arithmetic and text building for the video view: nothing here keeps state, so each result
 * depends on the arguments alone. LayOutVideoView places the picture first and derives the slider,
 * overlays, corner and time stamp from its edges. FillUpdateInfo gathers one display record,
 * taking its slider from SliderValue, its time stamp from TimeStampText and, for some files, its
 * audio labels from AudioTexts. SliderValue and SliderPosition are rounded inverses over the same
 * range, so both must be given the same bounds.
 */
#include "ui/panes/videoviewlayout.h"

#include <QFileInfo>

#include "analysis/dvframeinfo.h"
#include "text/dateformat.h"

#include <algorithm>
#include <cmath>

namespace kalvio {

namespace {
constexpr int kMargin = 25;
} // namespace

TVideoViewLayout LayOutVideoView(QSize view, QSize picture, int timeStampHeight)
{
    TVideoViewLayout l;
    const int W = view.width(), H = view.height();
    // The bottom margin is 25 pixels unless the time stamp and its 4-pixel gap need more: a height
    // of 20 leaves H - 25, a height of 30 leaves H - 34.
    const int bottom = timeStampHeight + 4 > kMargin ? H - timeStampHeight - 4 : H - kMargin;
    l.box = QRect(kMargin, kMargin, std::max(0, W - 2 * kMargin), std::max(0, bottom - kMargin));
    const int boxW = std::max(0, W - 2 * kMargin), boxH = std::max(0, bottom - kMargin);
    // The largest rectangle of the picture's ratio in the box, centred.
    int w = boxW, h = boxH;
    // A picture size with a zero or negative side skips the fitting, which also avoids dividing by
    // zero, and the picture then fills the box.
    if (picture.width() > 0 && picture.height() > 0) {
        // Cross-multiplying compares the two ratios without fractions, in 64 bits so the products
        // cannot overflow. For a 750 x 550 box and a 720 x 576 picture, 432000 > 396000: the box
        // is too wide, so the height stays 550 and the width becomes 396000 / 576 = 687.
        if (int64_t(boxW) * picture.height() > int64_t(boxH) * picture.width())
            w = int(int64_t(boxH) * picture.width() / picture.height());
        else
            h = int(int64_t(boxW) * picture.height() / picture.width());
    }
    l.picture = QRect(kMargin + (boxW - w) / 2, kMargin + (boxH - h) / 2, w, h);
    const int pictureBottom = l.picture.y() + l.picture.height();
    const int pictureRight = l.picture.x() + l.picture.width();
    l.timeStampTop = pictureBottom + 4;
    // The slider and overlays reach 8 pixels past the picture at both ends. Their zero thickness
    // is a placeholder, since only position and length are decided here.
    l.slider = QRect(l.picture.x() - 8, l.picture.y() - 30, l.picture.width() + 16, 0);
    l.horizontalOverlay = QRect(l.picture.x() - 8, pictureBottom - 4, l.picture.width() + 16, 0);
    l.verticalOverlay = QRect(pictureRight - 4, l.picture.y() - 8, 0, l.picture.height() + 16);
    l.corner = QPoint(pictureRight - 4, pictureBottom - 4);
    return l;
}

int TimeStampFontSize(int viewWidth) { return viewWidth <= 500 ? 10 : viewWidth / 48; }

QString TimeStampText(int64_t position, double framesPerSecond)
{
    if (framesPerSecond > 0) {
        // Whole seconds come first, then the frames left over. Frame 93784 at 25 per second gives
        // 3751 seconds and 9 frames, shown as "1:02:31:09".
        const int64_t s = int64_t(std::trunc(double(position) / framesPerSecond));
        const int64_t f = int64_t(std::trunc(double(position) - double(s) * framesPerSecond));
        return QString::asprintf("%lld:%.2lld:%.2lld:%.2lld", (long long)(s / 3600), (long long)((s / 60) % 60),
                                 (long long)(s % 60), (long long)f);
    }
    // Without a rate, 10,000,000 units make a second and 10,000 a millisecond: 37,515,000,000
    // becomes "1:02:31:500".
    const int64_t s = position / 10'000'000, ms = (position % 10'000'000) / 10'000;
    return QString::asprintf("%lld:%.2lld:%.2lld:%.3lld", (long long)(s / 3600), (long long)((s / 60) % 60),
                             (long long)(s % 60), (long long)ms);
}

int SliderValue(int64_t position, int64_t rangeStart, int64_t rangeStop)
{
    // An empty or reversed range gives 0 and keeps the division below from having a zero divisor.
    if (rangeStop <= rangeStart) return 0;
    // Position 150 in the range 100 to 300 gives 50 * 1000 / 200 = 250. The result is not clamped,
    // so a position outside the range gives a value outside 0 to 1000.
    return int((position - rangeStart) * 1000 / (rangeStop - rangeStart));
}

int64_t SliderPosition(int value, int64_t rangeStart, int64_t rangeStop)
{
    // Both conversions truncate, so a round trip can land a little earlier: in 0 to 3000, position
    // 1001 gives value 333, which gives back 999.
    return rangeStart + int64_t(value) * (rangeStop - rangeStart) / 1000;
}

int64_t NextSceneStart(const std::vector<int64_t>& starts, int64_t position, int64_t end)
{
    // The starts must be in ascending order, as the first match is returned. The strict comparison
    // lets a step taken exactly on a scene start move on to the next one.
    for (int64_t start : starts)
        if (start > position) return start;
    return end;
}

int64_t PreviousSceneStart(const std::vector<int64_t>& starts, int64_t position)
{
    int64_t found = 0;
    // The last smaller start wins, so this too relies on ascending order. With starts 0, 100 and
    // 250, position 250 gives 100 and position 251 gives 250.
    for (int64_t start : starts)
        if (start < position) found = start;
    return found;
}

QString StatusPageMarkup(int kind, const QString& path, const QString& codec)
{
    const QString head = QStringLiteral("<br><br><br><b><i><SIZE 14>Vidéo non disponible</size></i></b><br><br>");
    const QString file =
        QStringLiteral("Le fichier<br><br><b><color blue>") + path.toLower() + QStringLiteral("</color></b>");
    // The italic opened at the end of this text is closed by the sentence that kinds 6 to 8
    // append.
    const QString decoder = QStringLiteral("Aucun décodeur GStreamer présent sur votre système ne sait rendre le<br>"
                                           "<B><COLOR BLUE>codec ")
                            + codec + QStringLiteral("</COLOR></B><br><br><i>");
    switch (kind) {
    case 1: return head + file + QStringLiteral("<br>est introuvable");
    // The codec is substituted into the last literal only, because the arg call binds tighter than
    // the +. A "%1" inside the path is therefore left alone.
    case 2:
        return head + file + QStringLiteral("<br><br>semble avoir un codec DV non standard.<br>")
               + QStringLiteral("Pour voir la vidéo, essayez de corriger le codec \"%1\" en \"dvsd\".").arg(codec);
    case 3: return head + file + QStringLiteral("<br><br>ne comprend que de l'audio");
    case 4: return head + file + QStringLiteral("<br><br>ne semble pas être un fichier AVI correct");
    case 5: return head + file + QStringLiteral("<br><br>ne semble pas être un fichier DV correct");
    case 6: return head + decoder + QStringLiteral("On peut cependant écouter l'Audio</i>");
    case 7: return head + decoder + QStringLiteral("Audio inconnu</i>");
    case 8: return head + decoder + QStringLiteral("Pas d'Audio</i>");
    case 9:
        return head
               + QStringLiteral(
                   "Interruption temporaire de la vidéo<br>pour exécuter une commande<br><br><b><color blue>")
               + QFileInfo(path).fileName().toLower() + QStringLiteral("</color></b>");
    // An unknown kind gives an empty string, without even the heading.
    default: return QString();
    }
}

namespace {

// "48000Hz 16Bits stéréo" and its byte rate, as the frame's audio pack says.
void AudioTexts(const TDVFrameInfo& frame, TUpdateInfo& u)
{
    QString text = QStringLiteral("%1Hz %2Bits").arg(frame.sampleRate).arg(frame.bitsPerSample);
    switch (frame.channels) {
    // No channels replaces the whole text, rate and bits included, while the other cases append to
    // it. More than four channels add nothing.
    case 0: text = QStringLiteral("N/A"); break;
    case 1: text += QStringLiteral(" mono"); break;
    case 2: text += QStringLiteral(" stéréo"); break;
    case 3: text += QStringLiteral(" 3 canaux"); break;
    case 4: text += QStringLiteral(" stéréo(2x)"); break;
    default: break;
    }
    u.audio1 = text;
    // This holds bits per second until the division by 8 below: 48000 * 2 * 16 = 1536000, shown as
    // 192000 bytes. Less than one byte, as with no channels, leaves the second label empty.
    const uint64_t bytes = uint64_t(frame.sampleRate) * frame.channels * frame.bitsPerSample;
    u.audio2 = bytes < 8 ? QString() : QStringLiteral("PCM %1 octets/s").arg(bytes / 8);
}

} // namespace

TUpdateInfo FillUpdateInfo(const TDVFrameInfo* frame, const TShownFile& file, int64_t position, int64_t rangeStart,
                           int64_t rangeStop, const QString& datecodeFormat)
{
    TUpdateInfo u;
    // Without a frame only the two codes get a dash, and the audio and picture texts stay empty.
    // The slider and time stamp are still filled, as they depend on the position alone.
    if (!frame) {
        u.datecode = u.timecode = QStringLiteral("-");
    } else {
        if (file.dvType1) AudioTexts(*frame, u);
        // The entry's picture text ends inside an open parenthesis, which the ratio closes. The
        // ratio comes from the frame itself; the entry's aspect text only decides whether one is
        // shown.
        if (!file.aspectText.isEmpty())
            u.picture = file.pictureText + (frame->wide ? QStringLiteral(" 16x9)") : QStringLiteral(" 4x3)"));
        u.datecode = frame->dateValid ? FormatDateTimeOr(datecodeFormat, frame->dateTime, QStringLiteral("N/A"))
                                      : QStringLiteral("N/A");
        const TDVTimecode& t = frame->timecode;
        u.timecode = frame->timecodeValid ? QString::asprintf("%.2d.%.2d.%.2d.%.2d", int(t.hours), int(t.minutes),
                                                              int(t.seconds), int(t.frames))
                                          : QStringLiteral("N/A");
    }
    // With an empty range the slider keeps its -1, which differs from a real value of 0.
    if (rangeStop > rangeStart) u.slider = SliderValue(position, rangeStart, rangeStop);
    u.timeStamp = TimeStampText(position, file.framesPerSecond);
    return u;
}

bool StatusPageOverPlayback(int kind) { return kind == 3 || kind == 6; }

} // namespace kalvio
