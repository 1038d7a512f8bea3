/*
 * Loads qtbase_fr from Qt's translations folder and installs it; the application owns the
 * translator, which is deleted at once if loading fails.
 */
#include "ui/frenchqt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kalvio {

bool InstallFrenchQtTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kalvio
