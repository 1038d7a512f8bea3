// The process-wide settings of the datecode texts shown over the picture and in subtitles:
// the two date-time pictures, the two line templates and the display time shift. Written by
// the main thread; read by the detectors and the overlay on their streaming threads. Each read
// hands back a whole, consistent copy.
#pragma once

#include <QString>

#include <cstdint>

#include "dv/dvcodes.h"
#include "text/datetime.h"

namespace kalvio {

struct TDisplaySettings {
    QString dateFormat1 = QStringLiteral("ddddd"); // picture of %D1
    QString dateFormat2 = QStringLiteral("tt");    // picture of %D2
    QString lineTemplate1 = QStringLiteral("%D1"); // may hold %D1, %D2 and %T
    QString lineTemplate2 = QStringLiteral("%D2");
    double timeShift = 0; // days added to every shown date
};

TDisplaySettings DisplaySettings();
// Grows with every change of the settings.
uint64_t DisplaySettingsVersion();
void SetDisplaySettings(const TDisplaySettings& settings);
void SetDisplayDateFormats(const QString& format1, const QString& format2);
void SetDisplayLineTemplates(const QString& template1, const QString& template2);
void SetDisplayTimeShift(double days);
// Back to "ddddd" and "tt"; the templates and the shift stay.
void ResetDisplayDateFormats();

// "%d:%.2d:%.2d:%.2d" of hours, minutes, seconds, frames.
QString TimecodeDisplayText(const TDVTimecode& tc);

// The two lines of one frame: each template with every "%D1", then every "%D2", then every
// "%T" replaced, letter case ignored, by the date-time plus the shift in the two pictures and
// by the timecode text. A part whose value is not valid (or a date that cannot be printed)
// is replaced by nothing.
void BuildDisplayLines(const TDisplaySettings& settings, bool dateValid, TDateTime dateTime, bool timecodeValid,
                       const TDVTimecode& timecode, QString& line1, QString& line2);

// The lines of successive frames, as BuildDisplayLines gives them from the current settings,
// without formatting again what has not changed: the date texts are made when the date or the
// settings change, the timecode text only when a line shows it. One builder per thread.
class TDisplayLineBuilder {
public:
    // Line templates of this builder's own, used instead of the shared ones (the date formats
    // and the shift stay shared), until ClearOwnTemplates.
    void SetOwnTemplates(const QString& template1, const QString& template2);
    void ClearOwnTemplates();

    void Build(bool dateValid, TDateTime dateTime, bool timecodeValid, const TDVTimecode& timecode, QString& line1,
               QString& line2);

private:
    bool built_ = false;
    uint64_t version_ = 0;
    bool ownTemplates_ = false;
    QString ownTemplate1_, ownTemplate2_;
    TDisplaySettings settings_;
    bool dateValid_ = false;
    TDateTime dateTime_ = 0;
    // The templates with the dates in place, and whether "%T" is still in them.
    QString dated1_, dated2_;
    bool hasTimecode1_ = false, hasTimecode2_ = false;
    bool timecodeValid_ = false;
    TDVTimecode timecode_{};
    QString line1_, line2_;
};

} // namespace kalvio
