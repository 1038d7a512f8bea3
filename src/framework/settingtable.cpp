/*
 * Builds two tables about the shared settings, linked by script name: one describes the action of
 * each setting, the other holds the member pointers that read, write and default it. Value and
 * Check fill single rows, BuildRows lists them in order, and BuildFields derives the second table
 * from the KALVIO_SETTINGS list. Both tables are built on first use and then kept, so callers
 * share one copy. A script name must be spelled the same in both tables, or FindSettingField will
 * not find the field for its row.
 */
#include "framework/settingtable.h"

#include <QHash>

namespace kalvio {

namespace {

// Makes a row with one caption, no hints and no shortcut, applied at load. Without a caption the
// script name is shown: the iaWindowSize row gets "WindowSize" as its caption.
TSettingActionRow Value(const char* action, const char* script, TSettingKind kind, const char* category,
                         const char* caption = nullptr, const char* switchName = "")
{
    TSettingActionRow s;
    s.actionName = QString::fromLatin1(action);
    s.scriptName = QString::fromLatin1(script);
    s.kind = kind;
    s.category = QString::fromUtf8(category);
    // Both captions are set even for kinds that have only one, so a reader may use either.
    s.trueCaption = s.falseCaption = caption ? QString::fromUtf8(caption) : s.scriptName;
    s.switchName = QString::fromLatin1(switchName);
    return s;
}

// Starts from a Value row without a caption, so both captions are first the script name, and then
// replaces those that are given. The mute row begins with "mute" twice and ends with "Remettre le
// son" for the checked state and "Couper le son" for the unchecked one.
TSettingActionRow Check(const char* action, const char* script, const char* category, const char* switchName,
                         const char* trueCaption, const char* falseCaption, const char* trueHint = "",
                         const char* falseHint = "", QKeySequence key = {})
{
    TSettingActionRow s = Value(action, script, TSettingKind::Check, category, nullptr, switchName);
    // An empty text keeps the script name. The first character is read directly, so a null pointer
    // must not be passed for a caption.
    if (*trueCaption) s.trueCaption = QString::fromUtf8(trueCaption);
    if (*falseCaption) s.falseCaption = QString::fromUtf8(falseCaption);
    s.trueHint = QString::fromUtf8(trueHint);
    s.falseHint = QString::fromUtf8(falseHint);
    s.shortcut = key;
    return s;
}

QList<TSettingActionRow> BuildRows()
{
    using K = TSettingKind;
    // The kind given here must suit the type of the setting's field: Check and Boolean both go
    // with bool, Integer with int, Text with QString and Font with TIncrustFont. Nothing in this
    // function checks it.
    QList<TSettingActionRow> rows = {
        Check("caSelectionnerOuverts", "selectwhenopen", "permanent", "so", "Ne pas sélectionner les fichiers ouverts",
              "Sélectionner le fichiers ouverts"),
        Check("caListeGauche", "mirror", "interface", "ww", "Mettre Liste à Droite", "Mettre Liste à Gauche", "", "",
              QKeySequence(Qt::ALT | Qt::Key_W)),
        Check("caDeinterlace", "deinterlace", "mono", "di", "Arrêter de désentrelacer", "Désentrelacer",
              "Ciquez pour arrêter le désentrelacement", "Cliquez pour désentrelacer la vidéo",
              QKeySequence(Qt::CTRL | Qt::Key_F12)),
        Value("iaVue", "Vue", K::Integer, "interface", "Vue", "vu"),
        Value("iaWindowSize", "WindowSize", K::Integer, "interface"),
        Check("caSendTo", "SendTo", "permanent", "", "Activer SendTo", "Désactiver SendTo"),
        Check("caSameFolder", "SameFolder", "Dossiers", "sf", "", ""),
        Value("waDossierSave", "DossierSave", K::Text, "Dossiers"),
        Value("waDossierOuvrir", "DossierOuvrir", K::Text, "Dossiers"),
        Value("waDossierFavori", "DossierFavori", K::Text, "Dossiers"),
        Value("waDossierPlayList", "DossierPlayList", K::Text, "Dossiers"),
        Value("waFichierClipvue", "FichierClipvue", K::Text, "Dossiers"),
        Value("waFichierF3", "FichierF3", K::Text, "Dossiers"),
        Value("waFichierF4", "FichierF4", K::Text, "Dossiers"),
        Value("waSortIndexId", "SortIndexId", K::Text, "Tri"),
        Value("iaVolume", "Volume", K::Integer, "mono"),
        Check("caAdvancedDecalage", "AdvancedDecalage", "mono", "", "", ""),
        Value("waPerso1", "IncrustPerso1", K::Text, "incrust"),
        Value("waperso2", "IncrustPerso2", K::Text, "incrust"),
        Value("waFormatdatecode1", "FormatDatecode1", K::Text, "incrust"),
        Value("waFormatDatecode2", "FormatDatecode2", K::Text, "incrust"),
        Value("iaWhatIncrust", "WhatIncrust", K::Integer, "incrust"),
        Value("faIncrustFont", "IncrustFont", K::Font, "incrust"),
        Value("iaWhenIncrust", "WhenIncrust", K::Integer, "incrust"),
        Value("iaDureeIncrustation", "DureeIncrustation", K::Integer, "incrust"),
        Value("iaBorderSize", "BorderSize", K::Integer, "incrust"),
        Check("caAfficherIncrustation", "displayinlay", "incrust", "di", "Masquer l'incrustation", "Afficher l'incrustation",
              "", "", QKeySequence(Qt::ALT | Qt::Key_I)),
        Value("iaIncrustY", "IncrustY", K::Integer, "incrust"),
        Value("iaIncrustX", "IncrustX", K::Integer, "incrust"),
        Value("waFormatAfficherDatecode", "FormatAfficherDatecode", K::Text, "Formats"),
        Value("waFormatAjouterDatecode", "FormatAjouterDatecode", K::Text, "Formats"),
        Value("waFormatRenommer", "FormatRenommer", K::Text, "Formats"),
        Value("waTemplateRenommer", "TemplateRenommer", K::Text, "Formats"),
        Value("baDatecodeAvant", "DatecodeAvant", K::Boolean, "Formats"),
        Value("baTimecodeAvant", "TimecodeAvant", K::Boolean, "Formats"),
        Value("iaFrequenceDV", "FrequenceDV", K::Integer, "DV"),
        Value("iaIntervalle", "Intervalle", K::Integer, "DV"),
        Value("iaStandardDV", "StandardDV", K::Integer, "DV"),
        Value("iaFormatDuree", "FormatDuree", K::Integer, "DV"),
        // Applied at load too, so that the saved picture ratio is the one used after a restart.
        Value("iaRatioDV", "RatioDV", K::Integer, "DV"),
        // The mute state shows its caption after a restart; the sound is on until it is applied.
        Check("caMute", "mute", "mono", "m", "Remettre le son", "Couper le son", "Cliquez pour remettre le son",
              "Cliquez pour couper le son", QKeySequence(Qt::CTRL | Qt::Key_M)),
    };
    // Found by position, so caMute has to stay the last row. A row added after it would take the
    // exemption in its place, and the saved mute state would then be applied at load.
    rows.last().applyWhenLoad = false;
    return rows;
}

QHash<QString, TAnySettingField> BuildFields()
{
    QHash<QString, TAnySettingField> fields;
// Turns one entry of the settings list into a map entry. A field called Foo gives &TSettings::Foo,
// &TSettings::SetFoo and &TSettingValues::Foo, so the getter, setter and default must follow that
// naming. The range is not used here. The type selects the variant's alternative, and a type
// outside the four does not compile. If two entries had the same script name, the later would
// replace the earlier.
#define KALVIO_SETTING_FIELD(field, type, script, range)                                           \
    fields.insert(QStringLiteral(script), TSettingField<type>{&TSettings::field, &TSettings::Set##field, &TSettingValues::field});
    KALVIO_SETTINGS(KALVIO_SETTING_FIELD)
#undef KALVIO_SETTING_FIELD
    return fields;
}

} // namespace

// Built once, on the first call, so it does not depend on the order in which static objects of
// other sources are initialised. The reference stays valid until the program ends.
const QList<TSettingActionRow>& SettingActionTable()
{
    static const QList<TSettingActionRow> rows = BuildRows();
    return rows;
}

// The hash compares letter case, unlike TSettingActions::ByScriptName. When the name is missing,
// field is left untouched, so a caller must test the result before using it.
bool FindSettingField(const QString& scriptName, TAnySettingField& field)
{
    static const QHash<QString, TAnySettingField> fields = BuildFields();
    const auto it = fields.find(scriptName);
    if (it == fields.end()) return false;
    field = *it;
    return true;
}

} // namespace kalvio
