#include "ui/dialogs/timeshift.h"

#include <algorithm>
#include <cmath>

#include "commands/catalogue.h"

namespace kalvio {

TDateTime RoundToSeconds(TDateTime days) { return std::round(days * 86400.0) / 86400.0; }

TDateTime DateTimeOfFields(int date, int hour, int minute, int second)
{
    return date + hour / 24.0 + minute / 1440.0 + second / 86400.0;
}

void TTimeShiftEdit::Start(TDateTime uncorrected, TDateTime currentShift, bool advanced)
{
    uncorrected_ = uncorrected;
    shift_ = RoundToSeconds(currentShift);
    Fill(Corrected());
    Recompute(advanced);
}

void TTimeShiftEdit::Change(const TTimeShiftFields& fields, bool advanced)
{
    fields_ = fields;
    Recompute(advanced);
}

void TTimeShiftEdit::Reset(bool advanced)
{
    shift_ = 0;
    Fill(uncorrected_);
    Recompute(advanced);
}

QString TTimeShiftEdit::ShiftText() const { return TimeShiftText(shift_); }

// The fields of an instant: its date and time of day, and the hours between the two instants
// counted on the clock and the calendar (the hour of the corrected one minus that of the recorded
// one, plus 24 for each day between them), within −23 … 23.
void TTimeShiftEdit::Fill(TDateTime corrected)
{
    DateTimeParts c, u;
    // Beyond the calendar (a shift of centuries) the fields keep their last values.
    if (!DecodeDateTime(corrected, c) || !DecodeDateTime(uncorrected_, u)) return;
    TDateTime cDay = 0, uDay = 0;
    TryEncodeDate(c.year, c.month, c.day, cDay);
    TryEncodeDate(u.year, u.month, u.day, uDay);
    fields_.date = int(cDay);
    fields_.hour = c.hour;
    fields_.minute = c.minute;
    fields_.second = c.second;
    const long long hours = (long long)(c.hour - u.hour) + 24LL * (long long)std::llround(cDay - uDay);
    fields_.hours = int(std::clamp(hours, -23LL, 23LL));
}

void TTimeShiftEdit::Recompute(bool advanced)
{
    const TDateTime shift =
        advanced ? DateTimeOfFields(fields_.date, fields_.hour, fields_.minute, fields_.second) - uncorrected_
                 : std::clamp(fields_.hours, -23, 23) / 24.0;
    shift_ = RoundToSeconds(shift);
    Fill(Corrected());
}

} // namespace kalvio
