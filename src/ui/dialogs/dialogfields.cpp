/*
 * Builds the widgets that the value dialogs have in common and converts dates to day numbers. Each
 * builder gives its widgets a Qt parent, which then owns them, and returns plain pointers for the
 * dialog to read and connect. The groups passed in must not have a layout yet, since the builders
 * install one.
 */
#include "ui/dialogs/dialogfields.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kalvio {

namespace {
// Day 0 of the day numbers: 1899-12-31 is 1, 1900-01-01 is 2, and earlier dates are negative.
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
    // Set explicitly because QDateEdit by default accepts nothing before 1752.
    edit->setMinimumDate(QDate(100, 1, 1));
    edit->setMaximumDate(QDate(9999, 12, 31));
    return edit;
}

TDateTimeFields NewDateTimeFields(QGroupBox* group)
{
    TDateTimeFields f{NewDateEdit(QStringLiteral("date"), group), NewSpinBox(QStringLiteral("hour"), 0, 23, group),
                      NewSpinBox(QStringLiteral("minute"), 0, 59, group),
                      NewSpinBox(QStringLiteral("second"), 0, 59, group)};
    auto* rows = new QFormLayout(group);
    rows->addRow(QStringLiteral("&Date :"), f.date);
    rows->addRow(QStringLiteral("H&eure :"), f.hour);
    rows->addRow(QStringLiteral("M&inute :"), f.minute);
    rows->addRow(QStringLiteral("&Seconde :"), f.second);
    return f;
}

TChoiceControls NewChoiceGroup(QGroupBox* group, const QStringList& captions, const QString& customName,
                               const QString& customHint, const QString& unit)
{
    TChoiceControls c{new QButtonGroup(group), new QLineEdit(group), new QVBoxLayout(group)};
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], group);
        // The id is the caption's index, which lets a dialog cast it to its enum. No button is
        // checked here, so checkedId stays -1 until a choice is made.
        c.choices->addButton(button, i);
        c.rows->addWidget(button);
    }
    c.custom->setObjectName(QStringLiteral("custom"));
    c.custom->setAccessibleName(customName);
    c.custom->setToolTip(customHint);
    // Nothing here enables it again; the dialog does that when its custom choice is checked, as
    // TCodecForm::ChoiceChanged does.
    c.custom->setEnabled(false);
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(c.custom);
    customRow->addWidget(new QLabel(unit, group));
    c.rows->addLayout(customRow);
    return c;
}

QDialogButtonBox* NewOkCancel(QDialog* dialog, const QString& okHint, const QString& cancelHint)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setToolTip(okHint);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(cancelHint);
    // Both slots end in the virtual QDialog::done, so a dialog that overrides it, such as
    // TDecalageForm, sees OK and cancel alike.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

int DaysOf(const QDate& date) { return int(kOrigin.daysTo(date)); }

QDate DateOf(int days) { return kOrigin.addDays(days); }

} // namespace kalvio
