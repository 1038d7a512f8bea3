/*
 * Turns the health figures gathered from a DV video into a French text report, and reads one
 * number back out of such a report. The text goes from totals to details: counters first, then one
 * line per damaged run and per gap of lost frames, each placed by its timecode and recording date.
 * Writer and reader share only the label in front of the damaged-frame count, so a report can be
 * summed up without touching the video. Nothing here writes the report to disk.
 */
#include "commands/damagereport.h"

#include <QFile>

#include "commands/nametemplates.h"
#include "dv/dvcodes.h"
#include "dv/dvhealth.h"
#include "text/dateformat.h"

namespace kalvio {

namespace {

// Written by DamageReportText and searched for by DamageReportCount: if the wording changes,
// reports already on disk no longer yield a count.
const QString kCountLabel = QStringLiteral("Images endommagées : ");
constexpr qint64 kCountSearchBytes = 4096; // the count is among the first lines

QString TimecodeText(const TDVTimecode& t)
{
    return QString::asprintf("%02u:%02u:%02u:%02u", t.hours, t.minutes, t.seconds, t.frames);
}

// "timecode 00:01:02:03, datecode 08/07/2024 19:55:58", each part "sans …" when missing.
QString PlaceText(const TDVFramePlace& p)
{
    QString text =
        p.hasTimecode ? QStringLiteral("timecode ") + TimecodeText(p.timecode) : QStringLiteral("sans timecode");
    // A datecode that is present but does not convert to a date reads "sans datecode", like a
    // missing one.
    TDateTime date = 0;
    if (p.hasDatecode && RecDateTimeToDateTime(p.recDateTime, date))
        text += QStringLiteral(", datecode ") + FormatDateTimeOr(QStringLiteral("ddddd tt"), date, QString());
    else
        text += QStringLiteral(", sans datecode");
    return text;
}

QString Frames(uint64_t n) { return n == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(n); }

} // namespace

QString DamageReportText(const QString& videoPath, const TDVHealth& h)
{
    QStringList lines;
    lines << QStringLiteral("Rapport des images endommagées");
    // The path is appended rather than passed through arg(), so a "%1" in a file name stays as it
    // is.
    lines << QStringLiteral("Fichier : ") + videoPath;
    lines << QString();
    lines << QStringLiteral("Images lues : %1").arg(h.frames);
    if (h.otherFrames > 0) lines << QStringLiteral("Images d'un autre format que le DV : %1").arg(h.otherFrames);
    lines << kCountLabel + QString::number(h.damagedFrames);
    lines << QStringLiteral("Images entièrement masquées : %1").arg(h.fullyConcealed);
    lines << QStringLiteral("Blocs vidéo en erreur : %1, dont %2 non masqués")
                 .arg(h.damagedBlocks)
                 .arg(h.unconcealedBlocks);
    lines << QStringLiteral("Échantillons audio en erreur : %1").arg(h.audioErrors);
    lines << QStringLiteral("Images perdues à la capture : %1").arg(h.droppedFrames);
    lines << QStringLiteral("Timecodes répétés : %1").arg(h.repeatedTimecodes);
    lines << QStringLiteral("Ruptures de timecode : %1").arg(h.timecodeBreaks);
    lines << QStringLiteral("Images sans date d'enregistrement : %1").arg(h.dateMissing);
    lines << QString();
    if (h.runs.empty() && h.drops.empty()) lines << QStringLiteral("Aucun passage endommagé, aucune image perdue.");
    if (!h.runs.empty()) {
        lines << QStringLiteral("Passages endommagés : %1").arg(h.runs.size());
        for (const TDVDamagedRun& r : h.runs) {
            // Both ends of a run belong to it, hence the + 1: first 10 and last 14 give "images 10
            // à 14 (5 images)", while first and last both 10 give "image 10".
            const QString frames = r.last == r.first.frame ? QStringLiteral("image %1").arg(r.first.frame)
                                                           : QStringLiteral("images %1 à %2 (%3)")
                                                                 .arg(r.first.frame)
                                                                 .arg(r.last)
                                                                 .arg(Frames(uint64_t(r.last) - r.first.frame + 1));
            lines << QStringLiteral("  ") + frames + QStringLiteral(" : ") + PlaceText(r.first);
        }
    }
    if (!h.drops.empty()) {
        if (!h.runs.empty()) lines << QString();
        lines << QStringLiteral("Images perdues : %1").arg(h.droppedFrames);
        for (const TDVDroppedFrames& d : h.drops)
            lines << QStringLiteral("  %1 avant l'image %2 : ").arg(Frames(d.count)).arg(d.after.frame)
                         + PlaceText(d.after);
    }
    // join() only puts line ends between the lines; the last one gets its own here.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString DamageReportPath(const QString& videoPath)
{
    return ConversionDestination(videoPath, QStringLiteral("_dommages.txt"));
}

int DamageReportCount(const QString& reportPath)
{
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString head = QString::fromUtf8(file.read(kCountSearchBytes));
    for (QStringView line : QStringView(head).split(u'\n')) {
        // Splitting on LF leaves the CR of each line end, which trimming removes before the number
        // is parsed.
        line = line.trimmed();
        if (!line.startsWith(kCountLabel)) continue;
        bool ok = false;
        const int count = line.mid(kCountLabel.size()).toInt(&ok);
        // The first line with the label decides: a number that is negative, unreadable or too
        // large for an int gives -1, and no later line is tried.
        return ok && count >= 0 ? count : -1;
    }
    return -1;
}

} // namespace kalvio
