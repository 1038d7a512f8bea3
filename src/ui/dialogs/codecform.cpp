/*
 * Lets the user pick one of three fixed video codes or type one, and gives the result as text.
 * Prepare maps a file's codec to a radio button, and checking a button, by code or by the user,
 * runs ChoiceChanged, which marks the choice as made and switches the custom field. Value turns
 * the checked button and the field back into a code. Button ids are the TCodecChoice values, so
 * the captions must stay in the order of that enum.
 */
#include "ui/dialogs/codecform.h"

#include "ui/dialogs/dialogfields.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QGroupBox>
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
    // "ab" becomes "ab" plus two spaces, "abcdef" becomes "abcd", and an empty text gives four
    // spaces.
    return custom.leftJustified(4, QLatin1Char(' '), true);
}

TCodecForm::TCodecForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Corriger le codec vidéo"));
    setObjectName(QStringLiteral("CodecForm"));
    auto* group = new QGroupBox(QStringLiteral("Indiquez le codec souhaité"), this);
    group->setToolTip(QStringLiteral("Choisissez le codec souhaité"));
    const TChoiceControls c = NewChoiceGroup(group,
                                             {QStringLiteral("dvsd (Microsoft)"), QStringLiteral("dsvd"),
                                              QStringLiteral("CDVC (Canopus)"), QStringLiteral("personnalisé")},
                                             QStringLiteral("Codec personnalisé"),
                                             QStringLiteral("Indiquez le codec personnalisé (4 caractères)"),
                                             QStringLiteral("(4 caractères)"));
    choices_ = c.choices;
    custom_ = c.custom;
    custom_->setMaxLength(4);
    QDialogButtonBox* buttons =
        NewOkCancel(this, QStringLiteral("Valider les changements de codec effectués."),
                    QStringLiteral("Abandonner la commande \"Corriger le codec\" \nsans effectuer de modification."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Moving from one button to another toggles both; only the one switched on counts.
    connect(choices_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ChoiceChanged();
    });
}

void TCodecForm::Prepare(const QString& codec)
{
    // SetChoice below sets this flag too through ChoiceChanged, so the first Prepare settles the
    // choice and later calls leave it as it is.
    if (chosen_) return;
    const TCodecChoice choice = CodecChoiceOf(codec);
    // The field's limit of 4 also cuts a longer codec here. It is filled even though it is still
    // disabled; SetChoice then enables it.
    if (choice == TCodecChoice::Custom) custom_->setText(codec);
    SetChoice(choice);
}

void TCodecForm::SetChoice(TCodecChoice choice) { choices_->button(int(choice))->setChecked(true); }

TCodecChoice TCodecForm::Choice() const
{
    const int id = choices_->checkedId();
    // The button group reports -1 while nothing is checked, which is not a value of the enum, so
    // the custom text is used.
    return id < 0 ? TCodecChoice::Custom : TCodecChoice(id);
}

QString TCodecForm::Value() const { return CodecOfChoice(Choice(), custom_->text()); }

void TCodecForm::ChoiceChanged()
{
    chosen_ = true;
    const bool custom = Choice() == TCodecChoice::Custom;
    custom_->setEnabled(custom);
    if (custom) custom_->setFocus();
}

} // namespace kalvio
