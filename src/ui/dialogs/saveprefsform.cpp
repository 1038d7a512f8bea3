// TSavePrefsForm.
#include "ui/dialogs/saveprefsform.h"

#include <QHBoxLayout>
#include "framework/linkedit.h"
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvio {

// Builds the question and a row of three buttons. A click records that button's choice and accepts
// the dialog, so an empty Choice() means the window was closed unanswered, which is distinct from
// spNone, the deliberate choice to save nothing.
TSavePrefsForm::TSavePrefsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePrefsForm"));
    auto* text = new TLinkEdit(this);
    text->setObjectName(QStringLiteral("SavePrefsText"));
    text->setFrameShape(QFrame::NoFrame);
    text->SetRichText(
        QStringLiteral("<br><size 10><i>Voulez-vous enregistrer vos préférences pour pouvoir les retrouver au prochain "
                       "lancement?<br><br>"
                       "Cliquez sur votre choix:</i><br><br>* soit pour les enregistrer dans le registre (mode "
                       "normal).<br>* soit pour les "
                       "enregistrer dans un fichier ini (mode portable).<br>* soit pour ne pas les enregistrer. Dans "
                       "ce cas, elles seront "
                       "perdues et les valeurs par défaut seront chargées lors du prochain lancement.<br></size>"));
    text->setMinimumHeight(190);
    auto* buttons = new QHBoxLayout;
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        TSavePreferences choice;
    };
    const Button list[] = {
        {"NormalBtn", "Normal",
         "Enregistre les préférences dans le registre.\r\nSi un fichier ini existait, il est supprimé.", spRegistre},
        {"PortableBtn", "Portable",
         "Enregistre les préférences dans un fichier ini.\r\nEfface les valeurs contenues dans le registre.",
         spPortable},
        {"AucunBtn", "Aucun",
         "Quitte sans enregistrer les préférences.\r\nSi elles existaient dans un fichier ini ou dans le "
         "registre,\r\nelles sont "
         "effacées.",
         spNone},
    };
    for (const Button& b : list) {
        // The hints hold accented letters, hence UTF-8; the object names are plain ASCII, for
        // which Latin-1 gives the same text.
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.hint));
        // Copied so that the slot holds the value itself: list and b are gone once the constructor
        // returns, long before a click.
        const TSavePreferences choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] {
            // Stored before accept(), which ends a modal run; whoever waits for it can then read
            // Choice() at once.
            choice_ = choice;
            accept();
        });
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    setFixedWidth(460);
}

} // namespace kalvio
