// The main window's actions: the list commands, the window commands, the catalogue commands,
// their menus and bar, and the refresh of what is visible and enabled.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/actionlist.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"
#include "text/displayformats.h"
#include "ui/commandactions.h"
#include "ui/dialogs.h"
#include "ui/fichierlistview.h"
#include "ui/welcomeframe.h"

namespace kalvio {

namespace {

// What every action made here shares: names, texts, keys, its apply step; out of the
// preferences unless the caller keeps it there.
template <class A, class Apply>
A* Make(TBzActionList& list, const char* name, const char* caption, const char* hint, const char* category,
        const char* script, QList<QKeySequence> keys, Apply apply)
{
    auto* a = new A(&list);
    a->setObjectName(QString::fromLatin1(name));
    a->SetInternalId(a->objectName());
    a->SetCaption(QString::fromUtf8(caption));
    a->SetHint(hint ? QString::fromUtf8(hint) : a->Caption());
    a->SetCategory(QString::fromLatin1(category));
    a->SetScriptName(QString::fromLatin1(script));
    a->setShortcuts(keys);
    a->SetIncludePrefs(false);
    a->InternalApply = std::move(apply);
    list.AddAction(a);
    return a;
}

TNopeAction* Nope(TBzActionList& list, const char* name, const char* caption, const char* category, const char* script,
                  const char* switchName, QList<QKeySequence> keys, std::function<void()> apply, const char* hint = nullptr)
{
    auto* a = Make<TNopeAction>(list, name, caption, hint, category, script, std::move(keys), std::move(apply));
    a->SetSwitch(QString::fromLatin1(switchName));
    return a;
}

QKeySequence K(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

// A list command that takes a value: from its dialog (the prepare step the caller sets) when
// the user runs it, from its argument in scripts.
template <class A, class Apply>
A* Valued(TBzActionList& list, const char* name, const char* caption, const char* script, const QKeySequence& key,
          const char* hint, Apply apply)
{
    return Make<A>(list, name, caption, hint, "internal", script, {key}, std::move(apply));
}

} // namespace

void TUIForm::CreateWindowActions()
{
    TCustomFichierListBox2& list = session_->List();
    TBzActionList& al = *al_;
    // Window commands first: a key another action also declares goes to the first one listed.
    Nope(al, "naInterrompre", "Interrompre", "permanent", "break", "brk", {K("Shift+Esc")}, [this] { Interrupt(); });
    Nope(al, "naInterrompreTous", "Interrompre tout", "permanent", "BreakAll", "bk", {K("Esc")}, [this] { InterruptAll(); });
    Nope(al, "naSelectionnerTout", "Selectionner tout", "liste", "SelectAll", "a", {K("Ctrl+A")},
         [&list] { list.SelectAllOrCurrent(list.SelectedCount() < list.Count()); }, "Sélectionner toutes les vidéos de la liste");
    Nope(al, "naOterSelection", "Enlever la sélection", "liste", "remove", "del", {K("Del")}, [&list] { list.DeleteSelected(); });
    Nope(al, "naDureeTotale", "Durée totale des vidéos", "liste", "durtot", "dt", {K("Ctrl+J")}, [this, &list] {
        int64_t selected = 0, all = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const auto* e = dynamic_cast<const TaviFichier*>(list.EntryAt(i).get());
            if (!e) continue;
            all += e->Duration();
            if (list.Selected(i)) selected += e->Duration();
        }
        dialogs_->ShowInformation(this, QStringLiteral("Durée des vidéos sélectionnées  = ") + MsDurationText(selected) +
                                            QStringLiteral("\r\n\r\nDurée totale des vidéos listées = ") +
                                            MsDurationText(all));
    });
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> sorts[] = {
        {"naOrdreAlpha", "Ordre alphabétique", "sortalpha", "sa", "Alt+A", "alpha"},
        {"naTriTaille", "Trier selon la taille", "sortbysize", "ss", "Alt+S", "taille"},
        {"naTrierModify", "Trier selon la date du fichier", "sortbyfiledate", "sf", "Alt+F", "modify"},
        {"naTriDatecode", "Trier selon le datecode", "sortbydate", "sd", "Alt+D", "datecode"},
        {"naTriTimecode", "Tri selon le timecode", "sorttimecode", "st", "Alt+T", "timecode"},
        {"naTriDuree", "Tri selon la durée", "sortduration", "su", "Alt+U", "duree"},
    };
    for (const auto& [name, caption, script, sw, key, sortKey] : sorts) {
        const QString k = QString::fromLatin1(sortKey);
        Nope(al, name, caption, "Tri", script, sw, {K(key)}, [this, k] {
            if (auto* a = dynamic_cast<TWidestringAction*>(Action(QStringLiteral("waSortIndexId")))) a->SetValue(k);
        });
    }
    // The sort order setting re-sorts the list.
    if (auto* sort = dynamic_cast<TWidestringAction*>(Action(QStringLiteral("waSortIndexId"))))
        sort->OnAfterApply = [this, &list](const QString& key) {
            list.SetSortIndex(SortIndexByName(key));
            UpdateSelection();
        };

    CreateCommandActions(
        al, session_->Catalogue(), [this](tCustomCmd* command, const QStringList& params) { RunCommand(command, params); },
        [this](const QString& caption, TActionValue kind) { return dialogs_->AskValue(this, caption, kind); });

    // Quitting, as the application pages give it.
    Nope(al, "naQuit", "Quitter", "permanent", "Quit", "", {}, [this] { close(); });

    // The list's own commands, after the window's: a key both declare goes to the window's.
    // Those that ask for a file or a folder take it from a dialog when the user runs them, and
    // from their argument in scripts.
    TBzActionList& fm = *ficman_;
    const QString playlists = QStringLiteral("Fichiers texte (*.txt);;Tous fichiers (*)");
    const QString titre = QStringLiteral("Un programme de Brezac");
    const QString slogan = QStringLiteral("Retrouvez Kalvio et les autres programmes de Brezac sur ") + session_->Catalogue().HomePageUrl;

    auto* openFiles = Valued<TWStringsAction>(fm, "saOpenFiles", "Ouvrir...", "OpenFiles", K("Ctrl+O"), "Ouvrir des fichiers",
                                              [&list](const QStringList& files) { list.OpenPaths(files); });
    openFiles->InternalPrepare = [this](QStringList& files) {
        files = dialogs_->ChooseFiles(this, Settings().DossierOuvrir());
        return !files.isEmpty();
    };
    auto* openFolder = Valued<TWidestringAction>(fm, "waOpenFolder", "Dossier", "OpenFolder", K("Ctrl+F"), "Ouvrir un dossier",
                                                 [&list](const QString& folder) { list.OpenFolder(folder); });
    openFolder->InternalPrepare = [this](QString& folder) {
        folder = dialogs_->ChooseFolder(this, QStringLiteral("Sélectionnez un dossier"), Settings().DossierOuvrir());
        return !folder.isEmpty();
    };
    Nope(fm, "naOpenPreferredFolder", "Dossier Préféré", "internal", "OpenPreferredFolder", "", {K("F7")},
         [&list] {
             list.PreferredFolder = Settings().DossierFavori();
             list.OpenPreferredFolder();
         },
         "Ouvrir le dossier préféré");
    Nope(fm, "naPasteFiles", "Coller", "internal", "PasteFiles", "", {K("Ctrl+V")},
         [&list] { list.PasteFiles(QGuiApplication::clipboard()->mimeData()); }, "Coller des fichiers");
    Nope(fm, "naVider", "Vider", "internal", "Clear", "", {K("Shift+Ctrl+X")}, [&list] { list.Clear(); }, "Vider la Liste");
    Nope(fm, "naParentFolder", "Dossier parent", "internal", "ParentFolder", "", {K("F9")}, [this] {
        if (displayed_) QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(displayed_->FullPath()).absolutePath()));
    }, "Ouvrir le dossier parent du fichier sélectionné");

    auto* openPlaylist = Valued<TWidestringAction>(fm, "waOpenPlayList", "Playlist", "OpenPlayList", K("Ctrl+U"),
                                                   "Ouvrir une playlist", [&list](const QString& file) { list.OpenPlaylist(file); });
    openPlaylist->InternalPrepare = [this, playlists](QString& file) {
        file = dialogs_->ChooseOpenFile(this, QStringLiteral("Sélectionnez la playlist à ouvrir"), playlists, Settings().DossierPlayList());
        return !file.isEmpty();
    };
    Nope(fm, "naOpenPreferredPlayList", "Playlist préférée", "internal", "OpenPreferredPlayList", "", {K("F8")}, [&list] {
        if (list.PreferredPlayList.isEmpty()) list.PreferredPlayList = PreferredPlaylistIn(Settings().DossierPlayList());
        list.OpenPreferredPlaylist();
    }, "Ouvrir la playlist préférée");
    Nope(fm, "naOpenAll", "Tout", "internal", "OpenAll", "", {K("Ctrl+Shift+F7")}, [&list] { list.OpenAllDrives(); },
         "Ouvrir tous les fichiers");
    Nope(fm, "naClearSelected", "Oter", "internal", "ClearSelected", "", {K("Ctrl+X")}, [&list] { list.DeleteSelected(); },
         "Oter les fichiers sélectionnés, sans les détruire");
    Nope(fm, "naAbort", "Interrompre", "internal", "Abort", "", {K("Esc")}, [&list] { list.AbortOpen(); },
         "Interrompre les opérations en cours");
    auto* savePlaylist = Valued<TWidestringAction>(
        fm, "waSavePlayList", "Enregistrer sous...", "SavePlayList", K("Shift+Ctrl+S"),
        "Enregistrer la liste des fichiers dans un fichier texte", [this, &list, titre, slogan](const QString& file) {
            if (!list.SavePlaylist(file, titre, slogan))
                dialogs_->ShowError(this, QStringLiteral("Impossible d'enregistrer la playlist %1").arg(file), QString());
        });
    savePlaylist->InternalPrepare = [this, playlists](QString& file) {
        file = dialogs_->ChooseSaveFile(this, QStringLiteral("Sauver la playlist sous..."), playlists, Settings().DossierPlayList());
        return !file.isEmpty();
    };
    Nope(fm, "naSavePreferredPlayList", "Enregistrer", "internal", "SavePreferredPlayList", "", {K("Ctrl+S")}, [this, &list, titre, slogan] {
        if (list.PreferredPlayList.isEmpty()) list.PreferredPlayList = PreferredPlaylistIn(Settings().DossierPlayList());
        if (!list.SavePreferredPlaylist(titre, slogan))
            dialogs_->ShowError(this, QStringLiteral("Impossible d'enregistrer la playlist %1").arg(list.PreferredPlayList), QString());
    }, "Enregistrer la playlist");

    // The preferred folder is the setting the options show; the preferred playlist's name is
    // kept with the list's other values and given back at the next start.
    auto* preferredFolder = Valued<TWidestringAction>(
        fm, "waPreferredFolderName", "Dossier Préféré", "PreferredFolderName", K("Ctrl+Shift+F"),
        "Changer le nom du dossier préféré", [this, &list](const QString& folder) {
            if (auto* setting = dynamic_cast<TWidestringAction*>(Action(QStringLiteral("waDossierFavori")))) setting->SetValue(folder);
            list.PreferredFolder = Settings().DossierFavori();
        });
    preferredFolder->InternalPrepare = [this](QString& folder) {
        folder = dialogs_->ChooseFolder(this, QStringLiteral("Choisir le dossier préféré"), Settings().DossierFavori());
        return !folder.isEmpty();
    };
    auto* preferredPlaylist = Valued<TWidestringAction>(
        fm, "waPreferredPlayListName", "Playlist préférée", "PreferredPlayListName", K("Shift+Ctrl+L"),
        "Changer le nom de la playlist préférée", [&list](const QString& file) {
            if (!file.isEmpty()) list.PreferredPlayList = file;
        });
    preferredPlaylist->InternalPrepare = [this, playlists](QString& file) {
        file = dialogs_->ChooseOpenFile(this, QStringLiteral("Choisir la playlist préférée"), playlists, Settings().DossierPlayList());
        return !file.isEmpty();
    };
    preferredPlaylist->InternalBeforeSave = [&list](QString& file) { file = list.PreferredPlayList; };
    preferredPlaylist->SetIncludePrefs(true);
    preferredPlaylist->SetApplyWhenLoad(true);

    // The list kept between sessions: its files, whether they are reopened, the active one.
    auto* fileNames = new TWStringsAction(&fm);
    fileNames->setObjectName(QStringLiteral("saFileNames"));
    fileNames->SetScriptName(QStringLiteral("FileNames"));
    fileNames->SetCategory(QStringLiteral("internal"));
    fileNames->InternalBeforeSave = [this, &list](QStringList& value) { value = reopen_ ? list.Paths() : QStringList(); };
    fileNames->InternalApply = [this, &list](const QStringList& value) {
        if (value.isEmpty()) return;
        reopening_ = true; // the command line waits for this scan's end
        list.OpenPaths(value);
    };
    fm.AddAction(fileNames);
    auto* reopen = new TBooleanAction(&fm);
    reopen->setObjectName(QStringLiteral("baOpenlastFiles"));
    reopen->SetScriptName(QStringLiteral("OpenlastFiles"));
    reopen->SetCaption(QStringLiteral("RéOuvrir"));
    reopen->SetHint(QStringLiteral("RéOuvrir les fichiers"));
    reopen->SetCategory(QStringLiteral("internal"));
    reopen->SetDefaultValue(true);
    reopen->SetApplyWhenLoad(true);
    reopen->InternalApply = [this, fileNames](const bool& on) {
        reopen_ = on;
        if (on) fileNames->Apply();
        else fileNames->StoreValue({});
    };
    reopen->InternalBeforeSave = [this](bool& value) { value = reopen_; };
    fm.AddAction(reopen);
    auto* active = new TWidestringAction(&fm);
    active->setObjectName(QStringLiteral("waActiveFile"));
    active->SetScriptName(QStringLiteral("ActiveFile"));
    active->SetCaption(QStringLiteral("Fichier actif"));
    active->SetHint(QStringLiteral("Changer le fichier actif"));
    active->SetCategory(QStringLiteral("internal"));
    active->SetApplyWhenLoad(true);
    active->InternalBeforeSave = [&list](QString& value) { value = list.ActivePath(); };
    // Made current once the reopening scan has listed it.
    active->InternalApply = [this](const QString& path) {
        if (reopen_ && QFileInfo(path).isFile()) pendingActive_ = path;
    };
    fm.AddAction(active);

    // "Coller" follows the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePaste(); });
    UpdatePaste();

    // One owner per key, in list order: the window's actions, the settings', then the list's.
    // A losing action keeps its declared keys (the help window shows them) but Qt does not hear
    // them for it.
    QSet<QKeySequence> taken;
    QList<QAction*> all = al.Actions();
    all << settings_->Actions() << fm.Actions();
    for (QAction* a : all) {
        QList<QKeySequence> kept;
        a->setProperty("declaredShortcuts", QVariant::fromValue(a->shortcuts()));
        for (const QKeySequence& key : a->shortcuts()) {
            if (key.isEmpty() || taken.contains(key)) continue;
            taken.insert(key);
            kept << key;
        }
        a->setShortcuts(kept);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
}

void TUIForm::CreateMenus()
{
    auto add = [this](QMenu* menu, const char* name) {
        if (TCustomAbstractAction* a = Action(QString::fromLatin1(name))) menu->addAction(a);
    };
    QMenu* files = menuBar()->addMenu(QStringLiteral("Fichiers"));
    for (const char* n : {"saOpenFiles", "naPasteFiles", "waOpenFolder", "naOpenPreferredFolder", "naOpenAll"}) add(files, n);
    files->addSeparator();
    for (const char* n : {"waOpenPlayList", "naOpenPreferredPlayList", "waSavePlayList"}) add(files, n);
    files->addSeparator();
    QMenu* sort = files->addMenu(QStringLiteral("Trier la liste"));
    for (const char* n : {"naOrdreAlpha", "naTriTaille", "naTrierModify", "naTriDatecode", "naTriTimecode", "naTriDuree"}) add(sort, n);
    for (const char* n : {"naVider", "naOterSelection", "ccSupprimerFichier", "naDureeTotale", "naParentFolder"}) add(files, n);
    files->addSeparator();
    add(files, "naQuit");
    QMenu* view = menuBar()->addMenu(QStringLiteral("Affichage"));
    add(view, "caListeGauche");
    QMap<QString, QMenu*> menus;
    for (const char* title : {"Vidéo", "Renommer", "Convertir", "Incruster", "Scènes"})
        menus.insert(QString::fromUtf8(title), menuBar()->addMenu(QString::fromUtf8(title)));
    add(menus[QStringLiteral("Vidéo")], "caMute");
    add(menus[QStringLiteral("Vidéo")], "caDeinterlace");
    menus[QStringLiteral("Vidéo")]->addSeparator();
    add(menus[QStringLiteral("Incruster")], "caAfficherIncrustation");
    for (const TCommandActionRow& row : CommandActionTable())
        if (QMenu* menu = menus.value(QString::fromUtf8(row.menu))) add(menu, row.actionName);

    // The pop-up menu of the list and of the welcome text.
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupListe"));
    for (const char* n : {"saOpenFiles", "naPasteFiles", "waOpenFolder", "naOpenPreferredFolder", "waOpenPlayList"}) add(popup, n);
    popup->addSeparator();
    for (const char* n : {"naVider", "waSavePlayList", "naSelectionnerTout"}) add(popup, n);
    popup->addMenu(QStringLiteral("Trier"))->addActions(sort->actions());
    popup->addSeparator();
    add(popup, "naQuit");
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(welcome_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [popup, w](const QPoint& at) { popup->popup(w->mapToGlobal(at)); });
    }

    QToolBar* bar = addToolBar(QStringLiteral("MainBar"));
    bar->setObjectName(QStringLiteral("MainBar"));
    bar->setMovable(false);
    const std::pair<const char*, const char*> buttons[] = {
        {"saOpenFiles", "document-open"}, {"waOpenFolder", "folder-open"}, {"naOpenPreferredFolder", "folder-videos"},
        {"naPasteFiles", "edit-paste"},   {"naVider", "edit-clear"},        {"naSelectionnerTout", "edit-select-all"},
        {"naQuit", "application-exit"},
    };
    for (const auto& [name, icon] : buttons) {
        TCustomAbstractAction* a = Action(QString::fromLatin1(name));
        if (!a) continue;
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        bar->addAction(a);
    }
}

void TUIForm::UpdatePaste()
{
    if (TCustomAbstractAction* paste = Action(QStringLiteral("naPasteFiles")))
        paste->setEnabled(!TCustomFichierListBox2::FileDropList(QGuiApplication::clipboard()->mimeData()).isEmpty());
}

void TUIForm::RefreshActions()
{
    TCustomFichierListBox2& list = session_->List();
    const bool listed = list.Count() > 0;
    TdmAction& catalogue = session_->Catalogue();
    // The settings are the window's actions too: those of a category the empty list hides go.
    QList<QAction*> refreshed = al_->Actions();
    refreshed << settings_->Actions();
    for (QAction* qa : refreshed) {
        auto* a = dynamic_cast<TCustomAbstractAction*>(qa);
        if (!a) continue;
        const QString& category = a->Category();
        bool visible = a->isVisible();
        if (category == QLatin1String("permanent")) visible = true;
        else if (category != QLatin1String("open")) visible = listed;
        bool enabled = visible;
        if (tCustomCmd* command = listed ? CommandOfAction(*a, catalogue) : nullptr) {
            bool any = false;
            auto check = [&](const TFichierPtr& entry) {
                bool v = false, e = false;
                if (entry) command->CheckFile(entry.get(), v, e);
                return e;
            };
            switch (command->Nombre) {
            case fnNone: any = true; break;
            case fnSingle: any = check(displayed_); break;
            default:
                for (int i = 0; i < list.Count() && !any; ++i)
                    if (command->Nombre == fnAll || list.Selected(i)) any = check(list.EntryAt(i));
                break;
            }
            enabled = visible && any;
        }
        a->setVisible(visible);
        a->setEnabled(enabled);
    }
    // A menu whose items are all hidden is hidden.
    for (QAction* menuAction : menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        if (!menu) continue;
        bool any = false;
        for (QAction* item : menu->actions()) any = any || (!item->isSeparator() && item->isVisible());
        menuAction->setVisible(any);
    }
}

} // namespace kalvio
