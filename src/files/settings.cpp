/*
 * Keeps the shared settings in one mutex-guarded struct and generates their accessors, script
 * names and action rows from the single KALVIO_SETTINGS list, so that these cannot drift apart. A
 * value given as text goes from SetByScriptName to the matching table entry, through SetFromText,
 * which parses it and words the errors, and ends in the typed setter, which applies the range and
 * stores it. Code that already holds a typed value calls the setter directly and meets the same
 * range rule. The defaults are computed without the lock and then copied in whole.
 */
#include "files/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <type_traits>
#include <vector>

namespace kalvio {

namespace {

QString DocumentsFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return path.isEmpty() ? QDir::homePath() : path;
}

// Falls back in two steps: the videos folder, then the documents folder, then the home folder.
QString VideosFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return path.isEmpty() ? DocumentsFolder() : path;
}

// A path that already ends with a slash, such as the root "/", is not given a second one.
QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// ---- text to value -------------------------------------------------------------------------

bool ParseBoolean(const QString& text, bool& out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("oui")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("non")) {
        out = false;
        return true;
    }
    // Any other text, empty text included, fails and leaves out as it was.
    return false;
}

bool ParseInteger(const QString& text, int& out)
{
    bool ok = false;
    // toInt also fails on empty text and on a number too large for an int, such as "3000000000";
    // out then keeps its old value.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) out = v;
    return ok;
}

// The number is 0x00BBGGRR in both notations: "$FF" and "255" are both pure red, "$FF0000" is pure
// blue. Anything above 0xFFFFFF is refused, so the top byte of a stored colour stays zero.
bool ParseColor(const QString& text, uint32_t& out)
{
    const QString t = text.trimmed();
    bool ok = false;
    qulonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toULongLong(&ok, 16);
    else
        v = t.toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFF) return false;
    out = uint32_t(v);
    return true;
}

// 'name', size, colour[, bold[, italic[, underline[, strike-out]]]]
bool ParseFont(const QString& text, TIncrustFont& out)
{
    QString rest = text.trimmed();
    // Filled aside and copied to out only at the very end, so a font refused halfway leaves out
    // untouched. Flags left out of the text stay off, as this default has them.
    TIncrustFont font;
    if (rest.startsWith(QLatin1Char('\''))) {
        QString name;
        int i = 1;
        for (;; ++i) {
            if (i >= rest.size()) return false; // quote not closed
            if (rest[i] == QLatin1Char('\'')) {
                // A doubled quote stands for one quote inside the name. In 'L''Arc', 12, $FF the
                // quote after L is followed by another, so one is added and both are skipped; the
                // quote after c is followed by a comma and ends the name. The result is L'Arc,
                // size 12, red.
                if (i + 1 < rest.size() && rest[i + 1] == QLatin1Char('\'')) {
                    name += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                break;
            }
            name += rest[i];
        }
        font.name = name;
        rest = rest.mid(i + 1).trimmed();
        if (!rest.startsWith(QLatin1Char(','))) return false;
        rest = rest.mid(1);
    } else {
        // Without quotes the name runs to the first comma and loses its outer blanks; a name that
        // holds a comma must therefore be quoted.
        const int comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) return false;
        font.name = rest.left(comma).trimmed();
        rest = rest.mid(comma + 1);
    }
    if (font.name.isEmpty()) return false;
    const QStringList parts = rest.split(QLatin1Char(','));
    // Size and colour are required, and at most four flags may follow, which also keeps the index
    // into flags below in bounds.
    if (parts.size() < 2 || parts.size() > 6) return false;
    if (!ParseInteger(parts[0], font.size) || !ParseColor(parts[1], font.color)) return false;
    bool* flags[] = {&font.bold, &font.italic, &font.underline, &font.strikeOut};
    // parts[2] is the first flag, hence the shift by two. One unreadable flag refuses the whole
    // font.
    for (int i = 2; i < parts.size(); ++i)
        if (!ParseBoolean(parts[i], *flags[i - 2])) return false;
    out = font;
    return true;
}

// The pointer parameter of the Expected overloads only selects the text by type. SetFromText
// passes a null pointer, which is never read.
QString Expected(bool*) { return QStringLiteral("0, 1, true, false, oui ou non attendu"); }
QString Expected(int*) { return QStringLiteral("nombre entier attendu"); }
QString Expected(TIncrustFont*)
{
    return QStringLiteral("'nom', taille, couleur, gras, italique, souligné, barré attendu");
}

bool Parse(const QString& text, bool& out) { return ParseBoolean(text, out); }
bool Parse(const QString& text, int& out) { return ParseInteger(text, out); }
// Text cannot fail to parse and keeps its outer blanks, unlike the other types.
bool Parse(const QString& text, QString& out)
{
    out = text;
    return true;
}
bool Parse(const QString& text, TIncrustFont& out) { return ParseFont(text, out); }
// Never displayed, since text parsing does not fail, but SetFromText<QString> needs it in order to
// compile.
QString Expected(QString*) { return {}; }

// ---- ranges ----------------------------------------------------------------------------------

bool ApplyRange(const TSettingRange& range, int& value)
{
    // Both bounds belong to the range.
    if (range.mode == TSettingRange::Free || (value >= range.min && value <= range.max)) return true;
    if (range.mode == TSettingRange::Refuse) return false;
    // Only Clamp gets this far. With a range of 0 to 10000, 12000 becomes 10000 and -5 becomes 0.
    value = value < range.min ? range.min : range.max;
    return true;
}

// Types other than int have no range. For an int the plain overload above wins over this template.
template <class T> bool ApplyRange(const TSettingRange&, T&) { return true; }

// ---- the table of script names --------------------------------------------------------------

struct TSettingEntry {
    QString scriptName;
    // Arguments: the settings to change, the text, and where to put the error sentence, which may
    // be null.
    std::function<bool(TSettings&, const QString&, QString*)> set;
};

void SetError(QString* error, const QString& message)
{
    if (error) *error = message;
}

// One instance per value type, shared by the settings of that type; the setter pointer tells them
// apart.
template <class T>
bool SetFromText(const QString& script, const TSettingRange& range, bool (TSettings::*setter)(const T&),
                 TSettings& settings, const QString& text, QString* error)
{
    T value{};
    if (!Parse(text, value)) {
        // The three texts go into a single arg call, so a "%1" typed by the user in the value is
        // shown as it is and not taken for a placeholder.
        SetError(error, QStringLiteral("Valeur invalide pour %1 : « %2 » (%3)")
                            .arg(script, text, Expected(static_cast<T*>(nullptr))));
        return false;
    }
    if constexpr (std::is_same_v<T, int>) {
        // The setter would refuse the value too, but it only answers false; testing here as well
        // lets the message give the bounds. For "Vue", whose range is 0 to 3, "4" stops here. A
        // clamped setting passes through and is corrected by the setter.
        if (range.mode == TSettingRange::Refuse && (value < range.min || value > range.max)) {
            SetError(error, QStringLiteral("Valeur refusée pour %1 : %2 (de %3 à %4)")
                                .arg(script)
                                .arg(value)
                                .arg(range.min)
                                .arg(range.max));
            return false;
        }
    }
    return (settings.*setter)(value);
}

// Built once, on the first call, in declaration order. The list writes its ranges as bare Free,
// Refuse and Clamp, so any function that expands them needs the using directive.
const std::vector<TSettingEntry>& SettingTable()
{
    using namespace settingranges;
    static const std::vector<TSettingEntry> table = {
#define KALVIO_SETTING_ENTRY(field, type, script, range, action)                                                       \
    {QStringLiteral(script), [](TSettings& s, const QString& text, QString* error) {                                   \
         return SetFromText<type>(QStringLiteral(script), range, &TSettings::Set##field, s, text, error);              \
     }},
        KALVIO_SETTINGS(KALVIO_SETTING_ENTRY)
#undef KALVIO_SETTING_ENTRY
    };
    return table;
}

} // namespace

// The capture program records where it is installed in its own settings, as "ExeName" or, in
// older versions, "exename" (the keys are case-sensitive here).
QString ClipvueProgram()
{
    const QSettings clipvue(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brezac"),
                            QStringLiteral("Clipvue"));
    // A missing key reads as empty text, so both a missing and an empty first key lead to the
    // second one.
    const QString path = clipvue.value(QStringLiteral("ExeName")).toString();
    return path.isEmpty() ? clipvue.value(QStringLiteral("exename")).toString() : path;
}

// Fields not assigned here keep their zero value: off, 0 or empty text. The assignments bypass the
// setters, so nothing checks a new default against its setting's range.
TSettingValues DefaultSettingValues()
{
    TSettingValues v;
    v.SameFolder = true;
    // Only this folder is stored with a trailing slash; the other folder defaults go in as they
    // are.
    v.DossierSave = WithSeparator(DocumentsFolder());
    v.DossierOuvrir = DocumentsFolder();
    v.DossierFavori = VideosFolder();
    v.DossierPlayList = DocumentsFolder();
    v.FichierClipvue = ClipvueProgram();
    v.FormatAfficherDatecode = QStringLiteral(" ddddd tt");
    v.FormatAjouterDatecode = QStringLiteral("ddddd");
    v.FormatRenommer = QStringLiteral("dddddd tt");
    v.TemplateRenommer = QStringLiteral("ZoduRO%D%E");
    v.DatecodeAvant = false;
    v.TimecodeAvant = false;
    v.FrequenceDV = 2;
    v.RatioDV = 0;
    v.StandardDV = 0;
    v.Intervalle = 20;
    v.FormatDuree = 0;
    v.Volume = 5000;
    v.Muted = false;
    v.SortIndexId = QStringLiteral("alpha");
    v.Vue = 0;
    v.WindowSize = 1;
    v.ListeGauche = true;
    v.WhatIncrust = 0;
    v.WhenIncrust = 0;
    v.DureeIncrustation = 5;
    v.BorderSize = 2;
    v.IncrustFont = TIncrustFont{};
    v.FormatDatecode1 = QStringLiteral("ddddd");
    v.FormatDatecode2 = QStringLiteral("tt");
    v.IncrustPerso1 = QStringLiteral("Votre modèle ici");
    v.IncrustPerso2 = QStringLiteral("avec datecode=%D, timecode=%T, etc...");
    v.IncrustX = 920;
    v.IncrustY = 920;
    v.DisplayInlay = false;
    return v;
}

TSettings::TSettings() : values_(DefaultSettingValues()) {}

// The range is applied to a private copy before locking, so a refused value never touches the
// stored one. The mutex is not recursive: code that holds it must not call an accessor. For types
// other than int the setter always answers true.
#define KALVIO_SETTING_DEFINITIONS(field, type, script, range, action)                                                 \
    type TSettings::field() const                                                                                      \
    {                                                                                                                  \
        std::lock_guard lock(mutex_);                                                                                  \
        return values_.field;                                                                                          \
    }                                                                                                                  \
    bool TSettings::Set##field(const type& value)                                                                      \
    {                                                                                                                  \
        using namespace settingranges;                                                                                 \
        type v = value;                                                                                                \
        if (!ApplyRange(range, v)) return false;                                                                       \
        std::lock_guard lock(mutex_);                                                                                  \
        values_.field = v;                                                                                             \
        return true;                                                                                                   \
    }
KALVIO_SETTINGS(KALVIO_SETTING_DEFINITIONS)
#undef KALVIO_SETTING_DEFINITIONS

TSettingValues TSettings::Values() const
{
    // A single lock covers the whole copy, so the fields belong to the same moment. Separate
    // getter calls give no such promise, as another thread may store a value between them.
    std::lock_guard lock(mutex_);
    return values_;
}

void TSettings::ResetToDefaults()
{
    // Computed before locking because it looks up folders and reads another program's settings;
    // readers are not held up meanwhile.
    TSettingValues defaults = DefaultSettingValues();
    std::lock_guard lock(mutex_);
    values_ = std::move(defaults);
}

bool TSettings::SetByScriptName(const QString& name, const QString& value, QString* error)
{
    // Letter case is ignored but blanks around the name are not. SetByScriptName("VOLUME",
    // "12000") finds "Volume", stores 10000 and returns true. On success *error is left as it was.
    for (const TSettingEntry& entry : SettingTable())
        if (entry.scriptName.compare(name, Qt::CaseInsensitive) == 0) return entry.set(*this, value, error);
    SetError(error, QStringLiteral("Réglage inconnu : %1").arg(name));
    return false;
}

QStringList TSettings::ScriptNames()
{
    QStringList names;
    for (const TSettingEntry& entry : SettingTable()) names << entry.scriptName;
    return names;
}

namespace {

// Whether an action of that kind holds a value of that type.
template <class T> constexpr bool KindHolds(TSettingKind kind)
{
    // A bool may be a Check or a Boolean action; the other types have one kind each. A type not
    // listed here gives false for any kind and so fails the static_assert in SettingRows.
    if constexpr (std::is_same_v<T, bool>)
        return kind == TSettingKind::Check || kind == TSettingKind::Boolean;
    else if constexpr (std::is_same_v<T, int>)
        return kind == TSettingKind::Integer;
    else if constexpr (std::is_same_v<T, QString>)
        return kind == TSettingKind::Text;
    else
        return std::is_same_v<T, TIncrustFont> && kind == TSettingKind::Font;
}

} // namespace

const std::vector<TSettingRow>& SettingRows()
{
    // Each row comes from a lambda called on the spot, which gives it a scope for its own constant
    // and static_assert. Declaring, say, an Integer action for a bool setting stops the build. The
    // row holds pointers to members, not values, so it works with any TSettings or TSettingValues
    // object.
    static const std::vector<TSettingRow> rows = {
#define KALVIO_SETTING_ROW(field, type, script, range, action)                                                         \
    [] {                                                                                                               \
        constexpr TSettingAction declared = action;                                                                    \
        static_assert(KindHolds<type>(declared.kind), "the action's kind does not hold the setting's type");           \
        return TSettingRow{QStringLiteral(script), declared,                                                           \
                           TSettingField<type>{&TSettings::field, &TSettings::Set##field, &TSettingValues::field}};    \
    }(),
        KALVIO_SETTINGS(KALVIO_SETTING_ROW)
#undef KALVIO_SETTING_ROW
    };
    return rows;
}

TSettings& Settings()
{
    // Created on the first call, which is when the default folders are looked up; the language
    // makes that safe even if several threads call at once.
    static TSettings settings;
    return settings;
}

} // namespace kalvio
