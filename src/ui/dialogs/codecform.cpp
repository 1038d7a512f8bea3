#include "ui/dialogs/codecform.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kalvio {

TCodecChoice CodecChoiceOf(const QString& codec)
{
    const QString lower = codec.toLower();
    if (lower == QLatin1String("dvsd")) return TCodecChoice::Dvsd;
    if (lower == QLatin1String("dsvd")) return TCodecChoice::Dsvd;
    if (lower == QLatin1String("cdvc")) return TCodecChoice::Cdvc;
    return TCodecChoice::Custom;
}

QString CodecOfChoice(TCodecChoice choice, const QString& custom)
{
    switch (choice) {
    case TCodecChoice::Dvsd: return QStringLiteral("dvsd");
    case TCodecChoice::Dsvd: return QStringLiteral("dsvd");
    case TCodecChoice::Cdvc: return QStringLiteral("CDVC");
    case TCodecChoice::Custom: break;
    }
    return custom.leftJustified(4, QLatin1Char(' '), true);
}

TCodecForm::TCodecForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Corriger le codec vidéo"));
    setObjectName(QStringLiteral("CodecForm"));
    auto* group = new QGroupBox(QStringLiteral("Indiquez le codec souhaité"), this);
    group->setToolTip(QStringLiteral("Choisissez le codec souhaité"));
    choices_ = new QButtonGroup(this);
    auto* rows = new QVBoxLayout(group);
    const QString captions[] = {QStringLiteral("dvsd (Microsoft)"), QStringLiteral("dsvd"), QStringLiteral("CDVC (Canopus)"),
                                QStringLiteral("personnalisé")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(captions[i], group);
        choices_->addButton(button, i);
        rows->addWidget(button);
    }
    custom_ = new QLineEdit(group);
    custom_->setObjectName(QStringLiteral("custom"));
    custom_->setAccessibleName(QStringLiteral("Codec personnalisé"));
    custom_->setToolTip(QStringLiteral("Indiquez le codec personnalisé (4 caractères)"));
    custom_->setMaxLength(4);
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(custom_);
    customRow->addWidget(new QLabel(QStringLiteral("(4 caractères)"), group));
    rows->addLayout(customRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Valider les changements de codec effectués."));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setToolTip(QStringLiteral("Abandonner la commande \"Corriger le codec\" \nsans effectuer de modification."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(choices_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    custom_->setEnabled(false);
}

void TCodecForm::Prepare(const QString& codec)
{
    if (chosen_) return;
    const TCodecChoice choice = CodecChoiceOf(codec);
    if (choice == TCodecChoice::Custom) custom_->setText(codec);
    SetChoice(choice);
}

void TCodecForm::SetChoice(TCodecChoice choice)
{
    choices_->button(int(choice))->setChecked(true);
}

TCodecChoice TCodecForm::Choice() const
{
    const int id = choices_->checkedId();
    return id < 0 ? TCodecChoice::Custom : TCodecChoice(id);
}

QString TCodecForm::Value() const
{
    return CodecOfChoice(Choice(), custom_->text());
}

void TCodecForm::ChoiceChanged()
{
    chosen_ = true;
    const bool custom = Choice() == TCodecChoice::Custom;
    custom_->setEnabled(custom);
    if (custom) custom_->setFocus();
}

} // namespace kalvio
