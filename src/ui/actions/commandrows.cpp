// The command actions: the catalogue command each one runs and the keys that run it. Caption,
// hint, script name, switch and value come from the command.
#include "ui/actions/actionids.h"
#include "ui/actions/actionrows.h"

namespace kalvio {

namespace {

// QKeySequence parses the text, so "Shift+Ctrl+E" becomes one chord with two modifiers, while a
// comma in the text would start a second chord. fromLatin1 reads one character per byte, so the
// text must stay plain ASCII or Latin-1.
QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
// Keypad keys are built from their codes so that the keypad modifier is part of the sequence.
// CtrlPad(Qt::Key_1) is therefore a different sequence from Ctrl+1, and since the key rule
// compares keys exactly, the two do not clash there.
QKeySequence CtrlPad(Qt::Key key)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
}
// The key of "$" on a French keyboard.
QKeySequence Dollar(Qt::KeyboardModifiers modifiers)
{
    // Key_Dollar names the character, not a place on the keyboard. The modifiers alone tell the
    // two rows that use it apart: Ctrl+$ creates scenes by content, Shift+Ctrl+$ by interval.
    return QKeySequence(QKeyCombination(modifiers, Qt::Key_Dollar));
}

// Short names for the two categories that fill the table; ccDefaultPlayer, the one row outside
// them, spells out TActionCategory::Mono.
constexpr TActionCategory Multi = TActionCategory::Multi;
constexpr TActionCategory Renommer = TActionCategory::Renommer;

} // namespace

// Each row sets an id, a category and a command, and keys where it has some. The caption, script
// name, switch and kind keep TActionRow's defaults here because the command supplies them.
// Initialisers must follow the field order of TActionRow (id, category, keys, command, saved), or
// the row does not compile.
const TActionRows& CommandActionRows()
{
    using namespace ids;
    // Built once, on the first call. The order of the rows decides clashes: ccConvertirDV2 and
    // ccCorrigerType2 both declare Shift+Ctrl+2, and the key rule gives it to the first one heard,
    // ccConvertirDV2, so swapping these rows would move the shortcut to the other command. Within
    // a row, the keys stay in declared order. naCreerScnByDate is the one row with saved = false,
    // which keeps it out of the preferences.
    static const TActionRows rows = {
        {.id = ccConvertirDV1,
         .category = Multi,
         .keys = {CtrlPad(Qt::Key_1), Keys("Shift+Ctrl+1")},
         .command = "converttype1"},
        {.id = ccConvertirDV2,
         .category = Multi,
         .keys = {CtrlPad(Qt::Key_2), Keys("Shift+Ctrl+2")},
         .command = "converttype2"},
        {.id = ccRecompresserDV2, .category = Multi, .keys = {Keys("Ctrl+G")}, .command = "recompressdv2"},
        {.id = ccCorrigerType2, .category = Multi, .keys = {Keys("Shift+Ctrl+2")}, .command = "fixtype2"},
        {.id = ccConvertirNTSC, .category = Multi, .keys = {Keys("Ctrl+N")}, .command = "convertntsc"},
        {.id = ccConvertirPal, .category = Multi, .keys = {Keys("Ctrl+P")}, .command = "convertpal"},
        {.id = ccConvertir4x3, .category = Multi, .command = "convert4x3"},
        {.id = ccConvertir16x9, .category = Multi, .command = "convert16x9"},
        {.id = ccDecalerHoraire, .category = Multi, .keys = {Keys("Ctrl+E")}, .command = "settimedifference"},
        {.id = ccIntroduireDatecode, .category = Multi, .keys = {Keys("Shift+Ctrl+E")}, .command = "overwritedatecode"},
        {.id = ccExtraireAudio, .category = Multi, .keys = {Keys("Ctrl+W")}, .command = "extractaudio"},
        {.id = ccDecalageHoraire, .category = Multi, .command = "timedifference"},
        {.id = ccIncruster, .category = Multi, .keys = {Keys("Ctrl+I")}, .command = "inlay"},
        {.id = ccCreerSrt, .category = Multi, .keys = {Keys("Shift+Ctrl+S")}, .command = "createsrt"},
        {.id = ccSupprimerSrt, .category = Multi, .keys = {Keys("Shift+Ctrl+Z")}, .command = "deletesrt"},
        {.id = ccCreerScnByContenu,
         .category = Multi,
         .keys = {Dollar(Qt::ControlModifier)},
         .command = "createscnbycontent"},
        {.id = naCreerScnByDate, .category = Multi, .command = "createscnbydate", .saved = false},
        {.id = ccCreerScnByIntervalle,
         .category = Multi,
         .keys = {Dollar(Qt::ShiftModifier | Qt::ControlModifier)},
         .command = "createscnbyinterval"},
        {.id = ccSupprimerScn, .category = Multi, .keys = {Keys("Ctrl+Z")}, .command = "deletescn"},
        {.id = ccExporterScenesTexte, .category = Multi, .keys = {Keys("Ctrl+X")}, .command = "exportscntext"},
        {.id = ccExporterScenesWriter, .category = Multi, .command = "exportooowriter"},
        {.id = ccExporterScenesCalc, .category = Multi, .command = "exportooocalc"},
        {.id = ccExporterScenesExcel, .category = Multi, .keys = {Keys("Shift+Ctrl+X")}, .command = "exportexcel"},
        {.id = ccExporterScenesWord, .category = Multi, .command = "exportword"},
        {.id = ccCutScenes, .category = Multi, .keys = {Keys("Ctrl+C")}, .command = "cutscenes"},
        {.id = ccAjouterDatecode, .category = Renommer, .keys = {Keys("Ctrl+D")}, .command = "adddatecode"},
        {.id = ccAjouterTimecode, .category = Renommer, .keys = {Keys("Ctrl+T")}, .command = "addtimecode"},
        {.id = ccRenommer, .category = Renommer, .keys = {Keys("Ctrl+R")}, .command = "rename"},
        {.id = ccPurgerNom, .category = Renommer, .keys = {Keys("Ctrl+Q")}, .command = "shorten"},
        {.id = ccClipvue, .category = Multi, .keys = {Keys("F2")}, .command = "clipvue"},
        {.id = ccOpenFichierF3, .category = Multi, .keys = {Keys("F3")}, .command = "openf3"},
        {.id = ccOpenFichierF4, .category = Multi, .keys = {Keys("F4")}, .command = "openf4"},
        {.id = ccDefaultPlayer, .category = TActionCategory::Mono, .keys = {Keys("F5")}, .command = "defaultplayer"},
        {.id = ccFrequenceVideo, .category = Multi, .keys = {Keys("Ctrl+Y")}, .command = "frequency"},
        {.id = ccModifierCodec, .category = Multi, .keys = {Keys("Ctrl+K")}, .command = "codec"},
        {.id = ccDateFichier, .category = Multi, .keys = {Keys("Ctrl+B")}, .command = "changefiledate"},
        {.id = ccSupprimerFichier, .category = Multi, .keys = {Keys("Shift+Del")}, .command = "delete"},
        {.id = ccRapportDommages, .category = Multi, .command = "damagereport"},
    };
    // Callers share this one constant list, which lives until the program ends, so they may keep
    // the reference.
    return rows;
}

} // namespace kalvio
