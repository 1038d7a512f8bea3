// TUIForm's actions: made from their rows, bound to what they do, given their keys by the
// key rule, shown in the menus and the bar, and refreshed from the list.
#include "ui/mainwindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "commands/commandsession.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/actionlist.h"
#include "framework/bzswitch.h"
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
#include "ui/panes/welcomeframe.h"
#include "ui/startupsequence.h"

namespace kalvio {

void TUIForm::CreateActions()
{
    al_ = new TBzActionList(this);
    ficman_ = new TBzActionList(this);
    settings_ = new TSettingActions(Settings(), this);
    switch_ = new TBzSwitch(this);
    // The switch dispatcher hears the lists in the key rule's order; the rule has already taken
    // every clashing switch from its losers.
    al_->SetSwitch(switch_);
    switch_->AddList(settings_);
    ficman_->SetSwitch(switch_);
    switch_->OnQuit = [this] { QTimer::singleShot(0, this, [this] { close(); }); };

    // In the key rule's order: the commands', the window's, the settings', the list's.
    TActionBuilder builder(registry_, session_->Catalogue());
    builder.Build(CommandActionRows(), *al_);
    builder.Build(WindowActionRows(), *al_);
    builder.Register(*settings_);
    builder.Build(ListActionRows(), *ficman_);
    clashes_ = registry_.ApplyKeyRule();
    for (const TRegisteredAction& entry : registry_.Entries()) {
        entry.action->setShortcutContext(Qt::WindowShortcut);
        addAction(entry.action);
    }

    BindCommandActions(registry_, *dialogs_, [this](tCustomCmd* command, const QStringList& params) { RunCommand(command, params); });
    BindWindowActions();
    BindSettings();
    listActions_ = new TListActions(registry_, session_->List(), *dialogs_, session_->Catalogue().HomePageUrl,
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
    registry_.Get<TNopeAction>(naQuit).InternalApply = [this] { close(); };
    const std::pair<const char*, const char*> sorts[] = {
        {naOrdreAlpha, "alpha"},     {naTriTaille, "taille"},     {naTrierModify, "modify"},
        {naTriDatecode, "datecode"}, {naTriTimecode, "timecode"}, {naTriDuree, "duree"},
    };
    for (const auto& [id, key] : sorts)
        registry_.Get<TNopeAction>(id).InternalApply = [this, sortKey = QString::fromLatin1(key)] {
            registry_.Get<TWidestringAction>(waSortIndexId).SetValue(sortKey);
        };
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
    dialogs_->ShowInformation(QStringLiteral("Durée des vidéos sélectionnées  = ") + MsDurationText(selected) +
                              QStringLiteral("\r\n\r\nDurée totale des vidéos listées = ") + MsDurationText(all));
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
    for (const TMenuSpec& spec : MainMenus()) BuildMenu(*menuBar()->addMenu(QString()), spec, registry_, commandItem);

    auto* popup = new QMenu(this);
    BuildMenu(*popup, ListPopupMenu(), registry_, commandItem);
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(welcome_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [popup, w](const QPoint& at) { popup->popup(w->mapToGlobal(at)); });
    }

    QToolBar* bar = addToolBar(QStringLiteral("MainBar"));
    bar->setObjectName(QStringLiteral("MainBar"));
    bar->setMovable(false);
    BuildBar(*bar, MainBarGroups(), registry_);
}

void TUIForm::RefreshActions()
{
    kalvio::RefreshActions(registry_, session_->List(), displayed_, session_->Engine());
    // A menu whose items are all hidden or separators is hidden.
    for (QAction* menuAction : menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        if (!menu) continue;
        bool any = false;
        for (QAction* item : menu->actions()) any = any || (!item->isSeparator() && item->isVisible());
        menuAction->setVisible(any);
    }
}

} // namespace kalvio
