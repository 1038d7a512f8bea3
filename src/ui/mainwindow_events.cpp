// The main window's events: the list's, the command engine's, the first show and activation,
// and the close.
#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "files/filelist.h"
#include "files/filenames.h"
#include "files/settings.h"
#include "framework/actionlist.h"
#include "framework/bzswitch.h"
#include "framework/settingactions.h"
#include "media/playback.h"
#include "ui/dialogs.h"
#include "ui/fichierlistview.h"
#include "ui/infopanel.h"

namespace kalvio {

namespace {
const QString kLightGreen = QStringLiteral("#c8f0c8");

// The sentence the error box adds for the kind of error.
QString KindSentence(TErrorType kind)
{
    switch (kind) {
    case etError: return QStringLiteral("Le fichier courant a été interrompu.");
    case etAllError: return QStringLiteral("La commande va être interrompue.");
    default: return QString();
    }
}
} // namespace

void TUIForm::WireList()
{
    TCustomFichierListBox2& list = session_->List();
    list.OnActiveChange = [this](const TFichierPtr& entry) {
        displayed_ = entry;
        DisplayEntry();
    };
    list.OnCountsChange = [this](int, int) { UpdateSelection(); };
    list.OnOpenTestExtension = [](const QString& extension) { return extension == QLatin1String(".avi"); };
    list.OnOpenFolderFound = [this](const QString& folder) {
        listMessage_ = QStringLiteral("En train d'analyser ") + folder;
        ShowStatus();
    };
    list.OnOpenNameRefused = [this](const QString& path) { refusedNames_ << path; };
    list.OnOpenEnd = [this](int) {
        listMessage_.clear();
        ShowStatus();
        UpdateSelection();
        ReportRefusedNames();
        if (!pendingActive_.isEmpty()) {
            TCustomFichierListBox2& l = session_->List();
            if (const int index = l.IndexOfPath(pendingActive_); index >= 0) l.Activate(index);
            pendingActive_.clear();
        }
        reopening_ = false;
        // The last session's files are listed: the command line now.
        if (waitingForReopen_) {
            waitingForReopen_ = false;
            QTimer::singleShot(0, this, [this] { HandleCommandLine(); });
        }
        // The command line's files are listed: its switches now, out of the list's event.
        if (switchesPending_) {
            switchesPending_ = false;
            QTimer::singleShot(0, this, [this] { RunCommandLineSwitches(); });
        }
    };
}

void TUIForm::WireEngine()
{
    TCommandEngine& engine = session_->Engine();
    engine.OnStartCommand = [this] { busy_ = true; };
    engine.OnMessageCommand = [this](const QString& text) {
        commandMessage_ = text;
        ShowStatus();
    };
    engine.OnEndCommand = [this] {
        commandMessage_.clear();
        ShowStatus();
        DisplayEntry();
        busy_ = false;
        UpdateSelection();
    };
    engine.OnErrorCommand = [this](const QString& text, TErrorType kind, const QString& cause) {
        const QString sentence = KindSentence(kind);
        dialogs_->ShowError(this, sentence.isEmpty() ? text : text + QLatin1Char('\n') + sentence, cause);
        if (auto* gauge = findChild<QProgressBar*>(QStringLiteral("Gauge1"))) gauge->hide();
    };
    auto gauge = [this] { return findChild<QProgressBar*>(QStringLiteral("Gauge1")); };
    engine.OnStartProgress = [gauge](int maximum) {
        gauge()->setRange(0, std::max(0, maximum));
        gauge()->setValue(0);
        gauge()->show();
    };
    engine.OnSetProgress = [gauge](int position) { gauge()->setValue(position); };
    engine.OnEndProgress = [gauge] { gauge()->hide(); };
    session_->OnIgnoredFailure = [this](const QString& text, const QString& cause) { dialogs_->ShowError(this, text, cause); };
}

void TUIForm::RunCommand(tCustomCmd* command, const QStringList& params)
{
    if (!session_->Start(command, params))
        SetStatus(QStringLiteral("La commande ne peut pas être lancée"), QString());
}

// ---- what is shown -----------------------------------------------------------------------------

void TUIForm::DisplayEntry()
{
    TCustomFichierListBox2& list = session_->List();
    if (list.ItemIndex() >= 0) displayed_ = list.EntryAt(list.ItemIndex());
    if (displayed_) panel_->Show(displayed_);
    else panel_->Clear();
    RefreshActions();
}

void TUIForm::UpdateSelection()
{
    TCustomFichierListBox2& list = session_->List();
    const int selected = list.SelectedCount();
    labSelect_->setText(QStringLiteral("%1 fichier%2 sur %3 - %4")
                            .arg(selected)
                            .arg(selected >= 2 ? QStringLiteral("s") : QString())
                            .arg(list.Count())
                            .arg(list.SortIndex().caption));
    list_->ShowHint();
    ChooseView();
    RefreshActions();
}

// ---- first show, activation --------------------------------------------------------------------

void TUIForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    gp_.Start();
    LayOut();
    list_->setFocus();
    // The first activation handles the command line; a window that is never activated (no
    // window manager) handles it once shown.
    QTimer::singleShot(0, this, [this] { HandleCommandLine(); });
}

void TUIForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    UpdatePaste();
    if (shownOnce_) HandleCommandLine();
}

// The files of the command line listed, then, once their scan has ended, the switches run (so
// that "kalvio clip.avi /cd" finds the clip listed). Once only.
void TUIForm::HandleCommandLine()
{
    if (commandLineStarted_) return;
    if (reopening_) {
        waitingForReopen_ = true;
        return;
    }
    commandLineStarted_ = true;
    for (const QString& word : options_.unreadableParameters) refusedNames_ << QFileInfo(word).absoluteFilePath();
    ReportRefusedNames();
    QStringList files;
    for (const QString& p : options_.parameters) {
        const QFileInfo info(p);
        // A folder is scanned too, as when it is dropped; "/name" switches are no paths.
        const bool video = info.isFile() && info.suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0;
        if (video || (info.isDir() && p.size() > 1 && p.indexOf(QLatin1Char('/'), 1) > 0)) files << info.absoluteFilePath();
    }
    if (files.isEmpty()) return RunCommandLineSwitches();
    switchesPending_ = true;
    session_->List().DropFiles(files);
}

// Files a scan or the command line named that cannot be opened by their names: one box for
// all of them.
void TUIForm::ReportRefusedNames()
{
    if (refusedNames_.isEmpty()) return;
    constexpr qsizetype kShown = 20;
    QStringList lines;
    for (qsizetype i = 0; i < refusedNames_.size() && i < kShown; ++i) lines << UnreadableNameText(refusedNames_[i]);
    if (refusedNames_.size() > kShown) lines << QStringLiteral("… et %1 autres").arg(refusedNames_.size() - kShown);
    refusedNames_.clear();
    dialogs_->ShowError(this, lines.join(QLatin1Char('\n')), QString());
}

void TUIForm::RunCommandLineSwitches()
{
    switch_->Activate(options_.parameters);
    commandLineDone_ = true;
}

// ---- interruptions and close -------------------------------------------------------------------

void TUIForm::Interrupt()
{
    session_->Engine().Abort();
    session_->List().AbortOpen();
}

void TUIForm::InterruptAll()
{
    session_->List().AbortOpen();
    session_->Engine().AbortAll();
}

void TUIForm::closeEvent(QCloseEvent* event)
{
    // A second close while the first runs is ignored.
    if (closing_) return event->ignore();
    closing_ = true;
    InterruptAll();
    if (Tviewdm* playback = session_->Playback()) playback->Close();
    // Hand-overs of the command run until its interruption has ended.
    while (session_->Engine().Running()) session_->Engine().WaitForIdle(100);
    session_->List().WaitOpen();
    const bool may = gp_.QueryClose([this](const QString& caption) { return dialogs_->AskSaveMode(this, caption); });
    closing_ = false;
    if (!may) return event->ignore();
    event->accept();
}

void TUIForm::LoadPrefs(TBrezacPreferences& prefs)
{
    prefs.OpenKey(kMainWindowSection);
    settings_->LoadAllFromPrefs(prefs);
    al_->LoadAllFromPrefs(prefs);
    ficman_->LoadAllFromPrefs(prefs);
    prefs.CloseKey();
    LayOut();
}

void TUIForm::SavePrefs(TBrezacPreferences& prefs)
{
    prefs.OpenKey(kMainWindowSection);
    ficman_->SaveAllToPrefs(prefs);
    al_->SaveAllToPrefs(prefs);
    settings_->SaveAllToPrefs(prefs);
    prefs.CloseKey();
}

} // namespace kalvio
