// The program's shared settings: every value the options, the overlay dialog and the main
// window's setting actions store and the other modules read. One object for the process; every
// read copies the value out under the object's lock, so any thread may read.
#pragma once

#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

#include "files/actioncategory.h"

namespace kalvio {

// Font of the datecode overlay. A negative size asks for a size adapted to the picture ("auto").
struct TIncrustFont {
    QString name = QStringLiteral("Arial");
    int size = 16;
    uint32_t color = 0xFFFFFF; // 0x00BBGGRR, as scripts write it ("$" and six hex digits)
    bool bold = false, italic = false, underline = false, strikeOut = false;

    bool operator==(const TIncrustFont&) const = default;
    // The colour as 0x00RRGGBB.
    uint32_t rgb() const { return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF); }
};

// What an integer setting does with a value outside its range.
struct TSettingRange {
    enum Mode { Free, Refuse, Clamp };
    Mode mode = Free;
    int min = 0, max = 0;
};

namespace settingranges {
constexpr TSettingRange Free{};
constexpr TSettingRange Refuse(int min, int max) { return {TSettingRange::Refuse, min, max}; }
constexpr TSettingRange Clamp(int min, int max) { return {TSettingRange::Clamp, min, max}; }
} // namespace settingranges

// How a setting is an action of the main window.
enum class TSettingKind { Check, Boolean, Integer, Text, Font };

struct TSettingAction {
    const char* id; // the action's id, also its object name: "caListeGauche"
    TSettingKind kind;
    TActionCategory category;
    const char* switchName = "";
    QKeyCombination key = {};
    const char* caption = nullptr;          // a check action's caption while checked; none: the script name
    const char* uncheckedCaption = nullptr; // a check action's caption while unchecked; none: the caption
    const char* hint = "";
    const char* uncheckedHint = "";
    bool applyAtLoad = true; // applied when the preferences are loaded (else only read)
};

// Every setting, once: its field, type, script name, range (integers only) and action. The order
// is the order in which the preferences load them.
#define KALVIO_SETTINGS(X)                                                                                             \
    X(SelectionnerOuverts, bool, "selectwhenopen", Free,                                                               \
      (TSettingAction{.id = "caSelectionnerOuverts",                                                                   \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Permanent,                                                          \
                      .switchName = "so",                                                                              \
                      .caption = "Ne pas sélectionner les fichiers ouverts",                                           \
                      .uncheckedCaption = "Sélectionner le fichiers ouverts"}))                                        \
    X(ListeGauche, bool, "mirror", Free,                                                                               \
      (TSettingAction{.id = "caListeGauche",                                                                           \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Interface,                                                          \
                      .switchName = "ww",                                                                              \
                      .key = Qt::ALT | Qt::Key_W,                                                                      \
                      .caption = "Mettre Liste à Droite",                                                              \
                      .uncheckedCaption = "Mettre Liste à Gauche"}))                                                   \
    X(Deinterlace, bool, "deinterlace", Free,                                                                          \
      (TSettingAction{.id = "caDeinterlace",                                                                           \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Mono,                                                               \
                      .switchName = "di",                                                                              \
                      .key = Qt::CTRL | Qt::Key_F12,                                                                   \
                      .caption = "Arrêter de désentrelacer",                                                           \
                      .uncheckedCaption = "Désentrelacer",                                                             \
                      .hint = "Ciquez pour arrêter le désentrelacement",                                               \
                      .uncheckedHint = "Cliquez pour désentrelacer la vidéo"}))                                        \
    X(Vue, int, "Vue", Refuse(0, 3),                                                                                   \
      (TSettingAction{.id = "iaVue",                                                                                   \
                      .kind = TSettingKind::Integer,                                                                   \
                      .category = TActionCategory::Interface,                                                          \
                      .switchName = "vu",                                                                              \
                      .caption = "Vue"}))                                                                              \
    X(WindowSize, int, "WindowSize", Free,                                                                             \
      (TSettingAction{.id = "iaWindowSize", .kind = TSettingKind::Integer, .category = TActionCategory::Interface}))   \
    X(SendTo, bool, "SendTo", Free,                                                                                    \
      (TSettingAction{.id = "caSendTo",                                                                                \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Permanent,                                                          \
                      .caption = "Activer SendTo",                                                                     \
                      .uncheckedCaption = "Désactiver SendTo"}))                                                       \
    X(SameFolder, bool, "SameFolder", Free,                                                                            \
      (TSettingAction{.id = "caSameFolder",                                                                            \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Dossiers,                                                           \
                      .switchName = "sf"}))                                                                            \
    X(DossierSave, QString, "DossierSave", Free, (TEXT_SETTING("waDossierSave", Dossiers)))                            \
    X(DossierOuvrir, QString, "DossierOuvrir", Free, (TEXT_SETTING("waDossierOuvrir", Dossiers)))                      \
    X(DossierFavori, QString, "DossierFavori", Free, (TEXT_SETTING("waDossierFavori", Dossiers)))                      \
    X(DossierPlayList, QString, "DossierPlayList", Free, (TEXT_SETTING("waDossierPlayList", Dossiers)))                \
    X(FichierClipvue, QString, "FichierClipvue", Free, (TEXT_SETTING("waFichierClipvue", Dossiers)))                   \
    X(FichierF3, QString, "FichierF3", Free, (TEXT_SETTING("waFichierF3", Dossiers)))                                  \
    X(FichierF4, QString, "FichierF4", Free, (TEXT_SETTING("waFichierF4", Dossiers)))                                  \
    X(SortIndexId, QString, "SortIndexId", Free, (TEXT_SETTING("waSortIndexId", Tri)))                                 \
    X(Volume, int, "Volume", Clamp(0, 10000), (INTEGER_SETTING("iaVolume", Mono)))                                     \
    X(AdvancedDecalage, bool, "AdvancedDecalage", Free,                                                                \
      (TSettingAction{.id = "caAdvancedDecalage", .kind = TSettingKind::Check, .category = TActionCategory::Mono}))    \
    X(IncrustPerso1, QString, "IncrustPerso1", Free, (TEXT_SETTING("waPerso1", Incrust)))                              \
    X(IncrustPerso2, QString, "IncrustPerso2", Free, (TEXT_SETTING("waperso2", Incrust)))                              \
    X(FormatDatecode1, QString, "FormatDatecode1", Free, (TEXT_SETTING("waFormatdatecode1", Incrust)))                 \
    X(FormatDatecode2, QString, "FormatDatecode2", Free, (TEXT_SETTING("waFormatDatecode2", Incrust)))                 \
    X(WhatIncrust, int, "WhatIncrust", Refuse(0, 2), (INTEGER_SETTING("iaWhatIncrust", Incrust)))                      \
    X(IncrustFont, TIncrustFont, "IncrustFont", Free,                                                                  \
      (TSettingAction{.id = "faIncrustFont", .kind = TSettingKind::Font, .category = TActionCategory::Incrust}))       \
    X(WhenIncrust, int, "WhenIncrust", Refuse(0, 3), (INTEGER_SETTING("iaWhenIncrust", Incrust)))                      \
    X(DureeIncrustation, int, "DureeIncrustation", Free, (INTEGER_SETTING("iaDureeIncrustation", Incrust)))            \
    X(BorderSize, int, "BorderSize", Refuse(0, 5), (INTEGER_SETTING("iaBorderSize", Incrust)))                         \
    X(DisplayInlay, bool, "displayinlay", Free,                                                                        \
      (TSettingAction{.id = "caAfficherIncrustation",                                                                  \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Incrust,                                                            \
                      .switchName = "di",                                                                              \
                      .key = Qt::ALT | Qt::Key_I,                                                                      \
                      .caption = "Masquer l'incrustation",                                                             \
                      .uncheckedCaption = "Afficher l'incrustation"}))                                                 \
    X(IncrustY, int, "IncrustY", Clamp(0, 1000), (INTEGER_SETTING("iaIncrustY", Incrust)))                             \
    X(IncrustX, int, "IncrustX", Clamp(0, 1000), (INTEGER_SETTING("iaIncrustX", Incrust)))                             \
    X(FormatAfficherDatecode, QString, "FormatAfficherDatecode", Free,                                                 \
      (TEXT_SETTING("waFormatAfficherDatecode", Formats)))                                                             \
    X(FormatAjouterDatecode, QString, "FormatAjouterDatecode", Free,                                                   \
      (TEXT_SETTING("waFormatAjouterDatecode", Formats)))                                                              \
    X(FormatRenommer, QString, "FormatRenommer", Free, (TEXT_SETTING("waFormatRenommer", Formats)))                    \
    X(TemplateRenommer, QString, "TemplateRenommer", Free, (TEXT_SETTING("waTemplateRenommer", Formats)))              \
    X(DatecodeAvant, bool, "DatecodeAvant", Free,                                                                      \
      (TSettingAction{.id = "baDatecodeAvant", .kind = TSettingKind::Boolean, .category = TActionCategory::Formats}))  \
    X(TimecodeAvant, bool, "TimecodeAvant", Free,                                                                      \
      (TSettingAction{.id = "baTimecodeAvant", .kind = TSettingKind::Boolean, .category = TActionCategory::Formats}))  \
    X(FrequenceDV, int, "FrequenceDV", Refuse(0, 2), (INTEGER_SETTING("iaFrequenceDV", DV)))                           \
    X(Intervalle, int, "Intervalle", Free, (INTEGER_SETTING("iaIntervalle", DV)))                                      \
    X(StandardDV, int, "StandardDV", Refuse(0, 1), (INTEGER_SETTING("iaStandardDV", DV)))                              \
    X(FormatDuree, int, "FormatDuree", Refuse(0, 2), (INTEGER_SETTING("iaFormatDuree", DV)))                           \
    /* applied at load too, so that the saved picture ratio is the one used after a restart */                         \
    X(RatioDV, int, "RatioDV", Refuse(0, 1), (INTEGER_SETTING("iaRatioDV", DV)))                                       \
    /* the mute state shows its caption after a restart; the sound is on until it is applied */                        \
    X(Muted, bool, "mute", Free,                                                                                       \
      (TSettingAction{.id = "caMute",                                                                                  \
                      .kind = TSettingKind::Check,                                                                     \
                      .category = TActionCategory::Mono,                                                               \
                      .switchName = "m",                                                                               \
                      .key = Qt::CTRL | Qt::Key_M,                                                                     \
                      .caption = "Remettre le son",                                                                    \
                      .uncheckedCaption = "Couper le son",                                                             \
                      .hint = "Cliquez pour remettre le son",                                                          \
                      .uncheckedHint = "Cliquez pour couper le son",                                                   \
                      .applyAtLoad = false}))

#define TEXT_SETTING(id_, category_)                                                                                   \
    TSettingAction { .id = id_, .kind = TSettingKind::Text, .category = TActionCategory::category_ }
#define INTEGER_SETTING(id_, category_)                                                                                \
    TSettingAction { .id = id_, .kind = TSettingKind::Integer, .category = TActionCategory::category_ }

// A plain copy of every setting.
struct TSettingValues {
#define KALVIO_SETTING_MEMBER(field, type, script, range, action) type field{};
    KALVIO_SETTINGS(KALVIO_SETTING_MEMBER)
#undef KALVIO_SETTING_MEMBER
};

// The defaults: documents and videos folders from the desktop's standard locations, the
// companion capture program from its own settings, the rest fixed.
TSettingValues DefaultSettingValues();
// Where the companion capture program says it is installed ("Brezac"/"Clipvue": "ExeName", else
// "exename"); empty when it says nothing.
QString ClipvueProgram();

class TSettings {
public:
    TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Typed getters (a copy taken under the lock) and setters. An integer setter answers false
    // and changes nothing for a value its setting refuses; a clamping one stores the nearest
    // value of its range.
#define KALVIO_SETTING_ACCESSORS(field, type, script, range, action)                                                   \
    type field() const;                                                                                                \
    bool Set##field(const type& value);
    KALVIO_SETTINGS(KALVIO_SETTING_ACCESSORS)
#undef KALVIO_SETTING_ACCESSORS

    TSettingValues Values() const;
    void ResetToDefaults();

    // Sets the setting whose script name is `name` (any letter case) from text:
    //   Boolean  0, 1, true, false, oui, non (any case, blanks around ignored)
    //   integer  a decimal number, then the setting's range
    //   text     the value as it is
    //   font     'name', size, colour, bold, italic, underline, strike-out — the arguments of the
    //            script procedure; the colour as "$" and hex digits or decimal, the flags as
    //            Booleans; the trailing flags may be left out (off)
    // False, nothing changed and a French sentence in *error for an unknown name or a bad value.
    bool SetByScriptName(const QString& name, const QString& value, QString* error = nullptr);

    // Script names, in the order above.
    static QStringList ScriptNames();

private:
    mutable std::mutex mutex_;
    TSettingValues values_;
};

// A setting's getter, setter and field of the plain copy.
template <class T> struct TSettingField {
    T (TSettings::*get)() const;
    bool (TSettings::*set)(const T&);
    T TSettingValues::*member;
};
using TAnySettingField =
    std::variant<TSettingField<bool>, TSettingField<int>, TSettingField<QString>, TSettingField<TIncrustFont>>;

// One row per setting, from its declaration, in load order.
struct TSettingRow {
    QString scriptName;
    TSettingAction action;
    TAnySettingField field;
};
const std::vector<TSettingRow>& SettingRows();

// The process's settings.
TSettings& Settings();

} // namespace kalvio
