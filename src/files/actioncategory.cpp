/*
 * Turns an action category into its fixed display word through one switch over the enumeration.
 */
#include "files/actioncategory.h"

namespace kalvio {

QString CategoryText(TActionCategory category)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a category is added.
    switch (category) {
    case TActionCategory::Permanent: return QStringLiteral("permanent");
    case TActionCategory::Open: return QStringLiteral("open");
    case TActionCategory::Multi: return QStringLiteral("multi");
    case TActionCategory::Mono: return QStringLiteral("mono");
    case TActionCategory::Liste: return QStringLiteral("liste");
    case TActionCategory::Tri: return QStringLiteral("Tri");
    case TActionCategory::Naviguer: return QStringLiteral("Naviguer");
    case TActionCategory::Scenes: return QStringLiteral("Scenes");
    case TActionCategory::Renommer: return QStringLiteral("Renommer");
    case TActionCategory::Interface: return QStringLiteral("interface");
    case TActionCategory::Incrust: return QStringLiteral("incrust");
    case TActionCategory::Formats: return QStringLiteral("Formats");
    case TActionCategory::DV: return QStringLiteral("DV");
    case TActionCategory::Dossiers: return QStringLiteral("Dossiers");
    case TActionCategory::Internal: return QStringLiteral("internal");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer: the
    // caller then gets a null string.
    return QString();
}

} // namespace kalvio
