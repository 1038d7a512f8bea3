// TUIForm: the composition, the list's and the engine's events, the views, the start and the close.
#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "files/entryprobe.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "files/filenames.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "framework/actionlist.h"
#include "framework/bzswitch.h"
#include "framework/checkaction.h"
#include "framework/settingactions.h"
#include "media/fileprobe.h"
#include "media/playback.h"
#include "ui/actions/actionids.h"
#include "ui/actions/listactions.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/panes/filelistview.h"
#include "ui/panes/infopanel.h"
#include "ui/panes/scenelistview.h"
#include "ui/panes/scenepanel.h"
#include "ui/dialogs/editincrustform.h"
#include "ui/windows/dialogfichiermanui.h"
#include "ui/windows/scriptform.h"
#include "ui/dialogs/valuedialogs.h"
#include "ui/panes/videoview.h"
#include "ui/sceneeditor.h"
#include "ui/windows/titleeditor.h"
#include "ui/actions/menus.h"
#include "ui/panes/welcomeframe.h"
#include "ui/startupsequence.h"
#include "ui/commandqueue.h"
#include "ui/statusline.h"
#include "ui/windows/fullscreenplate.h"

namespace kalvio {

namespace {
// Loads the displayed file into the video view, posted below the paint's priority.
const QEvent::Type kShowInViewEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

namespace {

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

TUIForm::TUIForm(TUIFormOptions options)
    : options_(std::move(options)), gp_(QStringLiteral("Kalvio"), PreferencesVersionText(), options_.places)
{
    setObjectName(QStringLiteral("UIForm"));
    setWindowTitle(PreferencesVersionText());
    setAcceptDrops(true);
    if (!options_.dialogs) ownDialogs_ = std::make_unique<TWidgetDialogService>(this);
    dialogs_ = options_.dialogs ? options_.dialogs : ownDialogs_.get();
    probe_ = std::make_unique<TdmList>();
    SetFileProbe(probe_.get());
    session_ = std::make_unique<TCommandSession>(dialogs_);

    CreatePanes();
    CreateActions();
    CreatePages();
    CreateMenus();
    ListenToList();
    ListenToEngine();
    status_ = std::make_unique<TStatusLine>(*statusBar(), session_->Engine(), session_->List());
    queue_ = std::make_unique<TCommandQueue>(
        *this, session_->Engine(), session_->List(), [this](tCustomCmd* command, const QStringList& params) {
            const bool started = session_->Start(command, params);
            if (!started) status_->Show(QStringLiteral("La commande ne peut pas être lancée"));
            return started;
        });
    connections_.push_back(queue_->OnCountChange.Connect([this](int count) { status_->ShowWaiting(count); }));
    connections_.push_back(queue_->OnDrained.Connect([this] {
        if (!quitWhenDrained_) return;
        quitWhenDrained_ = false;
        close();
    }));

    TStartupSequence::THooks hooks;
    hooks.loadPreferences = [this] {
        gp_.Start();
        FindClipvue();
    };
    hooks.commandLineReached = [this] {
        for (const QString& word : options_.unreadableParameters) refusedNames_ << QFileInfo(word).absoluteFilePath();
        ReportRefusedNames();
    };
    hooks.listFiles = [this](const QStringList& files) { session_->List().DropFiles(files); };
    hooks.runSwitches = [this] { switch_->Activate(options_.parameters); };
    hooks.later = [this](std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); };
    startup_ = std::make_unique<TStartupSequence>(options_.parameters, std::move(hooks));

    gp_.OnLoadPrefs = [this](TBrezacPreferences& p) { LoadPrefs(p); };
    gp_.OnSavePrefs = [this](TBrezacPreferences& p) { SavePrefs(p); };
    // A script window not made yet reads its settings before they move to another store.
    gp_.OnLeaveStore = [this](TBrezacPreferences&) {
        if (prefsLoaded_) ScriptWindow();
    };
    resize(962, 751);
    ApplyView(TViewMode::Welcome);
    RefreshActions();
}

TUIForm::~TUIForm()
{
    // The script window goes before what it asks through.
    if (script_) script_->Stop();
    delete script_;
    script_ = nullptr;
    // The children that read the list go before the session that holds it (Qt would delete
    // them after it); the members that listen to it are declared after it, so they go first.
    delete list_;
    list_ = nullptr;
    // The scene editor was given references to the panes and the video, so it goes before video_.
    scenes_.reset();
    delete video_;
    video_ = nullptr;
    delete listActions_;
    listActions_ = nullptr;
    session_->List().AbortOpen();
    session_.reset();
    // probe_ belongs to this window, so the registered pointer is withdrawn before the probe dies
    // with it.
    SetFileProbe(nullptr);
}

void TUIForm::CreatePanes()
{
    viewDelay_ = new QTimer(this);
    viewDelay_->setSingleShot(true);
    viewDelay_->setInterval(300);
    connect(viewDelay_, &QTimer::timeout, this, [this] { ShowInView(); });
    central_ = new QWidget(this);
    setCentralWidget(central_);
    panel_ = new TBaseFrame(central_);
    panel_->OnNameClicked = [this] {
        if (TCustomAbstractAction* a = Action(QString::fromLatin1(ids::naParentFolder))) a->trigger();
    };
    listFrame_ = new QWidget(central_);
    listFrame_->setObjectName(QStringLiteral("Lframe"));
    list_ = new TFichierListView(session_->List(), listFrame_);
    labSelect_ = new QLabel(listFrame_);
    labSelect_->setObjectName(QStringLiteral("labSelect"));
    video_ = new TVueFrame(central_);
    video_->SetPlayback(&session_->PlaybackModule());
    scenePanel_ = new TSceneBase(central_);
    scenePanel_->hide();
    sceneList_ = new TSFrame(central_);
    sceneList_->hide();
    titleEditor_ = new TEditerTitresForm(this);
    titleEditor_->hide();
    scenes_ = std::make_unique<TSceneEditor>(*scenePanel_, *sceneList_, *titleEditor_, *video_,
                                             session_->PlaybackModule(), *dialogs_);
    // In the scene editor a click on the video takes its picture for the scene.
    connections_.push_back(video_->Window().OnClicked.Connect([this](QPoint) { scenes_->TakePicture(); }));
    connections_.push_back(video_->OnUpdateInfo.Connect([this](const TUpdateInfo& info) { ShowPosition(info); }));
    welcome_ = new TVideFrame(central_);
}

TCustomAbstractAction* TUIForm::Action(const QString& id) const { return registry_.FindAction(id); }

bool TUIForm::CommandLineDone() const { return startup_->Done(); }

// ---- the list's and the engine's events ---------------------------------------------------------

void TUIForm::ListenToList()
{
    TCustomFichierListBox2& list = session_->List();
    list.OnOpenTestExtension = [](const QString& extension) { return IsVideoExtension(extension); };
    connections_.push_back(list.OnActiveChange.Connect([this](const TFichierPtr& entry) {
        displayed_ = entry;
        DisplayEntry();
    }));
    connections_.push_back(list.OnCountsChange.Connect([this](int, int) { UpdateSelection(); }));
    connections_.push_back(list.OnOpenNameRefused.Connect([this](const QString& path) { refusedNames_ << path; }));
    connections_.push_back(list.OnOpenStart.Connect([this] { opening_ = true; }));
    connections_.push_back(list.OnOpenEnd.Connect([this](int) {
        opening_ = false;
        if (viewDelay_->isActive()) {
            viewDelay_->stop();
            QCoreApplication::postEvent(this, new QEvent(kShowInViewEvent), Qt::LowEventPriority - 1);
        }
        UpdateSelection();
        ReportRefusedNames();
        startup_->ScanEnded();
    }));
}

void TUIForm::ListenToEngine()
{
    TCommandEngine& engine = session_->Engine();
    // Must exist by now: the handlers below keep this pointer and use it without a test.
    auto* gauge = panel_->findChild<QProgressBar*>(QStringLiteral("Gauge1"));
    connections_.push_back(engine.OnStartCommand.Connect([this] { busy_ = true; }));
    connections_.push_back(engine.OnEndCommand.Connect([this] {
        DisplayEntry();
        busy_ = false;
        UpdateSelection();
    }));
    connections_.push_back(
        engine.OnErrorCommand.Connect([this, gauge](const QString& text, TErrorType kind, const QString& cause) {
            const QString sentence = KindSentence(kind);
            dialogs_->ShowError(sentence.isEmpty() ? text : text + QLatin1Char('\n') + sentence, cause);
            gauge->hide();
        }));
    connections_.push_back(engine.OnStartProgress.Connect([gauge](int maximum) {
        // A maximum of 0 or less gives the range 0 to 0, which Qt draws as a busy bar without a
        // percentage.
        gauge->setRange(0, std::max(0, maximum));
        gauge->setValue(0);
        gauge->show();
    }));
    connections_.push_back(engine.OnSetProgress.Connect([gauge](int position) { gauge->setValue(position); }));
    connections_.push_back(engine.OnEndProgress.Connect([gauge] { gauge->hide(); }));
    connections_.push_back(session_->OnIgnoredFailure.Connect(
        [this](const QString& text, const QString& cause) { dialogs_->ShowError(text, cause); }));
}

void TUIForm::RunCommand(tCustomCmd* command, const QStringList& params) { queue_->Ask(command, params); }

void TUIForm::QuitWhenDrained()
{
    // A running or waiting command delays the close: the flag is read later by the OnDrained
    // listener. With nothing running or queued the close happens at once.
    if (session_->Engine().Running() || queue_->Count() > 0)
        quitWhenDrained_ = true;
    else
        close();
}

// Files a scan or the command line named that cannot be opened by their names: one box for
// all of them.
void TUIForm::ReportRefusedNames()
{
    if (refusedNames_.isEmpty()) return;
    // At most 20 names get a line: 23 refused names give 20 lines and then "… et 3 autres".
    constexpr qsizetype kShown = 20;
    QStringList lines;
    for (qsizetype i = 0; i < refusedNames_.size() && i < kShown; ++i) lines << UnreadableNameText(refusedNames_[i]);
    if (refusedNames_.size() > kShown) lines << QStringLiteral("… et %1 autres").arg(refusedNames_.size() - kShown);
    // Emptied before the box opens: if events run while it is open, names refused meanwhile are
    // kept for the next report and these are not shown again.
    refusedNames_.clear();
    dialogs_->ShowError(lines.join(QLatin1Char('\n')), QString());
}

// ---- what is shown -----------------------------------------------------------------------------

void TUIForm::DisplayEntry()
{
    TCustomFichierListBox2& list = session_->List();
    if (list.ItemIndex() >= 0) displayed_ = list.EntryAt(list.ItemIndex());
    if (displayed_)
        panel_->Show(displayed_);
    else
        panel_->Clear();
    video_->SetEntry(displayed_);
    if (incrust_) incrust_->SetEntry(displayed_);
    // Loaded once the window has painted what changed (the updates' events come first), so that
    // the list and the information of the file are seen before the video takes its time; a
    // running command may hold the pipeline.
    if (displayed_ != inPlayback_ && !busy_)
        QCoreApplication::postEvent(this, new QEvent(kShowInViewEvent), Qt::LowEventPriority - 1);
    RefreshActions();
}

void TUIForm::customEvent(QEvent* event)
{
    if (event->type() == kShowInViewEvent) {
        // While files are being listed the video waits for the end, or a moment at most: its
        // load holds this thread, and the files listed after it.
        if (!opening_)
            ShowInView();
        else if (!viewDelay_->isActive())
            viewDelay_->start();
    }
    QMainWindow::customEvent(event);
}

void TUIForm::ShowInView()
{
    if (busy_ || closing_ || !displayed_ || displayed_ == inPlayback_) return;
    inPlayback_ = displayed_;
    // What changed is seen before the video takes its time (the window system's next update
    // would come after it).
    if (isVisible()) repaint();
    session_->PlaybackModule().SetVolume(Settings().Volume());
    session_->ShowInPlayback(displayed_.get());
    // The scenes of the video shown; unsaved changes of the last one are asked about first.
    scenes_->AskToSave();
    scenes_->Load(displayed_);
    video_->Tick();
}

// The position shown: the panel's datecode and timecode, and for a type 1 DV file its audio and
// picture as the frame's packs say.
void TUIForm::ShowPosition(const TUpdateInfo& info)
{
    panel_->Value("labDatecode")->setText(info.datecode);
    panel_->Value("LabTimecode")->setText(info.timecode);
    // An empty audio1 leaves these labels as they were; the picture has its own test, as it can be
    // missing while the audio is known.
    if (!info.audio1.isEmpty()) {
        panel_->Value("LabAudio1")->setText(info.audio1);
        panel_->Value("LabAudio2")->setText(info.audio2);
        if (!info.picture.isEmpty()) panel_->Value("LabImage")->setText(info.picture);
    }
}

void TUIForm::UpdateSelection()
{
    TCustomFichierListBox2& list = session_->List();
    const int selected = list.SelectedCount();
    // One of 12 files selected gives "1 fichier sur 12 - …", two give "2 fichiers sur 12 - …". The
    // caption is inserted last, so a percent sign in it cannot be taken for a place marker.
    labSelect_->setText(QStringLiteral("%1 fichier%2 sur %3 - %4")
                            .arg(selected)
                            .arg(selected >= 2 ? QStringLiteral("s") : QString())
                            .arg(list.Count())
                            .arg(list.SortIndex().caption));
    list_->ShowHint();
    ChooseView();
    RefreshActions();
}

void TUIForm::ChooseView()
{
    // An empty list forces the welcome view whatever the setting says; otherwise a setting that is
    // neither video only nor reduced gives the normal view.
    TViewMode mode = TViewMode::Normal;
    if (session_->List().Count() == 0)
        mode = TViewMode::Welcome;
    else if (Settings().Vue() == int(TViewMode::VideoOnly) || Settings().Vue() == int(TViewMode::Reduced))
        mode = TViewMode(Settings().Vue());
    // Applied only on a change, because ApplyView also resets bar groups and may resize the
    // window, which would otherwise happen at each selection.
    if (mode != view_) ApplyView(mode);
}

void TUIForm::ApplyView(TViewMode mode)
{
    // Set before the resize and LayOut below, which rely on it to decide what to place.
    view_ = mode;
    welcome_->setVisible(mode == TViewMode::Welcome);
    panel_->setVisible(mode == TViewMode::Normal || mode == TViewMode::Reduced);
    listFrame_->setVisible(mode == TViewMode::Normal);
    video_->setVisible(mode != TViewMode::Welcome);
    if (mode == TViewMode::Welcome) welcome_->raise();
    // The video-only and reduced views leave barShown_ as it was; the normal view shows the list
    // and video groups, and the welcome view hides these and the scene group.
    if (mode == TViewMode::Normal || mode == TViewMode::Welcome) {
        barShown_[kListGroup] = barShown_[kVideoGroup] = mode == TViewMode::Normal;
        if (mode == TViewMode::Welcome) barShown_[kSceneGroup] = false;
        ShowBarGroups();
    }
    setMinimumSize(MinimumSize(mode));
    // The reduced view is the column alone.
    if (mode == TViewMode::Reduced) resize(kColumnWidth, std::max(height(), MinimumSize(mode).height()));
    LayOut();
}

void TUIForm::LayOut()
{
    // The places are computed for the current view; video only stops after the video and reduced
    // after the panel, so the scene editor can take the column in the normal view alone.
    const TFrameLayout l = LayOutFrames(view_, central_->size(), panel_->size(), Settings().ListeGauche());
    welcome_->setGeometry(l.welcome);
    video_->setGeometry(l.video);
    if (view_ == TViewMode::VideoOnly) return;
    panel_->move(l.panel.topLeft());
    if (view_ == TViewMode::Reduced) return;
    // The scene editor takes the column's place.
    const bool editing = scenes_ && scenes_->IsOpen() && view_ == TViewMode::Normal;
    scenePanel_->setVisible(editing);
    sceneList_->setVisible(editing);
    panel_->setVisible(!editing);
    listFrame_->setVisible(!editing);
    if (editing) {
        const int column = l.listFrame.x();
        // Centred in the column: a panel 20 pixels narrower than kColumnWidth starts 10 pixels in.
        scenePanel_->move(column + (kColumnWidth - scenePanel_->width()) / 2, 0);
        sceneList_->setGeometry(column, scenePanel_->height(), kColumnWidth,
                                std::max(0, central_->height() - scenePanel_->height()));
        return;
    }
    listFrame_->setGeometry(l.listFrame);
    list_->setGeometry(l.list);
    labSelect_->setGeometry(l.selectLabel);
}

// ---- window events -----------------------------------------------------------------------------

void TUIForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayOut();
}

void TUIForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TUIForm::dropEvent(QDropEvent* event)
{
    session_->List().DropFiles(event->mimeData());
    event->acceptProposedAction();
}

void TUIForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window can be shown many times, for instance after being hidden, but the start-up sequence
    // is started only if it has not begun.
    if (startup_->Step() != TStartupStep::NotStarted) return;
    startup_->Start();
    LayOut();
    list_->setFocus();
}

void TUIForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The clipboard may have changed while another program was in front, so Paste is updated on
    // return. The pointer is tested because the destructor sets it to null while events can still
    // arrive.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && listActions_) listActions_->UpdatePaste();
}

// ---- interruptions and close -------------------------------------------------------------------

// In full screen the interrupt keys (Esc, Shift+Esc) only leave full screen.
void TUIForm::Interrupt()
{
    if (InFullScreen()) return registry_.Get<TCheckAction>(ids::caFullscreen).SetChecked(false);
    if (script_ && script_->Running()) script_->Stop();
    session_->Engine().Abort();
    session_->List().AbortOpen();
}

void TUIForm::InterruptAll()
{
    if (InFullScreen()) return registry_.Get<TCheckAction>(ids::caFullscreen).SetChecked(false);
    session_->List().AbortOpen();
    // Emptied before the running command is aborted, so that its end finds no next command to
    // start.
    queue_->Clear();
    session_->Engine().AbortAll();
}

// Everything at work is stopped and waited for before the preferences are asked about. If the user
// then refuses, the window stays open, but the interrupted commands are not taken up again.
void TUIForm::closeEvent(QCloseEvent* event)
{
    // A second close while the first runs is ignored.
    if (closing_) return event->ignore();
    closing_ = true;
    // Must come before InterruptAll, which in full screen would only leave full screen and
    // interrupt nothing.
    if (InFullScreen()) SetFullScreen(false);
    // A script running in its window stops first.
    if (script_) script_->Stop();
    scenes_->AskToSave();
    InterruptAll();
    if (Tviewdm* playback = session_->Playback()) playback->Close();
    // Hand-overs of the command run until its interruption has ended.
    while (session_->Engine().Running()) session_->Engine().WaitForIdle(100);
    session_->List().WaitOpen();
    const bool may = gp_.QueryClose([this](const QString& caption) { return dialogs_->AskSaveMode(caption); });
    // Lowered on both outcomes, so that a refused close can be tried again and ShowInView works
    // again.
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
    am_->LoadAllFromPrefs(prefs);
    prefs.CloseKey();
    // The script window's recent scripts, under the same section: read now if it is made, else
    // when it is.
    if (script_) script_->LoadPrefs(prefs);
    prefsLoaded_ = true;
    LayOut();
}

void TUIForm::SavePrefs(TBrezacPreferences& prefs)
{
    prefs.OpenKey(kMainWindowSection);
    am_->SaveAllToPrefs(prefs);
    ficman_->SaveAllToPrefs(prefs);
    al_->SaveAllToPrefs(prefs);
    settings_->SaveAllToPrefs(prefs);
    prefs.CloseKey();
    // A script window never made leaves its settings in the store as they were.
    if (script_) script_->SavePrefs(prefs);
}

} // namespace kalvio
