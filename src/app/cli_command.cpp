// kalvio-cli COMMAND [--value V] [--yes|--no] FILE...: runs the catalogue command that the action
// of that script name runs, over the files given, as the desktop program would over the list.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <string>

#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "media/fileprobe.h"
#include "cli.h"
#include "cli_console.h"
#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "commands/shellservices.h"
#include "commands/catalogue.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "text/datetime.h"

namespace kalvio::cli {

namespace {

// The parameter line of the action's value, as the desktop program writes it; false when the
// text is no such value.
bool ParameterLine(TActionValue kind, const QString& text, QString& line)
{
    switch (kind) {
    case TActionValue::None: return false;
    case TActionValue::Text: line = text; return !text.isEmpty();
    case TActionValue::Integer: {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (ok) line = QString::number(value);
        return ok;
    }
    case TActionValue::Float: {
        // A date-time written YYYY-MM-DDThh:mm:ss stands for its decimal number of days.
        const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (when.isValid() && text.contains(QLatin1Char('T'))) {
            TDateTime days = 0;
            if (!TryEncodeDateTime(when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                                   when.time().minute(), when.time().second(), 0, days))
                return false;
            line = FloatParameter(days);
            return true;
        }
        // A point or a comma, whichever the user typed: the command reads either, as it does
        // from a script or a switch, so the text goes to it as typed once it is known to be a
        // number.
        double value = 0;
        if (!ParseDecimal(text, value)) return false;
        line = text.trimmed();
        return true;
    }
    }
    return false;
}

} // namespace

int runCommand(const QString& scriptName, const QStringList& args)
{
    TReplyMode mode = ::isatty(STDIN_FILENO) ? TReplyMode::Ask : TReplyMode::No;
    std::atomic<bool> failed{false};
    TCliQuestions questions(mode);
    TCommandSession session(&questions);
    TdmAction& catalogue = session.Catalogue();
    const TCommandAction* action = catalogue.ActionByScriptName(scriptName);
    if (!action) return usage(QStringLiteral("commande inconnue: %1").arg(scriptName));
    tCustomCmd* command = action->command;

    bool yes = false, no = false, hasValue = false;
    QString value;
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    QStringList files;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--value")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("valeur manquante après --value"));
            value = options[++i];
            if (value.startsWith(QChar(u'\0')))
                return usage(QStringLiteral("valeur illisible (pas en UTF-8) : %1").arg(wordText(value)));
            hasValue = true;
        } else if (a == QLatin1String("--yes")) {
            yes = true;
        } else if (a == QLatin1String("--no")) {
            no = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("argument inattendu: %1").arg(a));
        } else {
            files.append(a);
        }
    }
    files += words.files;
    if (yes && no) return usage(QStringLiteral("--yes et --no s'excluent"));
    if (yes) questions.SetMode(TReplyMode::YesToAll);
    if (no) questions.SetMode(TReplyMode::NoToAll);

    QStringList params;
    if (action->value != TActionValue::None) {
        if (!hasValue) return usage(QStringLiteral("la commande %1 attend --value").arg(scriptName));
        QString line;
        if (!ParameterLine(action->value, value, line))
            return usage(QStringLiteral("valeur invalide pour %1 : %2").arg(scriptName, value));
        params.append(line);
    } else if (hasValue) {
        return usage(QStringLiteral("la commande %1 ne prend pas de valeur").arg(scriptName));
    }
    if (command->Nombre == fnNone && !files.isEmpty())
        return usage(QStringLiteral("la commande %1 ne prend pas de fichier").arg(scriptName));
    if (command->Nombre != fnNone && files.isEmpty()) return usage(QStringLiteral("fichier manquant"));

    static TdmList probe; // one probe module for the program's life
    SetFileProbe(&probe);

    TCliProgress progress;
    TCustomFichierListBox2& list = session.List();
    // The files, listed, then selected (or the first made active) when the command applies.
    bool first = true;
    for (const QString& file : files) {
        if (refuseUnreadable(file)) {
            failed = true;
            continue;
        }
        const QString path = QFileInfo(file).absoluteFilePath();
        const TFichierPtr entry = QFileInfo(path).isFile() && listedExtension(path) ? list.AddPath(path) : nullptr;
        if (!entry) {
            error(unreadableFile(path));
            failed = true;
            continue;
        }
        if (command->Nombre == fnSingle && !first) continue;
        first = false;
        bool visible = false, enabled = false;
        command->CheckFile(entry.get(), visible, enabled);
        if (!enabled) {
            const TFileRefusal refusal = command->Refusal(entry.get());
            if (refusal.text.isEmpty()) {
                error(QStringLiteral("La commande %1 ne s'applique pas à %2").arg(scriptName, path));
            } else {
                error(refusal.text);
                errorCause(refusal.cause);
            }
            // Out of the list, so that the command does not take it as the current file.
            list.RemoveEntry(entry.get());
            failed = true;
            continue;
        }
        const int index = list.IndexOf(entry.get());
        if (command->Nombre == fnSingle)
            list.Activate(index);
        else
            list.SetSelected(index, true);
    }

    const bool nothing = command->Nombre == fnSingle ? list.ItemIndex() < 0
                         : command->Nombre != fnNone ? list.SelectedCount() == 0
                                                     : false;
    if (!nothing) {
        const TConnections output = WireCommandOutput(session, progress, failed);
        if (session.Start(command, params)) {
            session.WaitForEnd();
        } else {
            error(QStringLiteral("La commande %1 ne peut pas être lancée").arg(scriptName));
            failed = true;
        }
    }
    std::fflush(stdout);
    SetFileProbe(nullptr);
    return failed || questions.refused ? EXIT_FAILED : EXIT_OK;
}

} // namespace kalvio::cli
