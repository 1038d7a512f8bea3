#include "analysis/displaysettings.h"

#include <mutex>
#include <shared_mutex>

#include "text/dateformat.h"

namespace kalvio {

namespace {

std::shared_mutex& settingsLock()
{
    static std::shared_mutex lock;
    return lock;
}

TDisplaySettings& settings()
{
    static TDisplaySettings value;
    return value;
}

QString expand(const QString& lineTemplate, const QString& d1, const QString& d2, const QString& t)
{
    QString line = lineTemplate;
    line.replace(QLatin1String("%D1"), d1, Qt::CaseInsensitive);
    line.replace(QLatin1String("%D2"), d2, Qt::CaseInsensitive);
    line.replace(QLatin1String("%T"), t, Qt::CaseInsensitive);
    return line;
}

} // namespace

TDisplaySettings DisplaySettings()
{
    std::shared_lock lock(settingsLock());
    return settings();
}

void SetDisplaySettings(const TDisplaySettings& value)
{
    std::unique_lock lock(settingsLock());
    settings() = value;
}

void SetDisplayDateFormats(const QString& format1, const QString& format2)
{
    std::unique_lock lock(settingsLock());
    settings().dateFormat1 = format1;
    settings().dateFormat2 = format2;
}

void SetDisplayLineTemplates(const QString& template1, const QString& template2)
{
    std::unique_lock lock(settingsLock());
    settings().lineTemplate1 = template1;
    settings().lineTemplate2 = template2;
}

void SetDisplayTimeShift(double days)
{
    std::unique_lock lock(settingsLock());
    settings().timeShift = days;
}

void ResetDisplayDateFormats()
{
    const TDisplaySettings defaults;
    SetDisplayDateFormats(defaults.dateFormat1, defaults.dateFormat2);
}

QString TimecodeDisplayText(const TDVTimecode& tc)
{
    return QString::asprintf("%d:%.2d:%.2d:%.2d", int(tc.hours), int(tc.minutes), int(tc.seconds),
                             int(tc.frames));
}

void BuildDisplayLines(const TDisplaySettings& s, bool dateValid, TDateTime dateTime,
                       bool timecodeValid, const TDVTimecode& timecode, QString& line1,
                       QString& line2)
{
    QString d1, d2, t;
    if (dateValid) {
        const TDateTime shown = dateTime + s.timeShift;
        d1 = FormatDateTimeOr(s.dateFormat1, shown, QString());
        d2 = FormatDateTimeOr(s.dateFormat2, shown, QString());
    }
    if (timecodeValid) t = TimecodeDisplayText(timecode);
    line1 = expand(s.lineTemplate1, d1, d2, t);
    line2 = expand(s.lineTemplate2, d1, d2, t);
}

} // namespace kalvio
