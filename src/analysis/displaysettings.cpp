/*
 * Keeps one shared settings value behind a reader-writer lock and turns it, with a frame's date
 * and timecode, into two lines of text. Each setter takes the writer's lock and raises a version
 * counter; readers copy the value under the shared lock. BuildDisplayLines formats from scratch,
 * while the builder compares the counter and its last inputs and redoes just the stages that
 * changed: the settings copy, the dates in the templates, then the timecode.
 */
#include "analysis/displaysettings.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "text/dateformat.h"

namespace kalvio {

namespace {

std::shared_mutex& settingsLock()
{
    // Created at the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static std::shared_mutex lock;
    return lock;
}

TDisplaySettings& settings()
{
    static TDisplaySettings value;
    return value;
}

std::atomic<uint64_t> settingsVersion{1};

// Every change goes through here, under the writer's lock.
TDisplaySettings& changedSettings()
{
    // Raised before the new value is written: a reader that sees the new number then waits for the
    // writer to release the lock and copies the finished value.
    settingsVersion.fetch_add(1, std::memory_order_release);
    return settings();
}

QString withDates(const QString& lineTemplate, const QString& d1, const QString& d2)
{
    QString line = lineTemplate;
    // The replacements run in sequence, so a %D2 that came in with the first date text would be
    // replaced too.
    line.replace(QLatin1String("%D1"), d1, Qt::CaseInsensitive);
    line.replace(QLatin1String("%D2"), d2, Qt::CaseInsensitive);
    return line;
}

QString withTimecode(QString line, const QString& t)
{
    return line.replace(QLatin1String("%T"), t, Qt::CaseInsensitive);
}

bool sameTimecode(const TDVTimecode& a, const TDVTimecode& b)
{
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}

void dateTexts(const TDisplaySettings& s, bool dateValid, TDateTime dateTime, QString& d1, QString& d2)
{
    d1.clear();
    d2.clear();
    if (!dateValid) return;
    const TDateTime shown = dateTime + s.timeShift;
    d1 = FormatDateTimeOr(s.dateFormat1, shown, QString());
    d2 = FormatDateTimeOr(s.dateFormat2, shown, QString());
}

} // namespace

uint64_t DisplaySettingsVersion() { return settingsVersion.load(std::memory_order_acquire); }

TDisplaySettings DisplaySettings()
{
    std::shared_lock lock(settingsLock());
    return settings();
}

void SetDisplaySettings(const TDisplaySettings& value)
{
    std::unique_lock lock(settingsLock());
    changedSettings() = value;
}

void SetDisplayDateFormats(const QString& format1, const QString& format2)
{
    std::unique_lock lock(settingsLock());
    TDisplaySettings& s = changedSettings();
    s.dateFormat1 = format1;
    s.dateFormat2 = format2;
}

void SetDisplayLineTemplates(const QString& template1, const QString& template2)
{
    std::unique_lock lock(settingsLock());
    TDisplaySettings& s = changedSettings();
    s.lineTemplate1 = template1;
    s.lineTemplate2 = template2;
}

void SetDisplayTimeShift(double days)
{
    std::unique_lock lock(settingsLock());
    changedSettings().timeShift = days;
}

void ResetDisplayDateFormats()
{
    // The lock is left to the setter; taking it here as well would lock a non-recursive mutex
    // twice.
    const TDisplaySettings defaults;
    SetDisplayDateFormats(defaults.dateFormat1, defaults.dateFormat2);
}

QString TimecodeDisplayText(const TDVTimecode& tc)
{
    // Hours 1, minutes 2, seconds 3 and frames 4 give "1:02:03:04".
    return QString::asprintf("%d:%.2d:%.2d:%.2d", int(tc.hours), int(tc.minutes), int(tc.seconds), int(tc.frames));
}

void BuildDisplayLines(const TDisplaySettings& s, bool dateValid, TDateTime dateTime, bool timecodeValid,
                       const TDVTimecode& timecode, QString& line1, QString& line2)
{
    QString d1, d2, t;
    dateTexts(s, dateValid, dateTime, d1, d2);
    if (timecodeValid) t = TimecodeDisplayText(timecode);
    line1 = withTimecode(withDates(s.lineTemplate1, d1, d2), t);
    line2 = withTimecode(withDates(s.lineTemplate2, d1, d2), t);
}

void TDisplayLineBuilder::SetOwnTemplates(const QString& template1, const QString& template2)
{
    ownTemplates_ = true;
    ownTemplate1_ = template1;
    ownTemplate2_ = template2;
    // Makes the next Build copy the settings again, which is where the own templates are put in.
    built_ = false;
}

void TDisplayLineBuilder::ClearOwnTemplates()
{
    // Without own templates the cached lines still hold, so they are not thrown away.
    if (!ownTemplates_) return;
    ownTemplates_ = false;
    ownTemplate1_.clear();
    ownTemplate2_.clear();
    built_ = false;
}

void TDisplayLineBuilder::Build(bool dateValid, TDateTime dateTime, bool timecodeValid, const TDVTimecode& timecode,
                                QString& line1, QString& line2)
{
    // The version is read before the copy: a change made meanwhile is seen at the next frame.
    const uint64_t version = DisplaySettingsVersion();
    const bool newSettings = !built_ || version != version_;
    if (newSettings) {
        settings_ = DisplaySettings();
        if (ownTemplates_) {
            settings_.lineTemplate1 = ownTemplate1_;
            settings_.lineTemplate2 = ownTemplate2_;
        }
        version_ = version;
    }
    // Dates are compared only when valid: a changing value that is marked invalid causes no new
    // formatting.
    const bool newDates = newSettings || dateValid != dateValid_ || (dateValid && dateTime != dateTime_);
    if (newDates) {
        QString d1, d2;
        dateTexts(settings_, dateValid, dateTime, d1, d2);
        dated1_ = withDates(settings_.lineTemplate1, d1, d2);
        dated2_ = withDates(settings_.lineTemplate2, d1, d2);
        hasTimecode1_ = dated1_.contains(QLatin1String("%T"), Qt::CaseInsensitive);
        hasTimecode2_ = dated2_.contains(QLatin1String("%T"), Qt::CaseInsensitive);
        dateValid_ = dateValid;
        dateTime_ = dateTime;
    }
    const bool showsTimecode = hasTimecode1_ || hasTimecode2_;
    // A timecode that no line shows may change on every frame without a rebuild. The two flags
    // change only in the block above, and then newDates rebuilds the lines anyway.
    const bool newTimecode =
        showsTimecode && (timecodeValid != timecodeValid_ || (timecodeValid && !sameTimecode(timecode, timecode_)));
    if (newDates || newTimecode) {
        const QString t = showsTimecode && timecodeValid ? TimecodeDisplayText(timecode) : QString();
        // Starts from the dated text, where %T is still in place, so a new timecode needs no date
        // formatting.
        line1_ = hasTimecode1_ ? withTimecode(dated1_, t) : dated1_;
        line2_ = hasTimecode2_ ? withTimecode(dated2_, t) : dated2_;
        timecodeValid_ = timecodeValid;
        timecode_ = timecode;
    }
    built_ = true;
    line1 = line1_;
    line2 = line2_;
}

} // namespace kalvio
