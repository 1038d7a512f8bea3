/*
 * Edits a time shift held by a TTimeShiftEdit, with the widgets as a view of it. A user change
 * goes through FieldsChanged into the edit, and Show then writes the normalised fields back and
 * reports the new shift. The updating_ flag keeps the program's own writes to the widgets from
 * being taken for user input. Prepare must come before the dialog is shown, since showEvent starts
 * the edit from the values it stored; done either commits the shift or returns to the last
 * committed one.
 */
#include "ui/dialogs/decalageform.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/dialogs/dialogfields.h"

namespace kalvio {

TDecalageForm::TDecalageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Corriger un décalage horaire"));
    setObjectName(QStringLiteral("DecalageForm"));

    simple_ = new QGroupBox(QStringLiteral("Décalage"), this);
    hours_ = NewSpinBox(QStringLiteral("hours"), -23, 23, simple_);
    auto* simpleRow = new QFormLayout(simple_);
    simpleRow->addRow(QStringLiteral("&Heures :"), hours_);

    advancedGroup_ = new QGroupBox(QStringLiteral("Date et heure corrigées"), this);
    const TDateTimeFields fields = NewDateTimeFields(advancedGroup_);
    date_ = fields.date;
    hour_ = fields.hour;
    minute_ = fields.minute;
    second_ = fields.second;

    advancedBox_ = new QCheckBox(QStringLiteral("&Avancé"), this);
    advancedBox_->setObjectName(QStringLiteral("advanced"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("result"));
    result_->setToolTip(QStringLiteral("Différence entre l'instant corrigé et celui d'origine"));
    auto* zero = new QPushButton(QStringLiteral("Mettre à &0"), this);
    zero->setObjectName(QStringLiteral("zero"));
    QDialogButtonBox* buttons = NewOkCancel(this);

    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(new QLabel(QStringLiteral("Décalage :"), this));
    resultRow->addWidget(result_, 1);
    resultRow->addWidget(zero);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(simple_);
    layout->addWidget(advancedGroup_);
    layout->addWidget(advancedBox_);
    layout->addLayout(resultRow);
    layout->addWidget(buttons);

    for (QSpinBox* box : {hours_, hour_, minute_, second_})
        connect(box, &QSpinBox::valueChanged, this, [this] { FieldsChanged(); });
    connect(date_, &QDateEdit::dateChanged, this, [this] { FieldsChanged(); });
    connect(advancedBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        // The mode is switched before the listeners hear of it, so Advanced() already gives them
        // the new value. The edited shift itself is not touched.
        SetAdvanced(on);
        OnAdvancedChanged(on);
    });
    connect(zero, &QPushButton::clicked, this, [this] {
        edit_.Reset(advanced_);
        Show();
    });
    // Needs every widget above to exist; it hides the advanced group, so the form opens in simple
    // mode unless told otherwise.
    SetAdvanced(false);
}

void TDecalageForm::Prepare(TDateTime uncorrected, TDateTime currentShift)
{
    uncorrected_ = uncorrected;
    current_ = currentShift;
    // Makes Shift() usable before the dialog is shown; the widgets are filled later, by showEvent.
    edit_.Start(uncorrected_, current_, advanced_);
}

void TDecalageForm::SetAdvanced(bool on)
{
    advanced_ = on;
    // When the mode is set by code, setChecked emits toggled; without the flag the handler would
    // report it as the user's own click.
    updating_ = true;
    advancedBox_->setChecked(on);
    updating_ = false;
    simple_->setVisible(!on);
    advancedGroup_->setVisible(on);
    adjustSize();
}

void TDecalageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Started again because the mode may have changed since Prepare. Show then reports the shift
    // at once, before any user change.
    edit_.Start(uncorrected_, current_, advanced_);
    Show();
}

void TDecalageForm::FieldsChanged()
{
    if (updating_) return;
    TTimeShiftFields fields = edit_.Fields();
    // The fields of both groups are read, the hidden ones included; the mode passed to Change goes
    // with them.
    fields.hours = hours_->value();
    fields.date = DaysOf(date_->date());
    fields.hour = hour_->value();
    fields.minute = minute_->value();
    fields.second = second_->value();
    edit_.Change(fields, advanced_);
    Show();
}

// The fields from the edited instant, the shift's text, and the shift heard.
void TDecalageForm::Show()
{
    const TTimeShiftFields& f = edit_.Fields();
    // Each setter that changes a value emits a signal. Unguarded, the first one would run
    // FieldsChanged while the other widgets still hold old values, and those would overwrite the
    // edit.
    updating_ = true;
    hours_->setValue(f.hours);
    date_->setDate(DateOf(f.date));
    hour_->setValue(f.hour);
    minute_->setValue(f.minute);
    second_->setValue(f.second);
    updating_ = false;
    result_->setText(edit_.ShiftText());
    OnShiftChanged(edit_.Shift());
}

void TDecalageForm::done(int result)
{
    if (result == QDialog::Accepted) {
        // Stored before QDialog::done, so that handlers of the dialog's finished and accepted
        // signals, and the code after exec, read the new committed shift.
        committed_ = edit_.Shift();
    } else {
        // The fields of the committed instant give back exactly the committed shift.
        edit_.Start(uncorrected_, committed_, true);
        OnShiftChanged(committed_);
    }
    QDialog::done(result);
}

} // namespace kalvio
