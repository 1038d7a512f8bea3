/*
 * Carries what a running command reports to the console: listeners put on the engine and the
 * session print messages on stdout, errors and their causes on stderr, and move the gauge.
 * Failures are left in a flag for the caller to read after the run.
 */
#include "cli_console.h"

#include "commands/commandengine.h"
#include "commands/commandsession.h"

namespace kalvio::cli {

QString OneLine(QString text)
{
    // The pair goes first, as one break: "a\r\nb" gives "a b", where the two single replacements
    // alone would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The listeners hold progress and failed by reference, so both must outlive the connections
// returned.
TConnections WireCommandOutput(TCommandSession& session, TCliProgress& progress, std::atomic<bool>& failed)
{
    TCommandEngine& engine = session.Engine();
    TConnections connections;
    connections.push_back(engine.OnMessageCommand.Connect([&progress](const QString& text) {
        progress.Break();
        std::printf("%s\n", OneLine(text).toUtf8().constData());
        std::fflush(stdout);
    }));
    connections.push_back(
        engine.OnErrorCommand.Connect([&progress, &failed](const QString& text, TErrorType kind, const QString& cause) {
            progress.Break();
            error(OneLine(CommandErrorText(text, kind)));
            if (!cause.isEmpty()) errorCause(OneLine(cause));
            // A text of kind etNoError is printed like the others but leaves failed as it was.
            if (kind != etNoError) failed = true;
        }));
    connections.push_back(engine.OnStartProgress.Connect([&progress](int maximum) { progress.Start(maximum); }));
    connections.push_back(engine.OnSetProgress.Connect([&progress](int position) { progress.Set(position); }));
    connections.push_back(engine.OnEndProgress.Connect([&progress] { progress.End(); }));
    connections.push_back(
        session.OnIgnoredFailure.Connect([&progress, &failed](const QString& text, const QString& cause) {
            error(OneLine(text));
            if (!cause.isEmpty()) errorCause(OneLine(cause));
            failed = true;
        }));
    return connections;
}

} // namespace kalvio::cli
