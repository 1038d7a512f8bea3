// The arithmetic of the time shift dialog: an instant as recorded (uncorrected), the instant the
// user wants instead (corrected) and their difference, the shift, in days rounded to whole
// seconds. The dialog's fields are filled from the corrected instant; a change of a field gives
// a new shift. Plain values, no widget.
#pragma once

#include <QString>

#include "text/datetime.h"

namespace kalvio {

// What the dialog's fields show.
struct TTimeShiftFields {
    int date = 0;                         // whole days since 1899-12-30
    int hour = 0, minute = 0, second = 0; // of the day
    int hours = 0;                        // the simple mode's field, −23 … 23

    bool operator==(const TTimeShiftFields&) const = default;
};

class TTimeShiftEdit {
public:
    // Before showing: the recorded instant (the present moment when the file has none) and the
    // shift already given to it. The fields are then filled and the shift taken from them in
    // the chosen mode.
    void Start(TDateTime uncorrected, TDateTime currentShift, bool advanced);
    // The user changed a field: the shift from the fields (advanced: the date and time given,
    // else the hours field ÷ 24), the fields filled again.
    void Change(const TTimeShiftFields& fields, bool advanced);
    // "Mettre à 0": the corrected instant back to the recorded one.
    void Reset(bool advanced);

    TDateTime Uncorrected() const { return uncorrected_; }
    TDateTime Corrected() const { return uncorrected_ + shift_; }
    TDateTime Shift() const { return shift_; }
    const TTimeShiftFields& Fields() const { return fields_; }
    // "%d jours %.2dh %.2dm %.2ds", or "%d heures" for a whole number of hours.
    QString ShiftText() const;

private:
    void Fill(TDateTime corrected);
    void Recompute(bool advanced);

    TDateTime uncorrected_ = 0;
    TDateTime shift_ = 0;
    TTimeShiftFields fields_;
};

// A shift rounded to whole seconds.
TDateTime RoundToSeconds(TDateTime days);

// The datecode entry dialog's value: date + hours ÷ 24 + minutes ÷ 1440 + seconds ÷ 86 400.
TDateTime DateTimeOfFields(int date, int hour, int minute, int second);

} // namespace kalvio
