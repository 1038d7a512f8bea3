/*
 * Creates an action for each table row whose command the catalogue knows. The row gives the names,
 * the category and the shortcuts; the catalogue gives the caption, the hint, the switch and the
 * kind of value the command takes. That kind picks the action class and the two callbacks put on
 * it: one asks the user for a value and checks it, the other passes the command and its parameters
 * as text to the run function. The script name links the two sides, in both directions.
 */
#include "ui/commandactions.h"

#include "commands/shellservices.h"
#include "framework/actionlist.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"

namespace kalvio {

namespace {

QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
// Adds Ctrl to the keypad modifier, so Pad(Qt::Key_1) is Ctrl with the 1 of the numeric pad, not
// of the top row.
QKeySequence Pad(Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key)); }

} // namespace

// The script name must match the catalogue's exactly, or the row yields no action. Some names are
// close but stand for different commands, such as "settimedifference" and "timedifference". An
// empty shortcut list is allowed.
const QList<TCommandActionRow>& CommandActionTable()
{
    static const QList<TCommandActionRow> rows = {
        {"ccConvertirDV1", "converttype1", "Convertir", "multi", {Pad(Qt::Key_1), Keys("Shift+Ctrl+1")}},
        {"ccConvertirDV2", "converttype2", "Convertir", "multi", {Pad(Qt::Key_2), Keys("Shift+Ctrl+2")}},
        {"ccRecompresserDV2", "recompressdv2", "Convertir", "multi", {Keys("Ctrl+G")}},
        {"ccCorrigerType2", "fixtype2", "Convertir", "multi", {Keys("Shift+Ctrl+2")}},
        {"ccConvertirNTSC", "convertntsc", "Convertir", "multi", {Keys("Ctrl+N")}},
        {"ccConvertirPal", "convertpal", "Convertir", "multi", {Keys("Ctrl+P")}},
        {"ccConvertir4x3", "convert4x3", "Convertir", "multi", {}},
        {"ccConvertir16x9", "convert16x9", "Convertir", "multi", {}},
        {"ccDecalerHoraire", "settimedifference", "Convertir", "multi", {Keys("Ctrl+E")}},
        {"ccIntroduireDatecode", "overwritedatecode", "Convertir", "multi", {Keys("Shift+Ctrl+E")}},
        {"ccExtraireAudio", "extractaudio", "Convertir", "multi", {Keys("Ctrl+W")}},
        {"ccDecalageHoraire", "timedifference", "", "multi", {}},
        {"ccIncruster", "inlay", "Incruster", "multi", {Keys("Ctrl+I")}},
        {"ccCreerSrt", "createsrt", "Incruster", "multi", {Keys("Shift+Ctrl+S")}},
        {"ccSupprimerSrt", "deletesrt", "Incruster", "multi", {Keys("Shift+Ctrl+Z")}},
        {"ccCreerScnByContenu", "createscnbycontent", "Scènes", "multi", {QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Dollar))}},
        {"naCreerScnByDate", "createscnbydate", "Scènes", "multi", {}},
        {"ccCreerScnByIntervalle", "createscnbyinterval", "Scènes", "multi", {QKeySequence(QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Dollar))}},
        {"ccSupprimerScn", "deletescn", "Scènes", "multi", {Keys("Ctrl+Z")}},
        {"ccExporterScenesTexte", "exportscntext", "Scènes", "multi", {Keys("Ctrl+X")}},
        {"ccExporterScenesWriter", "exportooowriter", "Scènes", "multi", {}},
        {"ccExporterScenesCalc", "exportooocalc", "Scènes", "multi", {}},
        {"ccExporterScenesExcel", "exportexcel", "Scènes", "multi", {Keys("Shift+Ctrl+X")}},
        {"ccExporterScenesWord", "exportword", "Scènes", "multi", {}},
        {"ccCutScenes", "cutscenes", "Scènes", "multi", {Keys("Ctrl+C")}},
        {"ccAjouterDatecode", "adddatecode", "Renommer", "Renommer", {Keys("Ctrl+D")}},
        {"ccAjouterTimecode", "addtimecode", "Renommer", "Renommer", {Keys("Ctrl+T")}},
        {"ccRenommer", "rename", "Renommer", "Renommer", {Keys("Ctrl+R")}},
        {"ccPurgerNom", "shorten", "Renommer", "Renommer", {Keys("Ctrl+Q")}},
        {"ccClipvue", "clipvue", "Vidéo", "multi", {Keys("F2")}},
        {"ccOpenFichierF3", "openf3", "Vidéo", "multi", {Keys("F3")}},
        {"ccOpenFichierF4", "openf4", "Vidéo", "multi", {Keys("F4")}},
        {"ccDefaultPlayer", "defaultplayer", "Vidéo", "mono", {Keys("F5")}},
        {"ccFrequenceVideo", "frequency", "Vidéo", "multi", {Keys("Ctrl+Y")}},
        {"ccModifierCodec", "codec", "Vidéo", "multi", {Keys("Ctrl+K")}},
        {"ccDateFichier", "changefiledate", "Vidéo", "multi", {Keys("Ctrl+B")}},
        {"ccSupprimerFichier", "delete", "Vidéo", "multi", {Keys("Shift+Del")}},
    };
    return rows;
}

// Works because Make gives the action the same script name that was used to find its command; an
// action renamed later would lose the link.
tCustomCmd* CommandOfAction(const TCustomAbstractAction& action, TdmAction& catalogue)
{
    return catalogue.CommandByScriptName(action.ScriptName());
}

namespace {

// Fills in what all kinds of action share, so that the caller only has to add the callbacks for
// its own kind.
template <class A> A* Make(TBzActionList& list, const TCommandActionRow& row, const TCommandAction& command)
{
    auto* a = new A(&list);
    a->setObjectName(QString::fromLatin1(row.actionName));
    a->SetInternalId(QString::fromLatin1(row.actionName));
    a->SetScriptName(QString::fromLatin1(row.scriptName));
    a->SetSwitch(command.switchName);
    a->SetCategory(QString::fromUtf8(row.category));
    // A command without a caption shows its script name instead, for instance "rename".
    a->SetCaption(command.command->Caption.isEmpty() ? command.scriptName : command.command->Caption);
    // The fallback reads the caption just set, so this has to stay after SetCaption.
    a->SetHint(command.command->Hint.isEmpty() ? a->Caption() : command.command->Hint);
    a->setShortcuts(row.shortcuts);
    a->SetIncludePrefs(false);
    list.AddAction(a);
    return a;
}

} // namespace

// The callbacks are copied into each action because they run long after this call. They also keep
// a bare pointer to the command, so the catalogue must outlive the actions.
void CreateCommandActions(TBzActionList& list, TdmAction& catalogue, TRunCommand run, TAskValue ask)
{
    for (const TCommandActionRow& row : CommandActionTable()) {
        const TCommandAction* command = catalogue.ActionByScriptName(QString::fromLatin1(row.scriptName));
        // A row without a command is passed over silently; a menu that still names its id would
        // then fail when it is built.
        if (!command) continue;
        tCustomCmd* cmd = command->command;
        switch (command->value) {
        // No question is asked here, and the command gets an empty parameter list.
        case TActionValue::None: {
            auto* a = Make<TNopeAction>(list, row, *command);
            a->InternalApply = [run, cmd] { run(cmd, {}); };
            break;
        }
        case TActionValue::Float: {
            auto* a = Make<TDoubleAction>(list, row, *command);
            // Returns false when the user gives no answer or the text is not a number; without an
            // answer the parser is not called.
            a->InternalPrepare = [ask, a](double& value) {
                const std::optional<QString> text = ask(a->Caption(), TActionValue::Float);
                return text && ParseDecimal(*text, value);
            };
            a->InternalApply = [run, cmd](const double& value) { run(cmd, {FloatParameter(value)}); };
            break;
        }
        case TActionValue::Integer: {
            auto* a = Make<TIntegerAction>(list, row, *command);
            a->InternalPrepare = [ask, a](int& value) {
                const std::optional<QString> text = ask(a->Caption(), TActionValue::Integer);
                bool ok = false;
                // " 12 " gives 12 and true. "12.5" gives false and leaves 0 in value, so value
                // counts only when the result is true.
                if (text) value = text->trimmed().toInt(&ok);
                return ok;
            };
            a->InternalApply = [run, cmd](const int& value) { run(cmd, {QString::number(value)}); };
            break;
        }
        case TActionValue::Text: {
            auto* a = Make<TWidestringAction>(list, row, *command);
            a->InternalPrepare = [ask, a](QString& value) {
                const std::optional<QString> text = ask(a->Caption(), TActionValue::Text);
                if (text) value = *text;
                // An empty answer is accepted and reaches the command as one empty parameter; only
                // a missing answer returns false.
                return text.has_value();
            };
            a->InternalApply = [run, cmd](const QString& value) { run(cmd, {value}); };
            break;
        }
        }
    }
}

} // namespace kalvio
