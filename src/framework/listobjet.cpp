/*
 * Keeps the two texts given at construction; this base class knows one order, "alpha", and sorts
 * by nothing else.
 */
#include "framework/listobjet.h"

namespace kalvio {

TAbstractListObjet::TAbstractListObjet(const QString& displayText, const QString& alphaKey)
    : displayText_(displayText), alphaKey_(alphaKey)
{
}

QString TAbstractListObjet::SortKey(const TSortIndex& index) const
{
    return index.key == QLatin1String("alpha") ? alphaKey_ : QString();
}

} // namespace kalvio
