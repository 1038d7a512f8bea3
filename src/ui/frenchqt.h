// Qt's own texts (the buttons of message boxes and file dialogs, "Annuler" …) in French, as the
// program's own are, whatever the desktop's language.
#pragma once

class QCoreApplication;

namespace kalvio {

// Loads qtbase's French translation into the application; false when it is not installed.
bool InstallFrenchQtTranslation(QCoreApplication& app);

} // namespace kalvio
