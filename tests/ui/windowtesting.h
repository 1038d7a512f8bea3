// What the window tests share: waiting on a condition with the event loop running, a dialog
// service whose answers the test sets and whose questions it reads, and a main window opened on
// its own settings folder with a command line, its start-up done.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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
    QString ChooseOpenFile(const QString&, const QString& filter, const QString& folder) override
    {
        filters << filter;
        folders << folder;
        return openFile;
    }
    QString ChooseSaveFile(const QString&, const QString& filter, const QString& folder) override
    {
        filters << filter;
        folders << folder;
        return saveFile;
    }
    // The dialog shown, as a user sees it; the script fills it and presses its buttons. A dialog
    // the script leaves open is cancelled.
    bool RunDialog(QDialog& dialog) override
    {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (onDialog) onDialog(dialog);
        if (dialog.isVisible()) dialog.reject();
        return dialog.result() == QDialog::Accepted;
    }

    TAnswer answer = TAnswer::No;
    std::optional<TSavePreferences> saveMode = spNone;
    std::optional<QColor> ChooseColor(const QColor&) override { return color; }
    std::function<void(QDialog&)> onDialog;
    std::optional<QColor> color;
    QStringList errors, infos, asked;
    // The answers of the one-file dialogs, and the filter and folder each of them was given.
    QString openFile, saveFile;
    QStringList filters, folders;
};

// The preferences the window kept beside the program (portable mode) in `dir`: UTF-16 after
// its byte-order mark; empty when there is no such file.
inline QString PortableIniText(const QTemporaryDir& dir)
{
    QFile ini(dir.filePath("program/Kalvio.ini"));
    if (!ini.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = ini.readAll();
    if (bytes.size() < 2) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The window, its preferences in `dir`, 962 × 751, shown; null when its start-up did not end.
inline std::unique_ptr<TUIForm> OpenWindow(const QTemporaryDir& dir, const QStringList& parameters,
                                           TDialogService& dialogs)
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
