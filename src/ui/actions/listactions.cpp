/*
 * Connects the list's actions to the file list, the dialogs and the settings. For an action that
 * takes a value, InternalPrepare asks the user for it and InternalApply acts on it, so the same
 * action also works with a value that comes from elsewhere. InternalBeforeSave fetches the current
 * value from the list when the preferences are saved. The kept files, the reopening switch and the
 * active file work together through reopen_ and pendingActive_, which carry the state from loading
 * to the end of the scan.
 */
#include "ui/actions/listactions.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>

#include "commands/shellservices.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionregistry.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {
const QString kPlaylists = QStringLiteral("Fichiers texte (*.txt);;Tous fichiers (*)");
} // namespace

// The registry must already hold the actions bound here, since Get throws on an unknown id or a
// wrong type. The handlers refer to this object and to the list, so both must live as long as the
// actions can be applied.
TListActions::TListActions(const TActionRegistry& registry, TCustomFichierListBox2& list, TDialogService& dialogs,
                           QString homePage, std::function<void()> reopening, QObject* parent)
    : QObject(parent),
      registry_(registry),
      list_(list),
      dialogs_(dialogs),
      titre_(QStringLiteral("Un programme de Brezac")),
      slogan_(QStringLiteral("Retrouvez Kalvio et les autres programmes de Brezac sur ") + homePage),
      reopening_(std::move(reopening))
{
    BindOpening();
    BindPlaylists();
    BindKeptList();
    // "Coller" follows the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePaste(); });
    // The signal tells only of later changes, so the clipboard's present content is checked once
    // here.
    UpdatePaste();
}

void TListActions::UpdatePaste()
{
    registry_.Get<TNopeAction>(ids::naPasteFiles)
        .setEnabled(!TCustomFichierListBox2::FileDropList(QGuiApplication::clipboard()->mimeData()).isEmpty());
}

void TListActions::BindOpening()
{
    // A local name for list_. Capturing it by reference binds the handlers to the list itself, so
    // they stay valid after this method returns.
    TCustomFichierListBox2& list = list_;
    auto& openFiles = registry_.Get<TWStringsAction>(ids::saOpenFiles);
    openFiles.InternalApply = [&list](const QStringList& files) { list.OpenPaths(files); };
    // Fills the value from the dialog. False reports that nothing was chosen, and the other
    // prepare handlers below follow the same rule.
    openFiles.InternalPrepare = [this](QStringList& files) {
        files = dialogs_.ChooseFiles(Settings().DossierOuvrir());
        return !files.isEmpty();
    };
    auto& openFolder = registry_.Get<TWidestringAction>(ids::waOpenFolder);
    openFolder.InternalApply = [&list](const QString& folder) { list.OpenFolder(folder); };
    openFolder.InternalPrepare = [this](QString& folder) {
        folder = dialogs_.ChooseFolder(QStringLiteral("Sélectionnez un dossier"), Settings().DossierOuvrir());
        return !folder.isEmpty();
    };
    registry_.Get<TNopeAction>(ids::naOpenPreferredFolder).InternalApply = [&list] {
        // Read again at each use, so a folder changed in the options since the last time is the
        // one opened.
        list.PreferredFolder = Settings().DossierFavori();
        list.OpenPreferredFolder();
    };
    registry_.Get<TNopeAction>(ids::naPasteFiles).InternalApply = [&list] {
        list.PasteFiles(QGuiApplication::clipboard()->mimeData());
    };
    registry_.Get<TNopeAction>(ids::naVider).InternalApply = [&list] { list.Clear(); };
    // The file selected in its folder by the file manager; asking it over the bus may take
    // seconds, so not on the window's thread.
    registry_.Get<TNopeAction>(ids::naParentFolder).InternalApply = [&list] {
        // The path is copied before the task starts, so the worker thread never touches the list
        // or its entry. Without an active file nothing happens.
        if (const TFichierPtr active = list.ActiveEntry())
            QThreadPool::globalInstance()->start([path = active->FullPath()] { ShellServices().ShowInExplorer(path); });
    };
    registry_.Get<TNopeAction>(ids::naOpenAll).InternalApply = [&list] { list.OpenAllDrives(); };
    registry_.Get<TNopeAction>(ids::naClearSelected).InternalApply = [&list] { list.DeleteSelected(); };
    registry_.Get<TNopeAction>(ids::naAbort).InternalApply = [&list] { list.AbortOpen(); };

    // The preferred folder is the setting the options show.
    auto& preferredFolder = registry_.Get<TWidestringAction>(ids::waPreferredFolderName);
    // The order matters: the setting is written first, then the list takes the folder back from
    // the settings, so both agree on the same value.
    preferredFolder.InternalApply = [this, &list](const QString& folder) {
        registry_.Get<TWidestringAction>(ids::waDossierFavori).SetValue(folder);
        list.PreferredFolder = Settings().DossierFavori();
    };
    preferredFolder.InternalPrepare = [this](QString& folder) {
        folder = dialogs_.ChooseFolder(QStringLiteral("Choisir le dossier préféré"), Settings().DossierFavori());
        return !folder.isEmpty();
    };
}

void TListActions::BindPlaylists()
{
    TCustomFichierListBox2& list = list_;
    auto& openPlaylist = registry_.Get<TWidestringAction>(ids::waOpenPlayList);
    openPlaylist.InternalApply = [&list](const QString& file) { list.OpenPlaylist(file); };
    openPlaylist.InternalPrepare = [this](QString& file) {
        file = dialogs_.ChooseOpenFile(QStringLiteral("Sélectionnez la playlist à ouvrir"), kPlaylists,
                                       Settings().DossierPlayList());
        return !file.isEmpty();
    };
    registry_.Get<TNopeAction>(ids::naOpenPreferredPlayList).InternalApply = [&list] {
        // The default name is worked out only while none is known, and then stays in the list.
        // Saving below uses the same default, so both actions reach the same file.
        if (list.PreferredPlayList.isEmpty())
            list.PreferredPlayList = PreferredPlaylistIn(Settings().DossierPlayList());
        list.OpenPreferredPlaylist();
    };
    auto& savePlaylist = registry_.Get<TWidestringAction>(ids::waSavePlayList);
    savePlaylist.InternalApply = [this, &list](const QString& file) {
        // A failed save is told to the user here, since the handler itself returns nothing.
        if (!list.SavePlaylist(file, titre_, slogan_))
            dialogs_.ShowError(QStringLiteral("Impossible d'enregistrer la playlist %1").arg(file), QString());
    };
    savePlaylist.InternalPrepare = [this](QString& file) {
        file = dialogs_.ChooseSaveFile(QStringLiteral("Sauver la playlist sous..."), kPlaylists,
                                       Settings().DossierPlayList());
        return !file.isEmpty();
    };
    registry_.Get<TNopeAction>(ids::naSavePreferredPlayList).InternalApply = [this, &list] {
        if (list.PreferredPlayList.isEmpty())
            list.PreferredPlayList = PreferredPlaylistIn(Settings().DossierPlayList());
        // The name must be settled before this call, and the error message shows the one that was
        // used.
        if (!list.SavePreferredPlaylist(titre_, slogan_))
            dialogs_.ShowError(QStringLiteral("Impossible d'enregistrer la playlist %1").arg(list.PreferredPlayList),
                               QString());
    };
    // The preferred playlist's name is kept with the list's other values and given back at the
    // next start.
    auto& preferredPlaylist = registry_.Get<TWidestringAction>(ids::waPreferredPlayListName);
    // An empty name is ignored rather than clearing the current one, so an empty kept value leaves
    // the default above to apply.
    preferredPlaylist.InternalApply = [&list](const QString& file) {
        if (!file.isEmpty()) list.PreferredPlayList = file;
    };
    preferredPlaylist.InternalPrepare = [this](QString& file) {
        file = dialogs_.ChooseOpenFile(QStringLiteral("Choisir la playlist préférée"), kPlaylists,
                                       Settings().DossierPlayList());
        return !file.isEmpty();
    };
    // Taken from the list, not from the action, so a default name worked out by opening or saving
    // is kept too.
    preferredPlaylist.InternalBeforeSave = [&list](QString& file) { file = list.PreferredPlayList; };
    preferredPlaylist.SetApplyWhenLoad(true);
}

void TListActions::BindKeptList()
{
    TCustomFichierListBox2& list = list_;
    auto& fileNames = registry_.Get<TWStringsAction>(ids::saFileNames);
    // The paths are gathered at saving time, and an empty list is written when reopening is off,
    // so no old paths remain in the preferences.
    fileNames.InternalBeforeSave = [this, &list](QStringList& value) {
        value = reopen_ ? list.Paths() : QStringList();
    };
    fileNames.InternalApply = [this, &list](const QStringList& value) {
        // Nothing to reopen: neither the reopening callback nor the scan is started.
        if (value.isEmpty()) return;
        // Called before the files are opened, so its owner can get ready for the scan. The test is
        // needed because calling an empty std::function throws.
        if (reopening_) reopening_();
        list.OpenPaths(value);
    };
    auto& reopen = registry_.Get<TBooleanAction>(ids::baOpenlastFiles);
    reopen.SetDefaultValue(true);
    reopen.SetApplyWhenLoad(true);
    // This switch drives the reopening: turned on, it applies the paths fileNames holds, so they
    // must have been read by then. Turned off, it empties them instead. reopen_ is set first
    // because the other handlers read it.
    reopen.InternalApply = [this, &fileNames](const bool& on) {
        reopen_ = on;
        if (on)
            fileNames.Apply();
        else
            fileNames.StoreValue({});
    };
    reopen.InternalBeforeSave = [this](bool& value) { value = reopen_; };
    auto& active = registry_.Get<TWidestringAction>(ids::waActiveFile);
    active.SetApplyWhenLoad(true);
    active.InternalBeforeSave = [&list](QString& value) { value = list.ActivePath(); };
    // Made current once the reopening scan has listed it.
    active.InternalApply = [this](const QString& path) {
        // Only remembered here, since the list may not hold the file yet. A path that is no longer
        // a file, or one given while reopening is off, is dropped.
        if (reopen_ && QFileInfo(path).isFile()) pendingActive_ = path;
    };
    // Runs at the end of an opening and does nothing unless a path is waiting. The path is cleared
    // whether or not it was found, so a later opening does not pull the user back to that file. A
    // negative index means it is not in the list.
    connections_.push_back(list.OnOpenEnd.Connect([this](int) {
        if (pendingActive_.isEmpty()) return;
        if (const int index = list_.IndexOfPath(pendingActive_); index >= 0) list_.Activate(index);
        pendingActive_.clear();
    }));
}

} // namespace kalvio
