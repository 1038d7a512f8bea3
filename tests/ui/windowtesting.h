// What the window tests share: waiting on a condition with the event loop running, a dialog
// service whose answers the test sets and whose questions it reads, and a main window opened on
// its own settings folder with a command line, its start-up done.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "ui/dialogs/dialogservice.h"
#include "ui/mainwindow.h"

namespace kalvio::windowtesting {

// Runs the event loop until the condition holds, at most `ms`.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class ScriptedDialogs : public TDialogService {
public:
    using TDialogService::ShowError;
    void ShowError(const QString& text, const QString& cause) override { errors << text + " | " + cause; }
    void ShowInformation(const QString& text) override { infos << text; }
    TAnswer Confirm(const QString&, const QString& text, const std::vector<TAnswer>&) override
    {
        asked << text;
        return answer;
    }
    std::optional<TSavePreferences> AskSaveMode(const QString&) override { return saveMode; }
    QStringList ChooseFiles(const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> AskValue(const QString&, TActionValue) override { return value; }

    TAnswer answer = TAnswer::No;
    std::optional<TSavePreferences> saveMode = spNone;
    std::optional<QString> value;
    QStringList errors, infos, asked;
};

// The window, its preferences in `dir`, 962 × 751, shown; null when its start-up did not end.
inline std::unique_ptr<TUIForm> OpenWindow(const QTemporaryDir& dir, const QStringList& parameters, TDialogService& dialogs)
{
    QDir().mkpath(dir.filePath("program"));
    QDir().mkpath(dir.filePath("config"));
    TUIFormOptions options;
    options.places = {dir.filePath("program"), dir.filePath("config")};
    options.parameters = parameters;
    options.dialogs = &dialogs;
    auto window = std::make_unique<TUIForm>(options);
    window->resize(962, 751);
    window->show();
    if (!WaitFor([&] { return window->CommandLineDone(); })) return nullptr;
    return window;
}

} // namespace kalvio::windowtesting
