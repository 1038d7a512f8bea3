#include "ui/dialogs/frequenceform.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "commands/shellservices.h"
#include "text/floattext.h"

namespace kalvio {

TRateChoice RateChoiceOf(double rate)
{
    if (rate == 25) return TRateChoice::Pal;
    if (std::fabs(rate * 1001 - 30000) < 1) return TRateChoice::Ntsc;
    return TRateChoice::Custom;
}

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
    auto* text = new QLabel(QStringLiteral("Indiquez la bonne fréquence vidéo en images/sec.\nLa fréquence audio sera inchangée."), this);
    auto* group = new QGroupBox(this);
    group->setToolTip(QStringLiteral("Choisissez la fréquence souhaitée."));
    choices_ = new QButtonGroup(this);
    auto* rows = new QVBoxLayout(group);
    const QString captions[] = {QStringLiteral("25 images/sec (Pal)"), QStringLiteral("29,97 images/sec (NTSC)"),
                                QStringLiteral("personnalisé")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(captions[i], group);
        choices_->addButton(button, i);
        rows->addWidget(button);
    }
    custom_ = new QLineEdit(group);
    custom_->setObjectName(QStringLiteral("custom"));
    custom_->setAccessibleName(QStringLiteral("Fréquence personnalisée"));
    custom_->setToolTip(QStringLiteral("Indiquez la fréquence par un nombre décimal\n(noté avec une virgule pour un système français)."));
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(custom_);
    customRow->addWidget(new QLabel(QStringLiteral("images/sec"), group));
    rows->addLayout(customRow);
    refused_ = new QLabel(QStringLiteral("Indiquez une fréquence plus grande que 0, par un nombre décimal."), group);
    refused_->setObjectName(QStringLiteral("refused"));
    refused_->hide();
    rows->addWidget(refused_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Valider les changements de framerate effectués."));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setToolTip(QStringLiteral("Abandonner la commande \"Corriger le framerate\" \nsans effectuer de modification."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(choices_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    custom_->setEnabled(false);
}

void TFrequenceForm::Prepare(double rate)
{
    refused_->hide();
    if (chosen_) return;
    const TRateChoice choice = RateChoiceOf(rate);
    if (choice == TRateChoice::Custom && custom_->text().isEmpty()) custom_->setText(FloatToText(rate, QLatin1Char(',')));
    SetChoice(choice);
}

void TFrequenceForm::SetChoice(TRateChoice choice)
{
    choices_->button(int(choice))->setChecked(true);
}

TRateChoice TFrequenceForm::Choice() const
{
    const int id = choices_->checkedId();
    return id < 0 ? TRateChoice::Custom : TRateChoice(id);
}

std::optional<double> TFrequenceForm::Value() const
{
    return RateOfChoice(Choice(), custom_->text());
}

void TFrequenceForm::accept()
{
    refused_->setVisible(!Value());
    if (Value()) QDialog::accept();
}

void TFrequenceForm::ChoiceChanged()
{
    chosen_ = true;
    const bool custom = Choice() == TRateChoice::Custom;
    custom_->setEnabled(custom);
    if (custom) custom_->setFocus();
}

} // namespace kalvio
