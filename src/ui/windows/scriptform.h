// TScriptForm: the script window. A script is written in a syntax-coloured editor, or recorded
// there as a macro while the user works in the program's windows (every action applied adds its
// line), and run by the window's own script engine; the compiler's and the run's messages go to
// the pane under the editor. Script files come and go through a document file manager: new,
// open, paste, save, save as, the file's folder, the five most recent files, and a file dropped
// on the window. Closing the window only hides it.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "framework/macrorecorder.h"

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace kalvio {

class TBrezacPreferences;
class TBzActionList;
class TBzScript;
class TFichierMan;
class TFichierManUi;
class TNopeAction;
class TScriptFileUi;

class TScriptForm : public QMainWindow {
public:
    // `files` shows the file manager's dialogs and asks its questions; it must outlive the window.
    explicit TScriptForm(TFichierManUi& files, QWidget* parent = nullptr);
    ~TScriptForm() override;

    // The engine the window's scripts run in, owned by the window. The lists of actions that
    // scripts may call are bound to it (TBzActionList::SetScriptEngine); its showmessage shows
    // a message box over the window unless OnShowMessage is replaced.
    TBzScript& Engine();
    // The window's own actions: "naExecuteMacro" (F5, script name "ExecuteMacro"),
    // "naStartMacro" (F3) and "naStopMacro" (F4).
    TBzActionList& Actions();
    // The script files' manager and its actions (the file commands, the ten recent files).
    TFichierMan& Files();

    // The file manager's settings (recent files, last file, initial folder) in the "UIForm" key,
    // which these open and close themselves. Loading reopens the last script when the settings
    // say so, in place of the untouched new one.
    void LoadPrefs(TBrezacPreferences& prefs);
    void SavePrefs(TBrezacPreferences& prefs);

    // Runs the editor's script as "naExecuteMacro" does: compiled then executed on this thread,
    // events processed about every 50 ms meanwhile; the messages go to the pane. Nothing while
    // a script runs.
    void Execute();
    // Stops the running script at its next loop turn or call. Any thread may call it.
    void Stop();
    bool Running() const;

    // Macro recording into the editor, as "naStartMacro" and "naStopMacro" do: Start clears it
    // and writes the header and "begin", Stop writes "end.". The editor is read-only meanwhile.
    void StartMacro();
    void StopMacro();
    bool Recording() const;

    // The window was closed (it is hidden, not deleted).
    std::function<void()> OnClosed;
    // "Afficher l'Aide": the command help. The menu item is enabled when this is set before the
    // window is shown.
    std::function<void()> OnHelp;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateLayout();
    void BindFiles();
    void RunScript();
    void BeginRecording();
    void EndRecording();
    void SetContent(const QStringList& lines);
    void SetState(const QString& state);
    void ShowFileName();
    void MarkModified();
    void AddMessages(const QStringList& lines);
    // The lines recorded since the editor last showed them.
    void ShowRecorded();
    // Recording stops without a last line (the editor's content is being replaced).
    void AbandonRecording();
    void RefreshMacroActions();
    bool ReadScript(const QString& path);
    bool WriteScript(const QString& path);
    // The window always holds a document: a new one when the last was closed.
    void KeepADocument();

    std::unique_ptr<TBzScript> engine_;
    std::unique_ptr<TScriptFileUi> fileUi_;
    std::unique_ptr<TFichierMan> files_;
    TBzActionList* actions_ = nullptr;
    TNopeAction* execute_ = nullptr;
    TNopeAction* startMacro_ = nullptr;
    TNopeAction* stopMacro_ = nullptr;
    QAction* help_ = nullptr;
    QAction* closePage_ = nullptr;

    QPlainTextEdit* editor_ = nullptr;
    QPlainTextEdit* messages_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* state_ = nullptr;

    // The macro's lines, filled by the recorder; the editor shows them as they come.
    QStringList macro_;
    TMacroRecorder recorder_{macro_};
    qsizetype shownLines_ = 0;
    QTimer* recordTimer_ = nullptr;

    bool loading_ = false; // the editor's content is being replaced, not edited
    std::atomic<bool> stopRequested_{false};
    QElapsedTimer sinceEvents_; // while a script runs: since events were last processed
};

} // namespace kalvio
