// kalvio-cli script FILE [--time-limit S] [--yes|--no]: compiles and runs a script with what the
// desktop program declares to scripts: the settings actions, OpenFiles, and one procedure per
// catalogue command, which acts on every listed file and returns once the command has ended.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "cli.h"
#include "cli_console.h"
#include "commands/catalogue.h"
#include "commands/commandsession.h"
#include "commands/shellservices.h"
#include "files/entryprobe.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/bzscript.h"
#include "framework/settingactions.h"
#include "media/fileprobe.h"
#include "text/textdecode.h"

namespace kalvio::cli {

namespace {

// 16777216 bytes. A script of exactly this size is accepted, and the same figure caps the read, so
// a file that grows after the size test cannot bring in more.
constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;

// The declaration of a command's procedure, as its action declares it.
QString CommandDeclaration(const TCommandAction& action)
{
    // The parameter type declared here has to agree with the conversion CommandParameters makes
    // for the same kind of value.
    switch (action.value) {
    case TActionValue::None: return QStringLiteral("procedure %1;").arg(action.scriptName);
    case TActionValue::Float: return QStringLiteral("procedure %1(const aDouble:Double);").arg(action.scriptName);
    case TActionValue::Integer: return QStringLiteral("procedure %1(const aInteger:integer);").arg(action.scriptName);
    case TActionValue::Text:
        return QStringLiteral("procedure %1(const aWidestring:widestring);").arg(action.scriptName);
    }
    return {};
}

// The parameter line of the value, as the command actions write it.
QStringList CommandParameters(const TCommandAction& action, const QVariantList& arguments)
{
    // value(0) gives an invalid QVariant when the list is empty, which converts to 0 or to an
    // empty text instead of reading past the end. A command without a value gets an empty list,
    // not a list holding one empty line.
    switch (action.value) {
    case TActionValue::None: return {};
    case TActionValue::Float: return {FloatParameter(arguments.value(0).toDouble())};
    case TActionValue::Integer: return {QString::number(arguments.value(0).toInt())};
    case TActionValue::Text: return {arguments.value(0).toString()};
    }
    return {};
}

// Carries out the script's calls on the session's file list. It holds references only, so the
// session, the progress display and the flag must outlive it; runScript declares them first for
// that reason.
class TScriptRun {
public:
    TScriptRun(TCommandSession& session, TCliProgress& progress, std::atomic<bool>& failed)
        : session_(session), progress_(progress), failed_(failed)
    {
    }

    void OpenFiles(const QStringList& files)
    {
        for (const QString& file : files) {
            const QString path = QFileInfo(file).absoluteFilePath();
            // The tests run from left to right, so AddPath is reached only by an existing file
            // with the avi extension. A refused file is reported and the loop goes on with the
            // next one.
            if (!(QFileInfo(path).isFile() && listedExtension(path) && session_.List().AddPath(path))) {
                error(unreadableFile(path));
                failed_ = true;
            }
        }
    }

    // Every listed file the command applies to is selected (the first one made active for a
    // command on one file), then the command runs to its end.
    void RunCommand(const TCommandAction& action, const QStringList& params)
    {
        TCustomFichierListBox2& list = session_.List();
        tCustomCmd* command = action.command;
        // A command that takes no file starts out satisfied, so an empty list does not stop it.
        bool any = command->Nombre == fnNone;
        for (int i = 0; i < list.Count(); ++i) {
            bool visible = false, enabled = false;
            command->CheckFile(list.EntryAt(i).get(), visible, enabled);
            // With three files of which the last two are enabled, a command on one file activates
            // index 1 only, because any is still false there. Other commands on files select
            // indexes 1 and 2 and deselect index 0, which also clears what an earlier command had
            // selected.
            if (command->Nombre == fnSingle) {
                if (enabled && !any) list.Activate(i);
            } else if (command->Nombre != fnNone) {
                list.SetSelected(i, enabled);
            }
            // Updated after the activation above: done before it, any would already be true at the
            // first enabled file and no file would be activated.
            any = any || enabled;
        }
        if (!any) {
            error(QStringLiteral("La commande %1 ne s'applique à aucun fichier de la liste").arg(action.scriptName));
            failed_ = true;
            return;
        }
        if (!session_.Start(command, params)) {
            error(QStringLiteral("La commande %1 ne peut pas être lancée").arg(action.scriptName));
            failed_ = true;
            return;
        }
        // Waiting here makes the call synchronous for the script: its next statement starts once
        // this command has ended. The progress display is closed only after that.
        session_.WaitForEnd();
        progress_.End();
    }

private:
    TCommandSession& session_;
    TCliProgress& progress_;
    std::atomic<bool>& failed_;
};

} // namespace

int runScript(const QStringList& args)
{
    QString file;
    double limit = 0;
    // Without a terminal on stdin nobody can answer, so the starting mode is then No instead of
    // Ask. --yes and --no replace it, and the last one given wins.
    TReplyMode mode = ::isatty(STDIN_FILENO) ? TReplyMode::Ask : TReplyMode::No;
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--time-limit")) {
            // The count is tested first, so the next word is read only if there is one. Zero and
            // negative limits are refused, which leaves 0 free to mean that no limit was given.
            if (i + 1 >= options.size() || !ParseDecimal(options[i + 1], limit) || limit <= 0)
                return usage(QStringLiteral("--time-limit attend un nombre de secondes positif"));
            ++i;
        } else if (a == QLatin1String("--yes")) {
            mode = TReplyMode::YesToAll;
        } else if (a == QLatin1String("--no")) {
            mode = TReplyMode::NoToAll;
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage(QStringLiteral("argument inattendu: %1").arg(a));
        } else {
            file = a;
        }
    }
    for (const QString& f : words.files) {
        if (!file.isEmpty()) return usage(QStringLiteral("argument inattendu: %1").arg(f));
        file = f;
    }
    if (file.isEmpty()) return usage(QStringLiteral("script manquant"));
    if (refuseUnreadable(file)) return EXIT_FAILED;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxScriptBytes) {
        // The size is asked again to choose the message, as one condition covers both failures.
        error(source.size() > kMaxScriptBytes ? QStringLiteral("Le script %1 est trop grand").arg(file)
                                              : QStringLiteral("Impossible de lire le script %1").arg(file));
        return EXIT_FAILED;
    }
    const QString text = DecodeBomText(source.read(kMaxScriptBytes));

    TCliQuestions questions(mode);
    // The session keeps a pointer to the questions, so they are declared first: locals are
    // destroyed in reverse order, and the session goes before them.
    TCommandSession session(&questions);
    static TdmList probe; // one probe module for the program's life
    SetFileProbe(&probe);
    TCliProgress progress;
    std::atomic<bool> failed{false};
    // The connections are held in a local so that they last as long as the run.
    const TConnections output = WireCommandOutput(session, progress, failed);
    TScriptRun run(session, progress, failed);
    TSettingActions settingActions(Settings());

    TBzScript engine;
    engine.Script = text.split(QLatin1Char('\n'));
    engine.OnShowMessage = [](const QString& message) { std::printf("%s\n", OneLine(message).toUtf8().constData()); };
    QElapsedTimer clock;
    // Started before Compile, so compilation time counts towards the limit.
    clock.start();
    bool timedOut = false;
    // Once the limit is passed timedOut stays true, so later calls keep asking for a stop and the
    // message after the run can be chosen from it. A limit of 1.5 asks for the stop once more than
    // 1500 ms have gone by.
    if (limit > 0) engine.StopRequested = [&] { return timedOut = timedOut || clock.elapsed() > qint64(limit * 1000); };
    engine.OnCompile = [&](TBzScript& e) {
        settingActions.RegisterAllInScript(e);
        e.AddProcedure(QStringLiteral("procedure OpenFiles(ws:array of widestring);"),
                       [&](const QVariantList& a) { run.OpenFiles(a.value(0).toStringList()); });
        for (const TCommandAction& action : session.Catalogue().Actions()) {
            // An action without a script name has nothing a script could call it by.
            if (action.scriptName.isEmpty()) continue;
            // The procedure keeps a reference to the action, not a copy, so the catalogue's
            // actions must stay in place until Execute has returned.
            e.AddProcedure(CommandDeclaration(action), [&run, &action](const QVariantList& a) {
                run.RunCommand(action, CommandParameters(action, a));
            });
        }
    };
    auto print = [](const QStringList& lines) {
        for (const QString& line : lines) std::printf("%s\n", line.toUtf8().constData());
        // Flushed after each batch, so compile messages are out before the script starts to run.
        std::fflush(stdout);
    };
    const bool compiled = engine.Compile();
    print(engine.Messages);
    bool ran = false;
    // Messages are printed whether or not compilation succeeds, but only a compiled script is
    // executed; otherwise ran stays false.
    if (compiled) {
        ran = engine.Execute();
        print(engine.Messages);
    }
    if (timedOut) error(QStringLiteral("temps limite de %1 s atteint").arg(DecimalText(QString::number(limit))));
    SetFileProbe(nullptr);
    return ran ? EXIT_OK : EXIT_FAILED;
}

} // namespace kalvio::cli
