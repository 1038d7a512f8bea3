// TUIForm: the program's main window. It composes: the command session (list, engine, catalogue),
// the actions made from their rows with the key rule, the menus and the bar made from their lists,
// the panes (information panel, file list, welcome text, the video's place), the status line, the
// dialog service, the start-up sequence, the view modes, and the preferences loaded at the first
// show and saved at exit.
#pragma once

#include <QMainWindow>

#include <memory>

#include "files/entrypool.h"
#include "scenes/scenefile.h"
#include "framework/preferences.h"
#include "text/listeners.h"
#include "ui/actions/actionregistry.h"
#include "ui/viewlayout.h"

class QLabel;
class QTimer;

namespace kalvio {

class TBaseFrame;
class TBzActionList;
class TBzSwitch;
class TCommandSession;
class TCustomAbstractAction;
class TDialogService;
class TdmList;
class TFichierListView;
class TListActions;
class TSettingActions;
class TStartupSequence;
class TStatusLine;
class TCommandQueue;
class TVideFrame;
class TVueFrame;
class TFullScreenPlate;
class TSceneBase;
class TSceneEditor;
class TSFrame;
class TEditerTitresForm;
class TEditIncrustForm;
class TValueDialogs;
class TRiffForm;
class TBzAppliMan;
class THelpForm;
class TScriptForm;
class TDialogFichierManUi;
class TOptionsFrame;
struct TUpdateInfo;
class tCustomCmd;

struct TUIFormOptions {
    TPreferencesPlaces places = TPreferencesPlaces::Default();
    QStringList parameters;            // the command line, without the program
    QStringList unreadableParameters;  // its words that are not UTF-8, as decoded: never used
    TDialogService* dialogs = nullptr; // none: message boxes and file dialogs
};

class TUIForm : public QMainWindow {
public:
    explicit TUIForm(TUIFormOptions options = {});
    ~TUIForm() override;

    TCommandSession& Session() { return *session_; }
    TBrezacPreferences& Preferences() { return gp_; }
    TBzSwitch& Switches() { return *switch_; }
    const TActionRegistry& Registry() const { return registry_; }
    // An action of the window by its id ("ccRenommer", "naVider", "iaVolume" …), or none.
    TCustomAbstractAction* Action(const QString& id) const;
    // Who owned each shortcut and switch that several actions declared.
    const QList<TKeyClash>& KeyClashes() const { return clashes_; }
    TVueFrame& Video() { return *video_; }
    TSceneEditor& SceneEditor() { return *scenes_; }
    TValueDialogs& ValueDialogs() { return *valueDialogs_; }
    // The overlay's dialog, made the first time it is asked for.
    TEditIncrustForm& IncrustForm();
    TRiffForm& RiffForm() { return *riff_; }
    TBzAppliMan& Pages() { return *pages_; }
    // Made when first asked for.
    THelpForm& HelpWindow();
    // The script window, made the first time it is asked for.
    TScriptForm& ScriptWindow();

    TViewMode ViewMode() const { return view_; }
    bool Busy() const { return busy_; }
    // Whether the start-up sequence has ended (the command line's files listed, its switches run).
    bool CommandLineDone() const;

    // The actions' visibility and enabling from the list and the displayed entry.
    void RefreshActions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreatePanes();
    void CreateActions();
    void BindWindowActions();
    void BindPlaybackActions();
    void StepScene(bool next);
    void SetFullScreen(bool on);
    void BindSceneActions();
    void SetCtrlShortcuts(bool on);
    void SetSceneEditor(bool open);
    bool InFullScreen() const;
    void BindSettings();
    void BindDialogs();
    void CreatePages();
    void SetOverlayEditing(bool on);
    void OverlaySettingsChanged();
    void RedrawOverlay();
    void CreateMenus();
    // Shows the bar's scene, list and video groups as remembered.
    void ShowBarGroups();
    void ListenToList();
    void ListenToEngine();
    void ReportRefusedNames();
    // Interrupts the current command and the scanning job; all: every command, the waiting ones
    // forgotten.
    void Interrupt();
    void InterruptAll();
    void DisplayEntry();
    void ShowInView();
    void ShowPosition(const TUpdateInfo& info);
    void UpdateSelection();
    void ChooseView();
    void ApplyView(TViewMode mode);
    void LayOut();
    // Starts the command, or queues it while another runs.
    void RunCommand(tCustomCmd* command, const QStringList& params);
    // The command line's quit: once every command asked has run.
    void QuitWhenDrained();
    void ShowTotalDuration();
    // The capture program where it says it is installed, when the one configured does not exist.
    void FindClipvue();
    // The caption of the F3 (F4) command from the program it starts.
    void ShowProgramCaption(const char* commandId, const QString& program);
    void LoadPrefs(TBrezacPreferences& prefs);
    void SavePrefs(TBrezacPreferences& prefs);

    TUIFormOptions options_;
    std::unique_ptr<TDialogService> ownDialogs_;
    TDialogService* dialogs_ = nullptr;
    std::unique_ptr<TdmList> probe_; // reads the files as they are listed
    std::unique_ptr<TCommandSession> session_;
    TBrezacPreferences gp_;
    TBzActionList* al_ = nullptr;     // the window's and the commands' actions
    TBzActionList* ficman_ = nullptr; // the list's actions
    TBzActionList* am_ = nullptr;     // the application pages' actions
    TSettingActions* settings_ = nullptr;
    TBzSwitch* switch_ = nullptr;
    TActionRegistry registry_;
    QList<TKeyClash> clashes_;
    TListActions* listActions_ = nullptr;
    std::unique_ptr<TStartupSequence> startup_;

    QWidget* central_ = nullptr;
    TBaseFrame* panel_ = nullptr;
    QWidget* listFrame_ = nullptr;
    TFichierListView* list_ = nullptr;
    QLabel* labSelect_ = nullptr;
    TVueFrame* video_ = nullptr;              // the video view
    std::unique_ptr<TFullScreenPlate> plate_; // its backdrop in full screen
    TSceneBase* scenePanel_ = nullptr;
    TSFrame* sceneList_ = nullptr;
    TEditerTitresForm* titleEditor_ = nullptr;
    std::unique_ptr<TSceneEditor> scenes_;
    TSceneList exportScenes_; // the editor's scenes as the running export reads them
    TVideFrame* welcome_ = nullptr;
    std::unique_ptr<TStatusLine> status_;
    std::unique_ptr<TCommandQueue> queue_; // the commands asked while another runs
    bool quitWhenDrained_ = false;         // the command line asked to quit once they have run
    std::unique_ptr<TValueDialogs> valueDialogs_;
    TEditIncrustForm* incrust_ = nullptr;
    TRiffForm* riff_ = nullptr;    // the AVI structure window
    TBzAppliMan* pages_ = nullptr; // the options and about pages, the help and script windows
    THelpForm* help_ = nullptr;
    std::unique_ptr<TDialogFichierManUi> scriptUi_; // what the script window asks through
    TScriptForm* script_ = nullptr;                 // deleted before scriptUi_ (see the destructor)
    bool prefsLoaded_ = false;                      // the settings have been read (LoadPrefs)

    TFichierPtr displayed_;
    TFichierPtr inPlayback_; // the entry last loaded into the playback module
    bool busy_ = false;
    bool opening_ = false;        // files are being listed
    QTimer* viewDelay_ = nullptr; // the longest the video waits for the listing
    TViewMode view_ = TViewMode::Welcome;
    QStringList refusedNames_; // files not listed since the last report: their names are not UTF-8
    bool closing_ = false;
    TConnections connections_;                   // to the list's and the engine's events
    QHash<QString, QList<QWidget*>> barButtons_; // the bar's buttons by group
    QHash<QString, bool> barShown_;              // which groups are shown
};

} // namespace kalvio
