// The program's shared settings: every value the options, the overlay dialog and the main
// window's setting actions store and the other modules read. One object for the process; every
// read copies the value out under the object's lock, so any thread may read.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

namespace kalvio {

// Font of the datecode overlay. A negative size asks for a size adapted to the picture ("auto").
struct TIncrustFont {
    QString name = QStringLiteral("Arial");
    int size = 16;
    uint32_t color = 0xFFFFFF; // 0x00BBGGRR, as scripts write it ("$" and six hex digits)
    bool bold = false, italic = false, underline = false, strikeOut = false;

    bool operator==(const TIncrustFont&) const = default;
    // The colour as 0x00RRGGBB.
    uint32_t rgb() const
    {
        return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    }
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

// Field, type, script name, range (integers only).
#define KALVIO_SETTINGS(X)                                                                         \
    /* folders and programs */                                                                     \
    X(SameFolder, bool, "SameFolder", Free)                                                        \
    X(DossierSave, QString, "DossierSave", Free)                                                   \
    X(DossierOuvrir, QString, "DossierOuvrir", Free)                                               \
    X(DossierFavori, QString, "DossierFavori", Free)                                               \
    X(DossierPlayList, QString, "DossierPlayList", Free)                                           \
    X(FichierClipvue, QString, "FichierClipvue", Free)                                             \
    X(FichierF3, QString, "FichierF3", Free)                                                       \
    X(FichierF4, QString, "FichierF4", Free)                                                       \
    /* formats and name templates */                                                               \
    X(FormatAfficherDatecode, QString, "FormatAfficherDatecode", Free)                             \
    X(FormatAjouterDatecode, QString, "FormatAjouterDatecode", Free)                               \
    X(FormatRenommer, QString, "FormatRenommer", Free)                                             \
    X(TemplateRenommer, QString, "TemplateRenommer", Free)                                         \
    X(DatecodeAvant, bool, "DatecodeAvant", Free)                                                  \
    X(TimecodeAvant, bool, "TimecodeAvant", Free)                                                  \
    /* DV */                                                                                       \
    X(FrequenceDV, int, "FrequenceDV", Refuse(0, 2))                                               \
    X(RatioDV, int, "RatioDV", Refuse(0, 1))                                                       \
    X(StandardDV, int, "StandardDV", Refuse(0, 1))                                                 \
    X(Intervalle, int, "Intervalle", Free)                                                         \
    X(FormatDuree, int, "FormatDuree", Refuse(0, 2))                                               \
    /* playback and window */                                                                      \
    X(Volume, int, "Volume", Clamp(0, 10000))                                                      \
    X(Muted, bool, "mute", Free)                                                                   \
    X(SortIndexId, QString, "SortIndexId", Free)                                                   \
    X(Vue, int, "Vue", Refuse(0, 3))                                                               \
    X(WindowSize, int, "WindowSize", Free)                                                         \
    X(ListeGauche, bool, "mirror", Free)                                                           \
    X(SelectionnerOuverts, bool, "selectwhenopen", Free)                                           \
    X(SendTo, bool, "SendTo", Free)                                                                \
    X(Deinterlace, bool, "deinterlace", Free)                                                      \
    X(AdvancedDecalage, bool, "AdvancedDecalage", Free)                                            \
    /* overlay */                                                                                  \
    X(WhatIncrust, int, "WhatIncrust", Refuse(0, 2))                                               \
    X(WhenIncrust, int, "WhenIncrust", Refuse(0, 3))                                               \
    X(DureeIncrustation, int, "DureeIncrustation", Free)                                           \
    X(BorderSize, int, "BorderSize", Refuse(0, 5))                                                 \
    X(IncrustFont, TIncrustFont, "IncrustFont", Free)                                              \
    X(FormatDatecode1, QString, "FormatDatecode1", Free)                                           \
    X(FormatDatecode2, QString, "FormatDatecode2", Free)                                           \
    X(IncrustPerso1, QString, "IncrustPerso1", Free)                                               \
    X(IncrustPerso2, QString, "IncrustPerso2", Free)                                               \
    X(IncrustX, int, "IncrustX", Clamp(0, 1000))                                                   \
    X(IncrustY, int, "IncrustY", Clamp(0, 1000))                                                   \
    X(DisplayInlay, bool, "displayinlay", Free)

// A plain copy of every setting.
struct TSettingValues {
#define KALVIO_SETTING_MEMBER(field, type, script, range) type field{};
    KALVIO_SETTINGS(KALVIO_SETTING_MEMBER)
#undef KALVIO_SETTING_MEMBER
};

// The defaults: documents and videos folders from the desktop's standard locations, the
// companion capture program from its own settings, the rest fixed.
TSettingValues DefaultSettingValues();

class TSettings {
public:
    TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Typed getters (a copy taken under the lock) and setters. An integer setter answers false
    // and changes nothing for a value its setting refuses; a clamping one stores the nearest
    // value of its range.
#define KALVIO_SETTING_ACCESSORS(field, type, script, range)                                       \
    type field() const;                                                                            \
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

// The process's settings.
TSettings& Settings();

} // namespace kalvio
