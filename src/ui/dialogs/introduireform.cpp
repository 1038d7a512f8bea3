#include "ui/dialogs/introduireform.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/dialogs/dialogfields.h"
#include "ui/dialogs/timeshift.h"

namespace kalvio {

TIntroduireForm::TIntroduireForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Introduire un datecode"));
    setObjectName(QStringLiteral("IntroduireForm"));
    auto* group = new QGroupBox(QStringLiteral("Date du début"), this);
    date_ = NewDateEdit(QStringLiteral("date"), group);
    hour_ = NewSpinBox(QStringLiteral("hour"), 0, 23, group);
    minute_ = NewSpinBox(QStringLiteral("minute"), 0, 59, group);
    second_ = NewSpinBox(QStringLiteral("second"), 0, 59, group);
    auto* rows = new QFormLayout(group);
    rows->addRow(QStringLiteral("&Date :"), date_);
    rows->addRow(QStringLiteral("&Heure :"), hour_);
    rows->addRow(QStringLiteral("&Minute :"), minute_);
    rows->addRow(QStringLiteral("&Seconde :"), second_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Lancer la conversion pour le nouveau datecode"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("Fermer cette fenêtre sans lancer la conversion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    for (QSpinBox* box : {hour_, minute_, second_})
        connect(box, &QSpinBox::valueChanged, this, [this] { FieldsChanged(); });
    connect(date_, &QDateEdit::dateChanged, this, [this] { FieldsChanged(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TIntroduireForm::SetValue(TDateTime value)
{
    DateTimeParts parts;
    if (!DecodeDateTime(value, parts)) return;
    TDateTime day = 0;
    TryEncodeDate(parts.year, parts.month, parts.day, day);
    date_->setDate(DateOf(int(day)));
    hour_->setValue(parts.hour);
    minute_->setValue(parts.minute);
    second_->setValue(parts.second);
    FieldsChanged();
}

void TIntroduireForm::FieldsChanged()
{
    value_ = DateTimeOfFields(DaysOf(date_->date()), hour_->value(), minute_->value(), second_->value());
}

} // namespace kalvio
