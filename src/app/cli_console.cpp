#include "cli_console.h"

#include "commands/commandengine.h"
#include "commands/commandsession.h"

namespace kalvio::cli {

QString OneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void WireCommandOutput(TCommandSession& session, TCliProgress& progress, std::atomic<bool>& failed)
{
    TCommandEngine& engine = session.Engine();
    engine.OnMessageCommand = [&progress](const QString& text) {
        progress.Break();
        std::printf("%s\n", OneLine(text).toUtf8().constData());
        std::fflush(stdout);
    };
    engine.OnErrorCommand = [&progress, &failed](const QString& text, TErrorType kind, const QString& cause) {
        progress.Break();
        error(OneLine(CommandErrorText(text, kind)));
        if (!cause.isEmpty()) errorCause(OneLine(cause));
        if (kind != etNoError) failed = true;
    };
    engine.OnStartProgress = [&progress](int maximum) { progress.Start(maximum); };
    engine.OnSetProgress = [&progress](int position) { progress.Set(position); };
    engine.OnEndProgress = [&progress] { progress.End(); };
    session.OnIgnoredFailure = [&progress, &failed](const QString& text, const QString& cause) {
        error(OneLine(text));
        if (!cause.isEmpty()) errorCause(OneLine(cause));
        failed = true;
    };
}

} // namespace kalvio::cli
