// TDialogService: the one way the main window asks or tells the user anything in a window of its
// own: errors with their cause, information, files and folders to choose, where to keep the
// preferences, the dialogs that give a command its value, and the commands' confirmations. The
// desktop answers with message boxes, file dialogs and modal dialogs; tests answer from a script.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <optional>

#include "commands/catalogue.h"
#include "commands/userquestions.h"
#include "framework/preferencesman.h"

namespace kalvio {

class TDialogService : public IUserQuestions {
public:
    // An error box with an OK button; the cause, when known, in its details.
    virtual void ShowError(const QString& text, const QString& cause) = 0;
    virtual void ShowInformation(const QString& text) = 0;
    // The "where to save the preferences" dialog; none when it is closed without a choice.
    virtual std::optional<TSavePreferences> AskSaveMode(const QString& caption) = 0;
    // Files to open, a folder to scan; empty when cancelled.
    virtual QStringList ChooseFiles(const QString& folder) = 0;
    virtual QString ChooseFolder(const QString& title, const QString& folder) = 0;
    // One file to open or to save, with the dialog's title and filter; empty when cancelled.
    virtual QString ChooseOpenFile(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString ChooseSaveFile(const QString& title, const QString& filter, const QString& folder) = 0;
    // A dialog of the program's own (a time shift, an interval, a codec …) shown modal; true
    // when the user accepted it.
    virtual bool RunDialog(QDialog& dialog) = 0;
    // A colour; none when cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;

    // The commands' messages are the same boxes.
    void ShowMessage(const QString& text) final { ShowInformation(text); }
    void ShowError(const QString& text) final { ShowError(text, QString()); }
};

// Message boxes and file dialogs over the window.
class TWidgetDialogService : public TDialogService {
public:
    explicit TWidgetDialogService(QWidget* parent) : parent_(parent) {}

    using TDialogService::ShowError;
    void ShowError(const QString& text, const QString& cause) override;
    void ShowInformation(const QString& text) override;
    TAnswer Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons) override;
    std::optional<TSavePreferences> AskSaveMode(const QString& caption) override;
    QStringList ChooseFiles(const QString& folder) override;
    QString ChooseFolder(const QString& title, const QString& folder) override;
    QString ChooseOpenFile(const QString& title, const QString& filter, const QString& folder) override;
    QString ChooseSaveFile(const QString& title, const QString& filter, const QString& folder) override;
    bool RunDialog(QDialog& dialog) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace kalvio
