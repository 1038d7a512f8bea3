// TVideFrame.
#include "ui/panes/welcomeframe.h"

namespace kalvio {

// Only the literal holding %1 goes through arg(), before the pieces are joined, so a percent sign
// added to another piece stays as written.
QString TVideFrame::WelcomeMarkup()
{
    return QStringLiteral(
               "Glissez par drag & drop un ou plusieurs fichiers sur cette fenêtre.<br><br>Vous pouvez aussi ouvrir ou "
               "coller des fichiers par la barre d'outils ou les menus. <br><br>On peut ouvrir tous les fichiers avi "
               "du "
               "système par Shift+Ctrl+F7.<br><br>")
           + QStringLiteral("Seuls les fichiers %1 seront traités, les autres seront ignorés.<br><br>")
                 .arg(QStringLiteral(".avi, .dv et .dif (DV brut)"))
           + QStringLiteral("Tapez F10 pour modifier les Options, F11 pour voir l'A Propos.<br><br>")
           + QStringLiteral(
               "Tapez F1 pour afficher la liste des commandes disponibles avec leurs raccourcis clavier, ou leurs "
               "mots-clés de script. ");
}

TVideFrame::TVideFrame(QWidget* parent) : TLinkEdit(parent)
{
    setObjectName(QStringLiteral("VideFrame"));
    // The margin is the document's own, so it surrounds the text inside the frame and scrolls with
    // it.
    document()->setDocumentMargin(16);
    // The text is set once, here; nothing else in this class changes it.
    SetRichText(WelcomeMarkup());
}

} // namespace kalvio
