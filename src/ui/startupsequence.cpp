/*
 * Runs the start-up as a small state machine in which step_ tells what an incoming ScanEnded
 * means. Start loads the preferences, then either waits for a scan or goes on to the command line,
 * and RunSwitches finishes. Steps that follow a scan go through the later hook, so they run
 * outside the event that announced its end.
 */
#include "ui/startupsequence.h"

#include <QFileInfo>

namespace kalvio {

TStartupSequence::TStartupSequence(QStringList parameters, THooks hooks)
    : parameters_(std::move(parameters)), hooks_(std::move(hooks))
{
}

void TStartupSequence::Start()
{
    if (step_ != TStartupStep::NotStarted) return;
    // Set before the hook runs, so a scan ending during the loading matches no case in ScanEnded
    // and is ignored. ReopeningStarted must be called within that hook to be seen below.
    step_ = TStartupStep::LoadingPreferences;
    hooks_.loadPreferences();
    if (reopening_)
        step_ = TStartupStep::ReopeningLastFiles;
    else
        hooks_.later([this] { ListCommandLine(); });
}

void TStartupSequence::ScanEnded()
{
    // The list's event is handled first; the next step comes after it.
    switch (step_) {
    case TStartupStep::ReopeningLastFiles: hooks_.later([this] { ListCommandLine(); }); break;
    case TStartupStep::ListingCommandLine: hooks_.later([this] { RunSwitches(); }); break;
    default: break;
    }
}

void TStartupSequence::ListCommandLine()
{
    // This hook may be left empty; the others are called without a test and must be set.
    if (hooks_.commandLineReached) hooks_.commandLineReached();
    const QStringList files = FilesOf(parameters_);
    // With no files no scan would end, so the switches are run directly.
    if (files.isEmpty()) return RunSwitches();
    // The step changes before the call, so that a scan ending inside listFiles is still
    // recognised.
    step_ = TStartupStep::ListingCommandLine;
    hooks_.listFiles(files);
}

void TStartupSequence::RunSwitches()
{
    step_ = TStartupStep::RunningSwitches;
    hooks_.runSwitches();
    step_ = TStartupStep::Done;
}

QStringList TStartupSequence::FilesOf(const QStringList& parameters)
{
    QStringList files;
    for (const QString& p : parameters) {
        const QFileInfo info(p);
        // A folder is scanned too, as when it is dropped; "/name" switches are no paths.
        const bool video = info.isFile() && info.suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0;
        // A folder needs a slash after its first character: "/cd" has none, while "/home/films"
        // has one at index 5.
        if (video || (info.isDir() && p.size() > 1 && p.indexOf(QLatin1Char('/'), 1) > 0))
            files << info.absoluteFilePath();
    }
    return files;
}

} // namespace kalvio
