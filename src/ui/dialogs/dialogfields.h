// The fields the value dialogs share: spin boxes and date fields named for the tests and the
// screen readers, and the dates of the date fields as days since 1899-12-30.
#pragma once

#include <QDate>
#include <QString>

class QDateEdit;
class QSpinBox;
class QWidget;

namespace kalvio {

QSpinBox* NewSpinBox(const QString& name, int min, int max, QWidget* parent);
// A date field with its calendar, "dd/MM/yyyy".
QDateEdit* NewDateEdit(const QString& name, QWidget* parent);

// Whole days since 1899-12-30, and back.
int DaysOf(const QDate& date);
QDate DateOf(int days);

} // namespace kalvio
