/*
 * Asks for a whole number of seconds and remembers the last one taken. Prepare must run before
 * each showing to fill the field; Apply then checks the text and stores the number before closing,
 * so Value changes only on success and cancelling leaves it alone.
 */
#include "ui/dialogs/intervalleform.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvio {

// Text such as "2.5" or a number too large for an int gives 0, the same as "0" itself; " 30 "
// gives 30 and "-5" gives -5. Callers must therefore refuse everything below 1.
int IntervalOfText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TIntervalleForm::TIntervalleForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Découper en scènes"));
    setObjectName(QStringLiteral("IntervalleForm"));
    auto* text =
        new QLabel(QStringLiteral("Pour créer un fichier scn en découpant la vidéo \nen intervalles réguliers, "
                                  "précisez la durée en secondes:"),
                   this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("interval"));
    text->setBuddy(field_);
    refused_ = new QLabel(QStringLiteral("Indiquez un nombre entier de secondes, plus grand que 0."), this);
    refused_->setObjectName(QStringLiteral("refused"));
    refused_->hide();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Appliquer"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("apply"));
    apply->setDefault(true);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(field_);
    layout->addWidget(refused_);
    layout->addWidget(buttons);
    // Goes to Apply and not straight to accept(), so that the text is checked before the dialog
    // can close.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TIntervalleForm::Prepare(int setting)
{
    // After 30 was taken, 30 is proposed again even when `setting` is 60.
    field_->setText(QString::number(taken_ ? value_ : setting));
    field_->selectAll();
    field_->setFocus();
    refused_->hide();
}

void TIntervalleForm::Apply()
{
    const int value = IntervalOfText(field_->text());
    if (value <= 0) {
        refused_->show();
        field_->setFocus();
        field_->selectAll();
        return;
    }
    // Stored before accept(), whose listeners may already read Value().
    value_ = value;
    taken_ = true;
    accept();
}

} // namespace kalvio
