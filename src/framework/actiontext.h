// The value texts of command-line switches, as the actions read them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "framework/preferences.h"

namespace kalvio {

// Trimmed and lower-cased: "true", "vrai", "t", "v" or an integer other than 0 are true; any
// other text is false.
bool SwitchBoolean(const QString& text);
// "(left, top, right, bottom)": brackets around, at least three commas, each number trimmed
// (0 when it is none); nothing for any other text.
std::optional<TBzRect> SwitchRect(const QString& text);
// A comma-delimited list: items separated by commas or blanks (codes up to 32); an item in
// double quotes keeps its commas and blanks, a doubled quote inside standing for one; blanks
// around items skipped; a comma at the very end adds an empty item.
QStringList SwitchStrings(const QString& text);
// A decimal integer; -1 when the text is none.
int SwitchInteger(const QString& text);
// A decimal number (a comma or a point before the decimals); -1 when the text is none.
double SwitchDouble(const QString& text);

} // namespace kalvio
