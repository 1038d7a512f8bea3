// What the main window asks or tells the user in a window of its own; the desktop answers with
// message boxes and file dialogs, tests with a script of answers.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "commands/catalogue.h"
#include "framework/preferencesman.h"

class QWidget;

namespace kalvio {

class TMainWindowDialogs {
public:
    virtual ~TMainWindowDialogs() = default;
    // An error box with an OK button; the cause, when known, in its details.
    virtual void ShowError(QWidget* parent, const QString& text, const QString& cause) = 0;
    virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
    // The "where to save the preferences" dialog; none when it is closed without a choice.
    virtual std::optional<TSavePreferences> AskSaveMode(QWidget* parent, const QString& caption) = 0;
    // Files to open, a folder to scan; empty when cancelled.
    virtual QStringList ChooseFiles(QWidget* parent, const QString& folder) = 0;
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
    // One file to open or to save, with the dialog's title and filter; empty when cancelled.
    virtual QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder) = 0;
    // The value of a command that takes one (a number of days, of seconds, a codec …); none
    // when cancelled.
    virtual std::optional<QString> AskValue(QWidget* parent, const QString& caption, TActionValue kind) = 0;
};

// Message boxes, file dialogs, the preferences dialog.
class TWidgetDialogs : public TMainWindowDialogs {
public:
    void ShowError(QWidget* parent, const QString& text, const QString& cause) override;
    void ShowInformation(QWidget* parent, const QString& text) override;
    std::optional<TSavePreferences> AskSaveMode(QWidget* parent, const QString& caption) override;
    QStringList ChooseFiles(QWidget* parent, const QString& folder) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
    QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder) override;
    QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder) override;
    std::optional<QString> AskValue(QWidget* parent, const QString& caption, TActionValue kind) override;
};

} // namespace kalvio
