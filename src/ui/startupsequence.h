// The main window's start, one step after the other: the preferences loaded (which may start a
// scan of the last session's files), that scan waited for, the command line's files listed and
// their scan waited for, then the command line's switches run. Each step starts only once the one
// before has ended; the sequence runs once.
#pragma once

#include <QStringList>

#include <functional>

namespace kalvio {

enum class TStartupStep {
    NotStarted,
    LoadingPreferences,
    ReopeningLastFiles, // the scan of the last session's files runs
    ListingCommandLine, // the scan of the command line's files runs
    RunningSwitches,
    Done,
};

class TStartupSequence {
public:
    struct THooks {
        std::function<void()> loadPreferences;
        // The command line is reached (its unreadable words can be reported).
        std::function<void()> commandLineReached;
        // The command line's files and folders to list (their scan then ends with ScanEnded).
        std::function<void(const QStringList& paths)> listFiles;
        std::function<void()> runSwitches;
        // Asks for Continue to be called once the current event has been handled.
        std::function<void(std::function<void()>)> later;
    };

    TStartupSequence(QStringList parameters, THooks hooks);

    TStartupStep Step() const { return step_; }
    bool Done() const { return step_ == TStartupStep::Done; }

    // Starts the sequence (the window's first show); once only.
    void Start();
    // Told by the preferences while they load: the last session's files are being scanned.
    void ReopeningStarted() { reopening_ = true; }
    // Told at the end of every scan of the list.
    void ScanEnded();

    // The command line's words that name video files or folders, as absolute paths; switches
    // ("/cd") and other words are not paths.
    static QStringList FilesOf(const QStringList& parameters);

private:
    void ListCommandLine();
    void RunSwitches();

    QStringList parameters_;
    THooks hooks_;
    TStartupStep step_ = TStartupStep::NotStarted;
    bool reopening_ = false;
};

} // namespace kalvio
