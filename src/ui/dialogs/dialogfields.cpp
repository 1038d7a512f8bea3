#include "ui/dialogs/dialogfields.h"

#include <QDateEdit>
#include <QSpinBox>

namespace kalvio {

namespace {
const QDate kOrigin(1899, 12, 30);
}

QSpinBox* NewSpinBox(const QString& name, int min, int max, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    return box;
}

QDateEdit* NewDateEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(QDate(100, 1, 1));
    edit->setMaximumDate(QDate(9999, 12, 31));
    return edit;
}

int DaysOf(const QDate& date)
{
    return int(kOrigin.daysTo(date));
}

QDate DateOf(int days)
{
    return kOrigin.addDays(days);
}

} // namespace kalvio
