// TAbstractListObjet: an object shown in a TObjetListBox, with its display text and its key in
// alphabetical order.
#pragma once

#include <QString>

#include "files/listedfile.h"

namespace kalvio {

class TAbstractListObjet {
public:
    TAbstractListObjet(const QString& displayText, const QString& alphaKey);
    virtual ~TAbstractListObjet() = default;

    const QString& DisplayText() const { return displayText_; }
    const QString& AlphaKey() const { return alphaKey_; }
    // The text the object is sorted by in that order: the alphabetical key for "alpha", empty
    // for an order this kind of object does not know.
    virtual QString SortKey(const TSortIndex& index) const;

private:
    QString displayText_, alphaKey_;
};

} // namespace kalvio
