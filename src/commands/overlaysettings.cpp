/*
 * Turns the overlay settings into calls on an overlay, a datecode detector and the process-wide
 * display texts. WhatIncrust first picks two line templates, the custom ones are then filled with
 * the file's texts, and the result is stored for the whole process, so a call for another entry
 * replaces the lines of the one before. Playback applies all of it through ApplyPlaybackIncrust;
 * the placement can also be applied alone.
 */
#include "commands/overlaysettings.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>

#include <cmath>

#include "analysis/displaysettings.h"
#include "analysis/datecodedetector.h"
#include "commands/nametemplates.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "analysis/overlay.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

// Stands for the "%" of the date codes while the file codes are replaced, so that "%D1" and
// "%D2" come out of the file expansion untouched.
constexpr QChar kDateMark(0xE000);

QString fillFileCodes(const QString& lineTemplate, int line, const TaviFichier* entry)
{
    if (!entry) return lineTemplate;
    static const QRegularExpression dateCode(QStringLiteral("%[dD]"));
    QString protectedTemplate = lineTemplate;
    // Hides the date codes from ExpandOverlayTemplate, which would put the line number after each
    // "%D" and make "%D11" of "%D1". Only the "%" is swapped, so the digit stays in place and
    // "%D2" comes back whole below.
    protectedTemplate.replace(dateCode, QString(kDateMark) + QLatin1Char('D'));
    QString expanded = ExpandOverlayTemplate(protectedTemplate, line, entry);
    expanded.replace(kDateMark, QLatin1Char('%'));
    return expanded;
}

} // namespace

void OverlayLineTemplates(const TSettingValues& settings, const TaviFichier* entry, QString& line1, QString& line2)
{
    // Has to come first: it gives a bare "%D" its number, and the filling below keeps the date
    // codes as it finds them.
    IncrustLineTemplates(settings, line1, line2);
    // The other choices consist of date and time codes alone, so there is nothing of the file to
    // fill in.
    if (settings.WhatIncrust != 2) return;
    line1 = fillFileCodes(line1, 1, entry);
    line2 = fillFileCodes(line2, 2, entry);
}

void ApplyIncrustTexts(const TSettingValues& settings, const TaviFichier* entry)
{
    QString line1, line2;
    OverlayLineTemplates(settings, entry, line1, line2);
    SetDisplayLineTemplates(line1, line2);
    SetDisplayDateFormats(settings.FormatDatecode1, settings.FormatDatecode2);
}

void ApplyIncrustPlacement(const TSettingValues& settings, int alignment, Tdv_Superposer& overlay)
{
    const TIncrustFont& f = settings.IncrustFont;
    QFont font(f.name);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // The size goes beside the font, not in it, so that -1 (automatic) reaches the overlay as it
    // is.
    overlay.SetFont(font, f.size, QColor::fromRgb(QRgb(f.rgb())));
    overlay.SetPosX(settings.IncrustX);
    overlay.SetPosY(settings.IncrustY);
    // After the position: moving it leaves the subtitle alignment.
    overlay.SetAlignment(alignment);
}

void ApplyIncrustSettings(const TSettingValues& settings, int alignment, Tdv_Superposer& overlay)
{
    ApplyIncrustPlacement(settings, alignment, overlay);
    overlay.SetWhen(settings.WhenIncrust);
    overlay.SetDuration(settings.DureeIncrustation);
    overlay.SetBorderSize(settings.BorderSize);
}

void ApplyPlaybackIncrust(const TSettingValues& settings, int alignment, const TaviFichier* entry, double fps,
                          Tdv_Superposer& overlay, Tdv_sceneDetect& detector)
{
    // The last argument picks the overload: this call sets up the detector, the last one the
    // overlay. The date formats are set here and again by ApplyIncrustTexts, with the same values.
    ApplyIncrustSettings(settings, fps, detector);
    ApplyIncrustTexts(settings, entry);
    ApplyIncrustSettings(settings, alignment, overlay);
}

void IncrustLineTemplates(const TSettingValues& settings, QString& line1, QString& line2)
{
    switch (settings.WhatIncrust) {
    case 1:
        line1.clear();
        line2 = QStringLiteral("%T");
        return;
    case 2: {
        // "%D" alone (not already "%D1" or "%D2"), any letter case.
        static const QRegularExpression bareDate(QStringLiteral("%[dD](?![12])"));
        line1 = settings.IncrustPerso1;
        line2 = settings.IncrustPerso2;
        line1.replace(bareDate, QStringLiteral("%D1"));
        line2.replace(bareDate, QStringLiteral("%D2"));
        return;
    }
    // Any value other than 1 and 2 shows the two dates, not just 0.
    default:
        line1 = QStringLiteral("%D1");
        line2 = QStringLiteral("%D2");
        return;
    }
}

// The frame duration is one second's units divided by `fps`, rounded. An `fps` that is zero,
// negative or not finite leaves the detector's frame duration alone, which also avoids a division
// by zero.
void ApplyIncrustSettings(const TSettingValues& settings, double fps, Tdv_sceneDetect& detector)
{
    SetDisplayDateFormats(settings.FormatDatecode1, settings.FormatDatecode2);
    // The display duration counts frames of this video: its frame duration is known before the
    // stream tells it.
    if (fps > 0 && std::isfinite(fps)) detector.setAvgTimePerFrame(int64_t(std::llround(kUnitsPerSecondF / fps)));
    detector.SetDisplaySeconds(settings.DureeIncrustation);
    detector.SetDisplayMode(settings.WhenIncrust);
}

} // namespace kalvio
