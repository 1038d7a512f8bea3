// The fields the value dialogs share: spin boxes and date fields named for the tests and the
// screen readers, and the dates of the date fields as days since 1899-12-30.
#pragma once

#include <QDate>
#include <QString>

class QButtonGroup;
class QDateEdit;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace kalvio {

QSpinBox* NewSpinBox(const QString& name, int min, int max, QWidget* parent);
// A date field with its calendar, "dd/MM/yyyy".
QDateEdit* NewDateEdit(const QString& name, QWidget* parent);

// A date and a time of day, as rows of `group` ("Date", "Heure", "Minute", "Seconde").
struct TDateTimeFields {
    QDateEdit* date;
    QSpinBox* hour;
    QSpinBox* minute;
    QSpinBox* second;
};
TDateTimeFields NewDateTimeFields(QGroupBox* group);

// A choice in `group`: one radio button per caption (ids 0, 1, …), then a field for the user's
// own value ("custom", disabled until the last choice is made) with its unit beside it.
struct TChoiceControls {
    QButtonGroup* choices;
    QLineEdit* custom;
    QVBoxLayout* rows;
};
TChoiceControls NewChoiceGroup(QGroupBox* group, const QStringList& captions, const QString& customName,
                               const QString& customHint, const QString& unit);

// OK and "Annuler" with their hints, pressing them accepts or rejects the dialog.
QDialogButtonBox* NewOkCancel(QDialog* dialog, const QString& okHint = {}, const QString& cancelHint = {});

// Whole days since 1899-12-30, and back.
int DaysOf(const QDate& date);
QDate DateOf(int days);

} // namespace kalvio
