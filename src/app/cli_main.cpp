#include "cli.h"

#include <QGuiApplication>

#include <cstring>
#include <memory>

#include <QFile>
#include <QFileInfo>

#include "analysis/displaysettings.h"
#include "analysis/rawdvprobe.h"
#include "avi/aviinfo.h"
#include "files/fileentry.h"
#include "commands/catalogue.h"
#include "commands/shellservices.h"
#include "files/filenames.h"
#include "files/settings.h"
#include "framework/preferences.h"
#include "framework/settingactions.h"

namespace kalvio::cli {

void error(const QString& message) { std::fprintf(stderr, "kalvio-cli: %s\n", wordText(message).toUtf8().constData()); }

QString commandLineWord(const char* bytes)
{
    const QByteArray native(bytes);
    const QString text = QFile::decodeName(native);
    return IsUtf8FileName(native) ? text : QChar(u'\0') + text;
}

QString wordText(const QString& word) { return QString(word).remove(QChar(u'\0')); }

bool refuseUnreadable(const QString& word)
{
    if (!word.startsWith(QChar(u'\0'))) return false;
    error(UnreadableNameText(QFileInfo(wordText(word)).absoluteFilePath()));
    return true;
}

namespace {

// Where the options end: the first "--", else the end of the words.
qsizetype endOfOptions(const QStringList& args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--"));
    return at < 0 ? args.size() : at;
}

} // namespace

TCommandWords splitAtDoubleDash(const QStringList& args)
{
    const qsizetype end = endOfOptions(args);
    return {args.mid(0, end), args.mid(end + 1)};
}

bool listedExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return !suffix.isEmpty() && IsVideoExtension(QLatin1Char('.') + suffix);
}

QString unreadableFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable()
        && (!listedExtension(path) || !(TFriendlyAviParam(path).valid() || IsRawDVFile(path))))
        return QStringLiteral("Le fichier %1 n'est pas un fichier AVI").arg(path);
    return QStringLiteral("Impossible de lire le fichier %1").arg(path);
}

void errorCause(const QString& cause) { std::fprintf(stderr, "kalvio-cli: cause: %s\n", cause.toUtf8().constData()); }

// kalvio-cli's subcommands: name, how it runs, its usage line, and whether it needs the GUI
// application (those that draw pictures or text with Qt's painter). Any other first word names
// a catalogue command by its script name.
struct TSubcommand {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
    bool needsGui;
};

const TSubcommand kSubcommands[] = {
    {"frames", runFrames, "[--no-prefs] [--set NOM=VALEUR]... frames FICHIER [--from N] [--count N] [--damage]", false},
    {"health", runHealth, "health FICHIER...", false},
    {"avi", runAvi, "[--no-prefs] [--set NOM=VALEUR]... avi FICHIER", false},
    {"info", runInfo, "[--no-prefs] [--set NOM=VALEUR]... info FICHIER...", false},
    {"list", runList, "[--no-prefs] [--set NOM=VALEUR]... list DOSSIER|PLAYLIST... [--sort CLE]", false},
    {"scenes", runScenes, "[--no-prefs] [--set NOM=VALEUR]... scenes FICHIER", false},
    {"frame", runFrame,
     "[--no-prefs] [--set NOM=VALEUR]... frame FICHIER --at N [--overlay] [--deinterlace] -o IMAGE.png", true},
    {"riffheader", runRiffHeader, "riffheader FICHIER [--rtf|--txt] [-o SORTIE]", false},
    // Actions are platform actions, which need the GUI application.
    {"script", runScript, "[--no-prefs] [--set NOM=VALEUR]... script FICHIER [--time-limit S] [--yes|--no]", true},
};

const TSubcommand* findSubcommand(const char* name)
{
    for (const TSubcommand& c : kSubcommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int usage(const QString& message)
{
    error(message);
    const char* lead = "usage:";
    for (const TSubcommand& c : kSubcommands) {
        std::fprintf(stderr, "%s kalvio-cli %s\n", lead, c.usage);
        lead = "      ";
    }
    std::fprintf(stderr,
                 "%s kalvio-cli [--no-prefs] [--set NOM=VALEUR]... COMMANDE [--value V] [--yes|--no] FICHIER...\n",
                 lead);
    std::fprintf(stderr, "Après \"--\", chaque mot est un fichier, même s'il commence par \"-\" "
                         "(kalvio-cli info -- -clip.avi).\n");
    return EXIT_USAGE;
}

std::string jsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonString(const QString& text) { return jsonString(text.toStdString()); }

std::string jsonBytes(const std::string& bytes)
{
    return jsonString(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
}

// The settings the desktop program saved, read from the store it would use (Kalvio.ini beside
// the executable, else the user's settings file); no store is switched, deleted or written.
// "--no-prefs" (anywhere before "--", like "--set") leaves them out.
void loadSavedSettings(QStringList& args)
{
    bool use = true;
    for (qsizetype i = 0; i < endOfOptions(args);) {
        if (args[i] == QLatin1String("--no-prefs")) {
            args.removeAt(i);
            use = false;
        } else {
            ++i;
        }
    }
    if (!use) return;
    TBrezacPreferences prefs(QStringLiteral("Kalvio"), PreferencesVersionText(), TPreferencesPlaces::Default());
    if (prefs.OpenReadOnly() != spNone) LoadSavedSettings(prefs, Settings());
}

// "--set" keeps its own parsing (TSettings::SetByScriptName: French errors, ranges refused with
// a message) rather than the actions' switch texts, which take anything without complaint.
bool applySettings(QStringList& args)
{
    for (int i = 0; i < endOfOptions(args);) {
        if (args[i] != QLatin1String("--set")) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            error(QStringLiteral("valeur manquante après --set"));
            return false;
        }
        const QString assignment = args[i + 1];
        if (assignment.startsWith(QChar(u'\0'))) {
            error(QStringLiteral("--set : texte illisible (pas en UTF-8) : %1").arg(wordText(assignment)));
            return false;
        }
        const int eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            error(QStringLiteral("--set attend NOM=VALEUR : %1").arg(assignment));
            return false;
        }
        // The display time shift is not stored: it stands for the shift last confirmed in the
        // time-shift dialog, which the standard conversions apply to the dates they carry over.
        if (assignment.left(eq).compare(QLatin1String("DecalageDisplay"), Qt::CaseInsensitive) == 0) {
            double days = 0;
            if (!ParseDecimal(assignment.mid(eq + 1), days)) {
                error(QStringLiteral("DecalageDisplay attend un nombre de jours : %1").arg(assignment.mid(eq + 1)));
                return false;
            }
            SetDisplayTimeShift(days);
            args.remove(i, 2);
            continue;
        }
        QString message;
        if (!Settings().SetByScriptName(assignment.left(eq), assignment.mid(eq + 1), &message)) {
            error(message);
            return false;
        }
        args.remove(i, 2);
    }
    return true;
}

bool parseCount(const QString& text, uint32_t& value)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull) return false;
    value = uint32_t(v);
    return true;
}

// Qt's note that the session has no runtime folder says nothing about the command's work; on a
// terminal without a desktop session it would precede every French error line.
QtMessageHandler qtHandler = nullptr;

void filterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (qtHandler) qtHandler(type, context, message);
}

// The command named on the line: the first word that is no "--set NOM=VALEUR" or "--no-prefs".
const char* commandWord(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--set") == 0) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--no-prefs") == 0) continue;
        return argv[i];
    }
    return "";
}

// Whether the command on the line runs without the GUI application: its start and end cost more
// than a whole datecode scan of a short file.
bool drawsNothing(const char* command)
{
    if (const TSubcommand* c = findSubcommand(command)) return !c->needsGui;
    return CommandDrawsNothing(QString::fromUtf8(command));
}

} // namespace kalvio::cli

int main(int argc, char** argv)
{
    using namespace kalvio::cli;
    signal(SIGXFSZ, SIG_IGN); // past a file-size limit a write fails with EFBIG and is reported, not fatal
    // Pictures and overlay texts are drawn with Qt's painter, which needs a GUI application;
    // the command-line tool never shows a window.
    qtHandler = qInstallMessageHandler(filterQtMessages);
    // The words are read from argv's own bytes: QCoreApplication::arguments() decodes a name that
    // is not UTF-8 into the text of another, and the application would take words such as
    // "-platform" or "-reverse" (file names too) for its own options. It gets the program's name
    // only.
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(commandLineWord(argv[i]));
    static int appArgc = 1;
    static char* appArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (drawsNothing(commandWord(argc, argv))) {
        app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(appArgc, appArgv);
    }
    loadSavedSettings(args);
    if (!applySettings(args)) return EXIT_USAGE;
    if (args.isEmpty()) return usage(QStringLiteral("commande manquante"));
    const QString command = args.takeFirst();
    if (const TSubcommand* c = findSubcommand(command.toUtf8().constData())) return c->run(args);
    return runCommand(command, args);
}
