// TUIForm's actions: made from their rows, bound to what they do, given their keys by the
// key rule, shown in the menus and the bar, and refreshed from the list.
#include "ui/mainwindow.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>

#include "commands/commandsession.h"
#include "commands/desktopentry.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "media/playback.h"
#include "scenes/scenefile.h"
#include "framework/actionlist.h"
#include "framework/bzswitch.h"
#include "framework/bzbar.h"
#include "framework/bzimgspeedbutton.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"
#include "text/displayformats.h"
#include "ui/actions/actionbuilder.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionrefresh.h"
#include "ui/actions/actionrows.h"
#include "ui/actions/commandactions.h"
#include "ui/actions/listactions.h"
#include "ui/actions/menus.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/panes/filelistview.h"
#include "ui/panes/videoview.h"
#include "ui/panes/welcomeframe.h"
#include "ui/sceneeditor.h"
#include "ui/startupsequence.h"
#include "ui/windows/titleeditor.h"
#include "ui/windows/fullscreenplate.h"

namespace kalvio {

void TUIForm::CreateActions()
{
    al_ = new TBzActionList(this);
    ficman_ = new TBzActionList(this);
    am_ = new TBzActionList(this);
    settings_ = new TSettingActions(Settings(), this);
    switch_ = new TBzSwitch(this);
    // The switch dispatcher hears the lists in the key rule's order; the rule has already taken
    // every clashing switch from its losers.
    al_->SetSwitch(switch_);
    switch_->AddList(settings_);
    ficman_->SetSwitch(switch_);
    am_->SetSwitch(switch_);
    switch_->OnQuit = [this] { QTimer::singleShot(0, this, [this] { QuitWhenDrained(); }); };

    // In the key rule's order: the commands', the window's, the settings', the list's, the pages'.
    TActionBuilder builder(registry_, session_->Catalogue());
    builder.Build(CommandActionRows(), *al_);
    builder.Build(WindowActionRows(), *al_);
    builder.Register(*settings_);
    builder.Build(ListActionRows(), *ficman_);
    builder.Build(PageActionRows(), *am_);
    clashes_ = registry_.ApplyKeyRule();
    for (const TRegisteredAction& entry : registry_.Entries()) {
        entry.action->setShortcutContext(Qt::WindowShortcut);
        addAction(entry.action);
    }

    BindCommandActions(registry_,
                       [this](tCustomCmd* command, const QStringList& params) { RunCommand(command, params); });
    BindWindowActions();
    BindSettings();
    BindDialogs();
    listActions_ = new TListActions(
        registry_, session_->List(), *dialogs_, session_->Catalogue().HomePageUrl,
        [this] { startup_->ReopeningStarted(); }, this);
}

void TUIForm::BindWindowActions()
{
    using namespace ids;
    TCustomFichierListBox2& list = session_->List();
    registry_.Get<TNopeAction>(naInterrompre).InternalApply = [this] { Interrupt(); };
    registry_.Get<TNopeAction>(naInterrompreTous).InternalApply = [this] { InterruptAll(); };
    registry_.Get<TNopeAction>(naSelectionnerTout).InternalApply = [&list] {
        list.SelectAllOrCurrent(list.SelectedCount() < list.Count());
    };
    registry_.Get<TNopeAction>(naOterSelection).InternalApply = [&list] { list.DeleteSelected(); };
    registry_.Get<TNopeAction>(naDureeTotale).InternalApply = [this] { ShowTotalDuration(); };
    const std::pair<const char*, const char*> sorts[] = {
        {naOrdreAlpha, "alpha"},     {naTriTaille, "taille"},     {naTrierModify, "modify"},
        {naTriDatecode, "datecode"}, {naTriTimecode, "timecode"}, {naTriDuree, "duree"},
    };
    for (const auto& [id, key] : sorts)
        registry_.Get<TNopeAction>(id).InternalApply = [this, sortKey = QString::fromLatin1(key)] {
            registry_.Get<TWidestringAction>(waSortIndexId).SetValue(sortKey);
        };
    BindPlaybackActions();
    BindSceneActions();
}

// The scene editor's actions; Ctrl shortcuts on while it is open, so that Space and Delete reach
// its controls.
void TUIForm::BindSceneActions()
{
    using namespace ids;
    auto& edit = registry_.Get<TCheckAction>(caEditerScenes);
    edit.InternalPrepare = [this] {
        if (Settings().Vue() != int(TViewMode::Normal))
            registry_.Get<TIntegerAction>(iaVue).SetValue(int(TViewMode::Normal));
        return displayed_ != nullptr;
    };
    edit.InternalTrueApply = [this] { SetSceneEditor(true); };
    edit.InternalFalseApply = [this] { SetSceneEditor(false); };
    auto& titles = registry_.Get<TCheckAction>(caEditerTitres);
    titles.InternalTrueApply = [this] { scenes_->ShowTitleEditor(true); };
    titles.InternalFalseApply = [this] { scenes_->ShowTitleEditor(false); };
    titleEditor_->OnClosed = [&titles] { titles.StoreChecked(false); };
    // While the editor is open on a video, the scene exports of that video take its scenes: a
    // copy made on the main thread for the command's thread.
    session_->Catalogue().SceneEditorList = [this](const QString& videoPath) -> TSceneList* {
        TSceneList* scenes = nullptr;
        session_->Engine().RunOnMain([this, &videoPath, &scenes] {
            if (!scenes_ || !scenes_->IsOpen() || !displayed_ || displayed_->FullPath() != videoPath) return;
            exportScenes_.Clear();
            exportScenes_.VideoPath = scenes_->Scenes().VideoPath;
            for (const TSceneEntry& entry : scenes_->Scenes().Entries)
                exportScenes_.Entries.push_back({entry.Label, std::make_unique<TSceneClass>(*entry.Scene)});
            scenes = &exportScenes_;
        });
        return scenes;
    };
    registry_.Get<TNopeAction>(saEnregistrerScn).InternalApply = [this] { scenes_->Save(); };
    registry_.Get<TNopeAction>(saInsererScene).InternalApply = [this] { scenes_->Insert(); };
    registry_.Get<TNopeAction>(saSupprimerScene).InternalApply = [this] { scenes_->Delete(); };
    // The video alone, or the reduced view; not on an empty list nor while scenes are edited.
    const auto viewsAllowed = [this] { return session_->List().Count() > 0 && !scenes_->IsOpen(); };
    auto& videoOnly = registry_.Get<TCheckAction>(caVideoSeule);
    auto& reduced = registry_.Get<TCheckAction>(caVueReduite);
    videoOnly.InternalPrepare = viewsAllowed;
    reduced.InternalPrepare = viewsAllowed;
    auto& vue = registry_.Get<TIntegerAction>(iaVue);
    videoOnly.InternalTrueApply = [&vue] { vue.SetValue(int(TViewMode::VideoOnly)); };
    videoOnly.InternalFalseApply = [&vue, &reduced] {
        vue.SetValue(int(reduced.Checked() ? TViewMode::Reduced : TViewMode::Normal));
    };
    reduced.InternalTrueApply = [&vue] { vue.SetValue(int(TViewMode::Reduced)); };
    reduced.InternalFalseApply = [&vue] { vue.SetValue(int(TViewMode::Normal)); };
    // The picture shown, as the overlay draws it, onto the clipboard.
    registry_.Get<TNopeAction>(naCopierImageDansPP).InternalApply = [this] {
        if (displayed_ && !video_->Picture().isNull()) QGuiApplication::clipboard()->setImage(video_->Picture());
    };
    auto& ctrl = registry_.Get<TCheckAction>(caCTRLShortcuts);
    ctrl.InternalTrueApply = [this] { SetCtrlShortcuts(true); };
    ctrl.InternalFalseApply = [this] { SetCtrlShortcuts(false); };
}

void TUIForm::SetSceneEditor(bool open)
{
    if (open == scenes_->IsOpen()) return;
    if (open) {
        scenes_->Load(displayed_);
        scenes_->Open();
    } else {
        registry_.Get<TCheckAction>(ids::caEditerTitres).SetChecked(false);
        scenes_->Close();
    }
    registry_.Get<TCheckAction>(ids::caCTRLShortcuts).SetChecked(open);
    // The scene buttons take the list's place in the bar.
    barShown_[kSceneGroup] = open;
    barShown_[kListGroup] = !open;
    LayOut();
    RefreshActions();
}

// Space, the keypad's plus and minus and Delete, with Ctrl or without.
void TUIForm::SetCtrlShortcuts(bool on)
{
    const Qt::KeyboardModifiers ctrl = on ? Qt::ControlModifier : Qt::NoModifier;
    const std::pair<const char*, QKeyCombination> keys[] = {
        {ids::caPlayPause, QKeyCombination(ctrl, Qt::Key_Space)},
        {ids::naIncVolume, QKeyCombination(ctrl | Qt::KeypadModifier, Qt::Key_Plus)},
        {ids::naDecVolume, QKeyCombination(ctrl | Qt::KeypadModifier, Qt::Key_Minus)},
        {ids::naOterSelection, QKeyCombination(ctrl, Qt::Key_Delete)},
    };
    for (const auto& [id, key] : keys)
        Action(QString::fromLatin1(id))->setShortcuts(WithTypedForms({QKeySequence(key)}));
}

// Playing, the volume and the steps of the video view.
void TUIForm::BindPlaybackActions()
{
    using namespace ids;
    Tviewdm& playback = session_->PlaybackModule();
    // The check mark follows the playback: checked while the video plays ("Pause" is offered).
    auto& play = registry_.Get<TCheckAction>(caPlayPause);
    play.InternalTrueApply = [&playback] { playback.Play(); };
    play.InternalFalseApply = [&playback] { playback.Pause(); };
    connections_.push_back(video_->OnPlayState.Connect([&play](bool playing) { play.StoreChecked(playing); }));
    auto& volume = registry_.Get<TIntegerAction>(iaVolume);
    registry_.Get<TNopeAction>(naIncVolume).InternalApply = [&volume] { volume.SetValue(volume.Value() + 1000); };
    registry_.Get<TNopeAction>(naDecVolume).InternalApply = [&volume] { volume.SetValue(volume.Value() - 1000); };
    TVueFrame& view = *video_;
    const std::pair<const char*, std::function<void()>> steps[] = {
        {naAvanceFrame, [&view] { view.StepFrames(1); }},
        {naReculeFrame, [&view] { view.StepFrames(-1); }},
        {naAvanceSeconde, [&view] { view.StepSeconds(1); }},
        {naReculeSeconde, [&view] { view.StepSeconds(-1); }},
        {naAvanceMinute, [&view] { view.StepMinutes(1); }},
        {naReculeMinute, [&view] { view.StepMinutes(-1); }},
        {naAvanceFin, [&view] { view.ToEnd(); }},
        {naReculeDebut, [&view] { view.ToStart(); }},
        {naAvanceScene, [this] { StepScene(true); }},
        {naReculeScene, [this] { StepScene(false); }},
    };
    for (const auto& [id, step] : steps) registry_.Get<TNopeAction>(id).InternalApply = step;
    auto& full = registry_.Get<TCheckAction>(caFullscreen);
    full.InternalTrueApply = [this] { SetFullScreen(true); };
    full.InternalFalseApply = [this] { SetFullScreen(false); };
    full.SetIncludePrefs(false);
}

bool TUIForm::InFullScreen() const { return plate_ && plate_->isVisible(); }

// The video alone on the screen, on a backdrop that hears the window's keys; only with a file.
void TUIForm::SetFullScreen(bool on)
{
    auto& full = registry_.Get<TCheckAction>(ids::caFullscreen);
    if (on && (!displayed_ || InFullScreen())) {
        full.StoreChecked(InFullScreen());
        return;
    }
    if (!on && !InFullScreen()) return;
    if (on) {
        if (!plate_) {
            plate_ = std::make_unique<TFullScreenPlate>();
            for (const TRegisteredAction& entry : registry_.Entries()) plate_->addAction(entry.action);
        }
        plate_->Enter(this, video_);
        video_->SetFullScreen(true);
    } else {
        video_->SetFullScreen(false);
        plate_->Leave(central_);
        LayOut();
        activateWindow();
    }
    RefreshActions();
}

// To the next (previous) scene start of the displayed file's scene file.
void TUIForm::StepScene(bool next)
{
    const auto* avi = dynamic_cast<const TaviFichier*>(displayed_.get());
    Tviewdm* playback = session_->Playback();
    if (!avi || !avi->HasSceneFile() || !playback || !playback->Loaded()) return;
    TSceneList scenes;
    if (!ReadSceneFile(ReplaceExtension(avi->FullPath(), QStringLiteral(".scn")), scenes)) return;
    std::vector<int64_t> starts;
    for (int i = 0; i < scenes.Count(); ++i) starts.push_back(scenes.Scene(i).StartFrame);
    const int64_t position = playback->Position();
    video_->ToPosition(next ? NextSceneStart(starts, position, avi->FrameCount())
                            : PreviousSceneStart(starts, position));
}

// What the settings do in the window, beyond storing their value.
void TUIForm::BindSettings()
{
    using namespace ids;
    TCustomFichierListBox2& list = session_->List();
    // The sort order setting re-sorts the list.
    registry_.Get<TWidestringAction>(waSortIndexId).OnAfterApply = [this, &list](const QString& key) {
        list.SetSortIndex(SortIndexByName(key));
        UpdateSelection();
    };
    // Opened files are selected as they are listed, or not.
    auto& selectOpened = registry_.Get<TCheckAction>(caSelectionnerOuverts);
    selectOpened.OnAfterTrueApply = [&list] { list.SelectionnerOuverts = true; };
    selectOpened.OnAfterFalseApply = [&list] { list.SelectionnerOuverts = false; };
    list.SelectionnerOuverts = Settings().SelectionnerOuverts();
    // The list's side, in the normal view only.
    auto& left = registry_.Get<TCheckAction>(caListeGauche);
    left.OnPrepare = [] { return Settings().Vue() == int(TViewMode::Normal); };
    left.OnAfterTrueApply = [this] { LayOut(); };
    left.OnAfterFalseApply = [this] { LayOut(); };
    registry_.Get<TIntegerAction>(iaVue).OnAfterApply = [this](const int&) { ChooseView(); };
    // The playing video hears the sound settings, its overlay and its deinterlacing.
    Tviewdm& playback = session_->PlaybackModule();
    registry_.Get<TIntegerAction>(iaVolume).OnAfterApply = [&playback](const int&) {
        playback.SetVolume(Settings().Volume());
    };
    auto& mute = registry_.Get<TCheckAction>(caMute);
    mute.OnAfterTrueApply = [&playback] { playback.SetMute(true); };
    mute.OnAfterFalseApply = [&playback] { playback.SetMute(false); };
    const auto redraw = [this] { RedrawOverlay(); };
    auto& inlay = registry_.Get<TCheckAction>(caAfficherIncrustation);
    inlay.OnAfterTrueApply = redraw;
    inlay.OnAfterFalseApply = redraw;
    // The deinterlacer is a part of the pipeline: it is built again on the same file.
    const auto rebuild = [this] {
        inPlayback_ = nullptr;
        ShowInView();
    };
    // The window's size: 0 small (its place kept), 1 as it is, 2 the whole screen; full screen
    // is left first.
    registry_.Get<TIntegerAction>(iaWindowSize).OnAfterApply = [this](const int& size) {
        registry_.Get<TCheckAction>(ids::caFullscreen).SetChecked(false);
        if (size == 0)
            resize(600, 540);
        else if (size == 2 && screen())
            setGeometry(screen()->geometry());
    };
    // "Ouvrir avec" and the name of the program F3 (F4) starts.
    const std::pair<const char*, const char*> programs[] = {{waFichierF3, ccOpenFichierF3},
                                                            {waFichierF4, ccOpenFichierF4}};
    for (const auto& [setting, command] : programs)
        registry_.Get<TWidestringAction>(setting).OnAfterApply = [this, command = command](const QString& program) {
            ShowProgramCaption(command, program);
        };
    auto& deinterlace = registry_.Get<TCheckAction>(caDeinterlace);
    deinterlace.OnAfterTrueApply = rebuild;
    deinterlace.OnAfterFalseApply = rebuild;
    // The desktop's "Ouvrir avec" entry of this program, written or removed off the window's
    // thread; a failure goes to the log with its cause.
    const auto sendTo = [](bool add) {
        QThreadPool::globalInstance()->start([add, program = QCoreApplication::applicationFilePath()] {
            const TDesktopEntryResult result = add ? AddSendToShortcut(program) : RemoveSendToShortcut(program);
            if (!result.ok) qWarning("%s", qPrintable(result.cause));
        });
    };
    auto& desktopEntry = registry_.Get<TCheckAction>(caSendTo);
    desktopEntry.OnAfterTrueApply = [sendTo] { sendTo(true); };
    desktopEntry.OnAfterFalseApply = [sendTo] { sendTo(false); };
}

void TUIForm::FindClipvue()
{
    if (QFileInfo(Settings().FichierClipvue()).isFile()) return;
    const QString installed = ClipvueProgram();
    if (!installed.isEmpty()) registry_.Get<TWidestringAction>(ids::waFichierClipvue).SetValue(installed);
}

void TUIForm::ShowProgramCaption(const char* commandId, const QString& program)
{
    auto& action = registry_.Get<TNopeAction>(commandId);
    if (program.isEmpty()) return;
    action.SetCaption(QStringLiteral("Ouvrir avec ") + QFileInfo(program).completeBaseName());
}

void TUIForm::ShowTotalDuration()
{
    const TCustomFichierListBox2& list = session_->List();
    int64_t selected = 0, all = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const auto* e = dynamic_cast<const TaviFichier*>(list.EntryAt(i).get());
        if (!e) continue;
        all += e->Duration();
        if (list.Selected(i)) selected += e->Duration();
    }
    dialogs_->ShowInformation(QStringLiteral("Durée des vidéos sélectionnées  = ") + MsDurationText(selected)
                              + QStringLiteral("\r\n\r\nDurée totale des vidéos listées = ") + MsDurationText(all));
}

void TUIForm::CreateMenus()
{
    // A catalogue command without an action of its own ("Dossier parent"), refreshed like one.
    const TCommandItemMaker commandItem = [this](const char* name) {
        tCustomCmd* command = session_->Catalogue().Command(QString::fromLatin1(name));
        if (!command) throw std::logic_error(std::string("a menu names an unknown command: ") + name);
        auto* item = new QAction(command->Caption, this);
        item->setObjectName(QString::fromLatin1(name));
        item->setToolTip(command->Hint);
        item->setStatusTip(command->Hint);
        connect(item, &QAction::triggered, this, [this, command] { RunCommand(command, {}); });
        if (!registry_.Find(item->objectName()))
            registry_.Add(item->objectName(), {item, nullptr, TActionCategory::Mono, {}, {}, command});
        return item;
    };
    for (const TMenuSpec& list : MainMenus()) BuildMenu(*menuBar()->addMenu(QString()), list, registry_, commandItem);

    auto* popup = new QMenu(this);
    BuildMenu(*popup, ListPopupMenu(), registry_, commandItem);
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(welcome_), central_}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [popup, w](const QPoint& at) { popup->popup(w->mapToGlobal(at)); });
    }

    auto* videoPopup = new QMenu(this);
    BuildMenu(*videoPopup, VideoPopupMenu(), registry_, commandItem);
    video_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(video_, &QWidget::customContextMenuRequested, this,
            [this, videoPopup](const QPoint& at) { videoPopup->popup(video_->mapToGlobal(at)); });

    // The bar: its buttons laid out by itself, in the window's tool bar area.
    QToolBar* area = addToolBar(QStringLiteral("Barre"));
    area->setObjectName(QStringLiteral("MainBarArea"));
    area->setMovable(false);
    area->setFloatable(false);
    auto* bar = new TBzBar(area);
    bar->setObjectName(QStringLiteral("MainBar"));
    bar->SetButtonTop(2);
    bar->setMinimumHeight(2 * 2 + bar->ButtonHeight());
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    area->addWidget(bar);
    barButtons_ = BuildBar(*bar, MainBarGroups(), registry_);
    barShown_ = {{kSceneGroup, false}, {kListGroup, true}, {kVideoGroup, true}};
    ShowBarGroups();
}

void TUIForm::ShowBarGroups()
{
    for (auto group = barShown_.cbegin(); group != barShown_.cend(); ++group)
        for (QWidget* w : barButtons_.value(group.key())) {
            if (auto* button = dynamic_cast<TBzImgSpeedButton*>(w))
                button->SetShown(group.value());
            else
                w->setHidden(!group.value());
        }
}

void TUIForm::RefreshActions()
{
    kalvio::RefreshActions(registry_, session_->List(), displayed_, session_->Engine());
    // The scene editor's own commands while it is open; it opens on a file with a picture.
    const bool editing = scenes_ && scenes_->IsOpen();
    for (const char* id : {ids::saInsererScene, ids::saSupprimerScene, ids::saEnregistrerScn, ids::caEditerTitres}) {
        QAction* a = Action(QString::fromLatin1(id));
        a->setVisible(editing);
        a->setEnabled(editing);
    }
    if (const auto* avi = dynamic_cast<const TaviFichier*>(displayed_.get());
        !avi || avi->PictureText() == QLatin1String("N/A"))
        Action(QString::fromLatin1(ids::caEditerScenes))->setEnabled(editing);
    // A menu whose items are all hidden or separators is hidden.
    for (QAction* menuAction : menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        if (!menu) continue;
        bool any = false;
        for (QAction* item : menu->actions()) any = any || (!item->isSeparator() && item->isVisible());
        menuAction->setVisible(any);
    }
    ShowBarGroups();
}

} // namespace kalvio
