/*
 * Asks for a frame rate as one of two fixed rates or a typed number. Prepare picks the choice that
 * suits the file's rate, ChoiceChanged enables the number field to match, and accept closes the
 * dialog only when Value finds a usable rate. Two free functions hold the conversions between
 * rates and choices, apart from any control.
 */
#include "ui/dialogs/frequenceform.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "commands/shellservices.h"
#include "text/floattext.h"
#include "ui/dialogs/dialogfields.h"

namespace kalvio {

// The NTSC test allows for rounding of 30000/1001, accepting about 29.9690 to 29.9710. 29.97 ×
// 1001 is 29999.97, off by 0.03, so it is NTSC; 29.96 gives 29989.96 and is custom. PAL has no
// such margin: 25.001 is custom.
TRateChoice RateChoiceOf(double rate)
{
    if (rate == 25) return TRateChoice::Pal;
    if (std::fabs(rate * 1001 - 30000) < 1) return TRateChoice::Ntsc;
    return TRateChoice::Custom;
}

// The text matters for the custom choice alone, so an unreadable one does not hinder the fixed
// rates. RateChoiceOf maps 29.97 back to NTSC.
std::optional<double> RateOfChoice(TRateChoice choice, const QString& custom)
{
    switch (choice) {
    case TRateChoice::Pal: return 25.0;
    case TRateChoice::Ntsc: return 29.97;
    case TRateChoice::Custom: break;
    }
    double value = 0;
    if (!ParseDecimal(custom.trimmed(), value) || value <= 0) return std::nullopt;
    return value;
}

TFrequenceForm::TFrequenceForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Corriger la fréquence vidéo"));
    setObjectName(QStringLiteral("FrequenceForm"));
    auto* text = new QLabel(
        QStringLiteral("Indiquez la bonne fréquence vidéo en images/sec.\nLa fréquence audio sera inchangée."), this);
    auto* group = new QGroupBox(this);
    group->setToolTip(QStringLiteral("Choisissez la fréquence souhaitée."));
    // The captions must follow the order of TRateChoice, whose values serve as button ids.
    const TChoiceControls c = NewChoiceGroup(
        group,
        {QStringLiteral("25 images/sec (Pal)"), QStringLiteral("29,97 images/sec (NTSC)"),
         QStringLiteral("personnalisé")},
        QStringLiteral("Fréquence personnalisée"),
        QStringLiteral(
            "Indiquez la fréquence par un nombre décimal\n(noté avec une virgule pour un système français)."),
        QStringLiteral("images/sec"));
    choices_ = c.choices;
    custom_ = c.custom;
    refused_ = new QLabel(QStringLiteral("Indiquez une fréquence plus grande que 0, par un nombre décimal."), group);
    refused_->setObjectName(QStringLiteral("refused"));
    refused_->hide();
    c.rows->addWidget(refused_);
    QDialogButtonBox* buttons = NewOkCancel(
        this, QStringLiteral("Valider les changements de framerate effectués."),
        QStringLiteral("Abandonner la commande \"Corriger le framerate\" \nsans effectuer de modification."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // A change of choice emits this twice, for the button going off and for the one going on; the
    // second alone counts.
    connect(choices_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
}

void TFrequenceForm::Prepare(double rate)
{
    refused_->hide();
    // Once a choice is made, a later opening keeps it whatever the new file's rate.
    if (chosen_) return;
    const TRateChoice choice = RateChoiceOf(rate);
    if (choice == TRateChoice::Custom && custom_->text().isEmpty())
        custom_->setText(FloatToText(rate, QLatin1Char(',')));
    SetChoice(choice);
}

void TFrequenceForm::SetChoice(TRateChoice choice) { choices_->button(int(choice))->setChecked(true); }

// With no button checked the id is -1, which is taken as custom, so the typed text then decides.
TRateChoice TFrequenceForm::Choice() const
{
    const int id = choices_->checkedId();
    return id < 0 ? TRateChoice::Custom : TRateChoice(id);
}

std::optional<double> TFrequenceForm::Value() const { return RateOfChoice(Choice(), custom_->text()); }

void TFrequenceForm::accept()
{
    // Set on every attempt, so the message also disappears once the rate is readable.
    refused_->setVisible(!Value());
    if (Value()) QDialog::accept();
}

void TFrequenceForm::ChoiceChanged()
{
    // Also reached when SetChoice turns a button on, not just by a click.
    chosen_ = true;
    const bool custom = Choice() == TRateChoice::Custom;
    // Enabling comes before the focus, which a disabled field cannot take.
    custom_->setEnabled(custom);
    if (custom) custom_->setFocus();
}

} // namespace kalvio
