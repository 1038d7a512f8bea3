// TDecalageForm: "Corriger un décalage horaire". The shift to add to a video's recording dates,
// given as a number of hours (simple) or as the corrected date and time (advanced). While it is
// open every change is heard as the shift to show; "OK" commits the shift, "Annuler" takes back
// the one last committed.
#pragma once

#include <QDialog>

#include "text/listeners.h"
#include "ui/dialogs/timeshift.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace kalvio {

class TDecalageForm : public QDialog {
public:
    explicit TDecalageForm(QWidget* parent = nullptr);

    // Before showing: the recorded instant (the present moment for a file without one) and the
    // shift the video has now.
    void Prepare(TDateTime uncorrected, TDateTime currentShift);
    // The advanced group (date and time) instead of the hours field; the "Avancé" box follows.
    void SetAdvanced(bool on);
    bool Advanced() const { return advanced_; }

    TDateTime Shift() const { return edit_.Shift(); }
    TDateTime CommittedShift() const { return committed_; }
    const TTimeShiftEdit& Edit() const { return edit_; }

    // The shift being edited, after every change (the picture shows it while the dialog is open).
    TListeners<TDateTime> OnShiftChanged;
    // The user ticked or cleared "Avancé".
    TListeners<bool> OnAdvancedChanged;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FieldsChanged();
    void Show();

    TTimeShiftEdit edit_;
    TDateTime uncorrected_ = 0, current_ = 0;
    TDateTime committed_ = 0;
    bool advanced_ = false;
    bool updating_ = false;
    QSpinBox* hours_;
    QGroupBox* simple_;
    QGroupBox* advancedGroup_;
    QDateEdit* date_;
    QSpinBox* hour_;
    QSpinBox* minute_;
    QSpinBox* second_;
    QCheckBox* advancedBox_;
    QLabel* result_;
};

} // namespace kalvio
