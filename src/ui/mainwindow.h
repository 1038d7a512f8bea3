// The program's main window: the file list with its selection label, the information panel,
// the video's place, the welcome text while the list is empty, the menus, the button bar and
// the status bar; the command engine's events shown; the settings, commands and list actions;
// the preferences loaded at the first show and saved at exit; the command line handled once.
#pragma once

#include <QMainWindow>

#include <memory>

#include "files/entrypool.h"
#include "framework/preferences.h"

class QLabel;
class QListWidget;

namespace kalvio {

class IUserQuestions;
class TBaseFrame;
class TBzActionList;
class TBzSwitch;
class TCommandSession;
class TCustomAbstractAction;
class TdmList;
class TFichierListView;
class TMainWindowDialogs;
class TSettingActions;
class TVideFrame;

struct TUIFormOptions {
    TPreferencesPlaces places = TPreferencesPlaces::Default();
    QStringList parameters;                   // the command line, without the program
    QStringList unreadableParameters;         // its words that are not UTF-8, as decoded: never used
    TMainWindowDialogs* dialogs = nullptr;    // none: message boxes and file dialogs
    IUserQuestions* questions = nullptr;      // none: message boxes
};

class TUIForm : public QMainWindow {
public:
    explicit TUIForm(TUIFormOptions options = {});
    ~TUIForm() override;

    TCommandSession& Session() { return *session_; }
    TBzActionList& Actions() { return *al_; }
    TSettingActions& SettingActions() { return *settings_; }
    TBrezacPreferences& Preferences() { return gp_; }
    TBzSwitch& Switches() { return *switch_; }
    // An action of the window by its name ("ccRenommer", "naVider", "iaVolume" …).
    TCustomAbstractAction* Action(const QString& name) const;

    // 0 normal, 1 welcome (empty list), 2 video only, 3 reduced.
    int ViewMode() const { return view_; }
    QString StatusText() const;
    bool Busy() const { return busy_; }
    // Whether the command line has been handled (the files opened, the switches run).
    bool CommandLineDone() const { return commandLineDone_; }

    // Interrupts the current command and the scanning job; all: every command.
    void Interrupt();
    void InterruptAll();
    // The actions' visibility and enabling from the list and the displayed entry.
    void RefreshActions();
    // "Coller" is enabled while the clipboard holds files.
    void UpdatePaste();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateWidgets();
    void CreateWindowActions();
    void CreateMenus();
    void WireList();
    void WireEngine();
    void HandleCommandLine();
    void RunCommandLineSwitches();
    void ReportRefusedNames();
    void DisplayEntry();
    void UpdateSelection();
    void ChooseView();
    void ApplyView(int mode);
    void LayOut();
    void SetStatus(const QString& text, const QString& colour);
    void ShowStatus();
    void RunCommand(class tCustomCmd* command, const QStringList& params);
    void LoadPrefs(TBrezacPreferences& prefs);
    void SavePrefs(TBrezacPreferences& prefs);

    TUIFormOptions options_;
    std::unique_ptr<TMainWindowDialogs> ownDialogs_;
    std::unique_ptr<IUserQuestions> ownQuestions_;
    TMainWindowDialogs* dialogs_ = nullptr;
    std::unique_ptr<TdmList> probe_; // reads the files as they are listed
    std::unique_ptr<TCommandSession> session_;
    TBrezacPreferences gp_;
    TBzActionList* al_ = nullptr;
    TBzActionList* ficman_ = nullptr; // the list's commands
    TSettingActions* settings_ = nullptr;
    TBzSwitch* switch_ = nullptr;

    QWidget* central_ = nullptr;
    TBaseFrame* panel_ = nullptr;
    QWidget* listFrame_ = nullptr;
    TFichierListView* list_ = nullptr;
    QLabel* labSelect_ = nullptr;
    QWidget* video_ = nullptr;
    TVideFrame* welcome_ = nullptr;
    QLabel* status_ = nullptr;

    TFichierPtr displayed_;
    QString commandMessage_, listMessage_;
    bool busy_ = false;
    int view_ = 1;
    bool shownOnce_ = false;
    bool commandLineStarted_ = false;
    bool commandLineDone_ = false;
    bool switchesPending_ = false;
    bool reopening_ = false;        // the scan of the last session's files runs
    bool waitingForReopen_ = false; // the command line waits for the last session's files
    bool reopen_ = true;            // the last session's files are reopened at start
    QString pendingActive_;         // made current when the reopening scan ends
    QStringList refusedNames_;      // files not listed since the last report: their names are not UTF-8
    bool closing_ = false;
};

} // namespace kalvio
