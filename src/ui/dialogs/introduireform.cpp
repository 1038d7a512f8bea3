/*
 * Lets the user set a starting date and time through a date field and three number boxes. Any
 * change of a field recomputes value_ from all four, so value_ always follows what the controls
 * show; SetValue goes the other way and fills the fields from a date.
 */
#include "ui/dialogs/introduireform.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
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
    const TDateTimeFields fields = NewDateTimeFields(group);
    date_ = fields.date;
    hour_ = fields.hour;
    minute_ = fields.minute;
    second_ = fields.second;
    QDialogButtonBox* buttons = NewOkCancel(this, QStringLiteral("Lancer la conversion pour le nouveau datecode"),
                                            QStringLiteral("Fermer cette fenêtre sans lancer la conversion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    for (QSpinBox* box : {hour_, minute_, second_})
        connect(box, &QSpinBox::valueChanged, this, [this] { FieldsChanged(); });
    connect(date_, &QDateEdit::dateChanged, this, [this] { FieldsChanged(); });
}

// A value that cannot be decoded leaves the fields and value_ as they were.
void TIntroduireForm::SetValue(TDateTime value)
{
    DateTimeParts parts;
    if (!DecodeDateTime(value, parts)) return;
    TDateTime day = 0;
    TryEncodeDate(parts.year, parts.month, parts.day, day);
    // `day` is rebuilt from year, month and day alone, so the time goes through the three boxes
    // only.
    date_->setDate(DateOf(int(day)));
    hour_->setValue(parts.hour);
    minute_->setValue(parts.minute);
    second_->setValue(parts.second);
    // The setters above emit signals only for fields that really change, and those signals compute
    // from a mixture of old and new fields. This last call settles value_ on the complete set.
    FieldsChanged();
}

void TIntroduireForm::FieldsChanged()
{
    // Seconds are the finest unit kept: 14:05:09.5 given to SetValue does not keep its half
    // second.
    value_ = DateTimeOfFields(DaysOf(date_->date()), hour_->value(), minute_->value(), second_->value());
}

} // namespace kalvio
