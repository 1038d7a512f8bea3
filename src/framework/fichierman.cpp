/*
 * Keeps one document's path, state and modified flag in step while actions, scripts and
 * preferences act on it. CreateActions makes the actions, InitActions looks them up by id to fill
 * in their texts, so it must come later, and BindActions ties them to the commands. Opening or
 * starting a document first goes through CloseFile, which may ask and save, and whose refusal
 * stops the command. Name changes made by open, close and save as pass through SetCurrentName,
 * whose counter lets ApplyCurrentName tell them from a name coming from elsewhere. Save As has two
 * halves: PrepareSaveAs asks and confirms, SaveFileAs writes.
 */
#include "framework/fichierman.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "commands/shellservices.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"

namespace kalvio {

// The current file name's action: it knows while it is being read from the preferences, when
// the name it applies is the last document to reopen, not a document to open now.
class TFileNameAction : public TWidestringAction {
public:
    using TWidestringAction::TWidestringAction;

    bool Loading() const { return loading_; }

    bool LoadFromPrefs(TBrezacPreferences& prefs) override
    {
        // Raised only around the base call, so that an apply run within it can ask Loading(); at
        // other times a new name is a request to open that file.
        loading_ = true;
        const bool ok = TWidestringAction::LoadFromPrefs(prefs);
        loading_ = false;
        return ok;
    }

private:
    bool loading_ = false;
};

namespace {

const QString kSaveQuestion =
    QStringLiteral("Voulez-vous sauver le fichier ouvert ?\r\nSinon, toutes les modifications seront perdues");
const QString kOverwriteQuestion = QStringLiteral("Voulez-vous écraser le fichier existant:\r\n%1 ?");
const QString kSaveError = QStringLiteral("Impossible d'enregistrer le fichier :\r\n%1");

// A link to a file counts as a file; a folder, a missing name and a dangling link do not.
bool IsFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Something has that name, a dangling link included.
bool Occupied(const QString& path)
{
    // exists() follows a link and is false when its target is missing, so isSymLink() has to catch
    // that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A relative path is taken from the process's working directory; links are not resolved.
QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// The texts of the actions that are not recent files.
struct TActionText {
    const char* id;
    const char* caption;
    const char* hint;
    const char* scriptName;
    const char* shortcut;
    int image;
    bool includePrefs;
    bool applyWhenLoad;
};

// Each id must be that of an action made in CreateActions, because InitActions uses the action it
// finds without testing it.
const TActionText kActionTexts[] = {
    {"naNewFile", "Nouveau...", "Ouvrir un nouveau fichier", "NewFile", "Ctrl+N", 8, false, false},
    {"waOpenFile", "Ouvrir...", "Ouvrir un fichier", "OpenFile", "Ctrl+O", 10, true, false},
    {"waCurrentFileName", "Fichier Courant", "Fichier courant actuellement ouvert", "CurrentFileName", "", -1, true,
     true},
    {"baOpenLastFile", "Fichier précédent", "Ouvrir le fichier précédent au démarrage", "OpenLastFile", "", -1, true,
     true},
    {"waInitialDir", "Dossier initial", "Si vous changez ce dossier, alors les fichiers à ouvrir y seront recherchés",
     "InitialDir", "", -1, true, true},
    {"naPasteFile", "Coller", "Coller un fichier", "PasteFile", "Ctrl+V", 5, false, false},
    {"naSaveFile", "Enregistrer", "Enregistrer le fichier courant", "SaveFile", "Ctrl+S", 6, false, false},
    {"waSaveFileAs", "Enregistrer sous...", "Nommer et Enregistrer le fichier courant", "SaveFileAs", "Ctrl+Shift+S", 6,
     false, false},
    {"naCloseFile", "Fermer", "Fermer le fichier sélectionné", "CloseFile", "Ctrl+F", 11, false, false},
    {"naParentFolder", "Dossier parent", "Ouvrir le dossier parent du fichier sélectionné", "ParentFolder", "F9", 7,
     false, false},
};

} // namespace

// The object is already a TFichierMan when this body runs, so virtual calls made under Build reach
// the overrides below; from the base constructor they would not.
TFichierMan::TFichierMan(TFichierManUi& ui, QObject* parent) : TBzActionComponent(parent), ui_(ui) { Build(); }

TFichierMan::~TFichierMan()
{
    // The control is not owned and may be destroyed first; the QPointer is then null.
    if (dragControl_) dragControl_->removeEventFilter(this);
}

// The list order is the load order: the initial folder and the recent files are read before
// the last document is reopened, so that a new document goes to the saved folder and the
// reopened file is promoted in the saved list.
void TFichierMan::CreateActions()
{
    newFile_ = new TNopeAction(QStringLiteral("naNewFile"), this);
    openFile_ = new TWidestringAction(QStringLiteral("waOpenFile"), this);
    initialDirAction_ = new TWidestringAction(QStringLiteral("waInitialDir"), this);
    pasteFile_ = new TNopeAction(QStringLiteral("naPasteFile"), this);
    saveFile_ = new TNopeAction(QStringLiteral("naSaveFile"), this);
    saveFileAs_ = new TWidestringAction(QStringLiteral("waSaveFileAs"), this);
    closeFile_ = new TNopeAction(QStringLiteral("naCloseFile"), this);
    parentFolder_ = new TNopeAction(QStringLiteral("naParentFolder"), this);
    for (int i = 0; i < kRecentCount; ++i) recent_[i] = new TNopeAction(QStringLiteral("naRecent%1").arg(i + 1), this);
    for (int i = 0; i < kRecentCount; ++i)
        recentName_[i] = new TWidestringAction(QStringLiteral("waRecentFilename%1").arg(i + 1), this);
    // Must stay before openLast_: loading the name only fills lastFile_, which ApplyOpenLastFile
    // then consumes.
    currentName_ = new TFileNameAction(QStringLiteral("waCurrentFileName"), this);
    openLast_ = new TBooleanAction(QStringLiteral("baOpenLastFile"), this);
}

void TFichierMan::InitActions()
{
    for (const TActionText& t : kActionTexts) {
        TCustomAbstractAction* a = FindByInternalId(QString::fromLatin1(t.id));
        // Captions and hints hold accented letters and are read as UTF-8; ids and script names are
        // plain ASCII.
        a->SetCaption(QString::fromUtf8(t.caption));
        a->SetHint(QString::fromUtf8(t.hint));
        a->SetScriptName(QString::fromLatin1(t.scriptName));
        if (*t.shortcut) a->SetShortCut(QKeySequence(QString::fromLatin1(t.shortcut)));
        a->SetImageIndex(t.image);
        a->SetIncludePrefs(t.includePrefs);
        a->SetApplyWhenLoad(t.applyWhenLoad);
    }
    openLast_->SetDefaultValue(true);
    for (int i = 0; i < kRecentCount; ++i) {
        const QString number = QString::number(i + 1);
        recent_[i]->SetCaption(number);
        recent_[i]->SetHint(QStringLiteral("Ouvrir le fichier récemment utilisé"));
        recent_[i]->SetScriptName(QStringLiteral("Recent") + number);
        recent_[i]->setVisible(false); // no file yet
        recentName_[i]->SetCaption(QStringLiteral("Filename") + number);
        recentName_[i]->SetScriptName(QStringLiteral("RecentFilename") + number);
        // Applying a loaded name rebuilds the caption and the visibility of its menu entry.
        recentName_[i]->SetApplyWhenLoad(true);
    }
}

void TFichierMan::BindActions()
{
    newFile_->InternalApply = [this] { NewFile(); };

    openFile_->InternalPrepare = [this](QString& path) {
        const std::optional<QString> chosen = ui_.AskOpenFile(OpenRequest());
        if (!chosen || chosen->isEmpty()) return false;
        path = *chosen;
        // Set before the file is opened, so the next dialog starts here even if the opening is
        // then refused.
        dialogFolder_ = QFileInfo(path).absolutePath();
        return true;
    };
    openFile_->InternalApply = [this](const QString& path) { OpenFile(path); };

    currentName_->InternalApply = [this](const QString& value) { ApplyCurrentName(value); };
    // Only a document that is to be reopened at the next start is remembered.
    currentName_->InternalBeforeSave = [this](QString& value) {
        // The path of a New document is kept too. If no such file exists at the next start,
        // ApplyOpenLastFile begins a new document instead.
        value = openLastFile_ && state_ != TFileState::None ? currentPath_ : QString();
    };

    openLast_->InternalPrepare = [this](bool& on) {
        on = openLastFile_;
        if (!on) CloseFile();
        return true;
    };
    openLast_->InternalApply = [this](const bool& on) { ApplyOpenLastFile(on); };

    initialDirAction_->InternalPrepare = [this](QString& folder) {
        const std::optional<QString> chosen = ui_.AskFolder(QStringLiteral("Sélectionnez un dossier"), initialDir_);
        if (!chosen || chosen->isEmpty()) return false;
        folder = *chosen;
        return true;
    };
    initialDirAction_->InternalDefault = [](QString& folder) {
        // Only an empty folder is filled in, so a folder already chosen is kept.
        if (folder.isEmpty()) folder = DocumentsFolder();
    };
    initialDirAction_->InternalApply = [this](const QString& folder) {
        initialDir_ = folder;
        // The file dialogs restart from the new folder, whatever folder was last used in them.
        dialogFolder_ = folder;
    };

    pasteFile_->InternalApply = [this] {
        const QStringList files = ui_.ClipboardFiles();
        if (!files.isEmpty()) OpenFile(files.first());
    };
    saveFile_->InternalApply = [this] {
        // A New document has a path built by NewFile, which the user never chose, so saving it
        // must ask for a name.
        if (state_ == TFileState::New)
            saveFileAs_->ExecuteAction();
        else
            SaveFile();
    };
    saveFileAs_->InternalPrepare = [this](QString& path) { return PrepareSaveAs(path); };
    saveFileAs_->InternalApply = [this](const QString& path) { SaveFileAs(path); };
    closeFile_->InternalApply = [this] { CloseFile(); };
    parentFolder_->InternalApply = [this] { ShowParentFolder(); };

    for (int i = 0; i < kRecentCount; ++i) {
        recent_[i]->InternalApply = [this, i] {
            // Read at the click and kept as a copy, since opening the file shifts the recent
            // places through PromoteRecent.
            const QString path = recentName_[i]->Value();
            if (!path.isEmpty()) OpenFile(path);
        };
        recentName_[i]->InternalApply = [this, i](const QString&) { UpdateRecentCaption(i); };
    }
}

// ---- state ---------------------------------------------------------------------------------

void TFichierMan::SetCurrentName(const QString& path)
{
    // The apply callback must run inside SetValue, while the counter is raised; otherwise the name
    // would be treated as a request to open a file. A counter, unlike a flag, stays raised through
    // nested calls.
    ++settingName_;
    currentName_->SetValue(path);
    --settingName_;
}

void TFichierMan::ApplyCurrentName(const QString& value)
{
    if (settingName_ > 0) {
        currentPath_ = value;
        // An empty name means no document, an existing file an open one, and a name without a file
        // a new one. Callers that know better set state_ afterwards.
        state_ = value.isEmpty() ? TFileState::None : IsFile(value) ? TFileState::Open : TFileState::New;
        return;
    }
    if (currentName_->Loading()) {
        // Read from the preferences: the last document, reopened when the open-last-file
        // setting applies. A document being edited keeps its name.
        if (state_ == TFileState::None) lastFile_ = value;
    } else if (value != currentPath_) {
        // A script, a switch or a replayed macro names another document: it is opened (or the
        // document closed) the way the user would, never just renamed, so that a later save
        // cannot write this content over another file.
        if (value.isEmpty())
            CloseFile();
        else
            OpenFile(value);
    }
    // Puts the real name back in the action. After a refused opening, a cancelled close or a load
    // from the preferences, it would otherwise hold a name that is not the current document's.
    currentName_->StoreValue(currentPath_);
}

void TFichierMan::ApplyOpenLastFile(bool on)
{
    openLastFile_ = on;
    // Emptied even when nothing is reopened, so the loaded name serves once: turning the setting
    // on again later starts a new document.
    const QString last = std::exchange(lastFile_, QString());
    // A document being edited is never replaced by this setting.
    if (!on || state_ != TFileState::None) return;
    // An empty or vanished last file leads to a new document, unless ExistingOnly forbids it. A
    // file that exists but fails to open leaves no document.
    if (IsFile(last))
        OpenFile(last);
    else
        NewFile();
}

bool TFichierMan::CloseFile()
{
    if (state_ == TFileState::None) return true;
    if (modified_) {
        switch (ui_.Confirm(kSaveQuestion, {TAnswer::Yes, TAnswer::No, TAnswer::Cancel})) {
        case TAnswer::Yes:
            // Success is read from the fields afterwards. If Save As is cancelled, a new document
            // is still New and modified, so the close is abandoned.
            saveFile_->ExecuteAction();                                // Save As for a new document
            if (modified_ || state_ != TFileState::Open) return false; // not saved: keep it
            break;
        case TAnswer::No: break;
        default: return false;
        }
    }
    // Called while the path, state and modified flag still describe the document being closed.
    if (OnCloseFile) OnCloseFile(currentPath_);
    SetCurrentName(QString());
    state_ = TFileState::None;
    modified_ = false;
    return true;
}

bool TFichierMan::NewFile()
{
    // ExistingOnly is tested first, so a refused New neither asks anything nor closes the current
    // document.
    if (existingOnly_ || !CloseFile()) return false;
    QString folder = initialDir_.isEmpty() ? DocumentsFolder() : initialDir_;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    QString name = newFileName_;
    // The name's own extension gives way to the default one: "script.txt" with ".md" in "/docs"
    // becomes "/docs/script.md".
    name.chop(FileExtension(name).size());
    currentPath_ = folder + name + defaultExtension_;
    // StoreValue and not SetCurrentName: the path and state are set directly here, and the state
    // is New even if a file already has that name.
    currentName_->StoreValue(currentPath_);
    state_ = TFileState::New;
    if (OnNewFile) OnNewFile();
    // Cleared after the event, because the owner may mark the document modified while emptying it.
    modified_ = false;
    return true;
}

bool TFichierMan::OpenFile(const QString& path)
{
    if (path.isEmpty()) return false;
    const QString file = Absolute(path);
    // ".TXT" is tested as ".txt". A refusal is silent and, like a missing file below, leaves the
    // current document untouched because nothing has been closed yet.
    if (OnTestExtension && !OnTestExtension(FileExtension(file).toLower(), file)) return false;
    if (!IsFile(file)) {
        if (OnErrorOpenFile) OnErrorOpenFile(file);
        return false;
    }
    if (!CloseFile()) return false;
    // Set before OnOpenFile, so the owner already sees the new path and state while it reads the
    // file.
    SetCurrentName(file);
    state_ = TFileState::Open;
    if (OnOpenFile && !OnOpenFile(file)) {
        // What the owner holds is not the file's content: saving it would overwrite the file.
        if (OnErrorOpenFile) OnErrorOpenFile(file);
        // The previous document was closed above, so there is none to return to. Leaving before
        // PromoteRecent keeps the failed file from being moved up the recent list.
        SetCurrentName(QString());
        state_ = TFileState::None;
        modified_ = false;
        return false;
    }
    PromoteRecent();
    modified_ = false;
    return true;
}

bool TFichierMan::SaveFile()
{
    // A New document is refused here; it gets its file through SaveFileAs.
    if (state_ != TFileState::Open || !OnSaveFile) return false;
    if (!OnSaveFile(currentPath_)) {
        ui_.ShowError(kSaveError.arg(currentPath_));
        return false;
    }
    modified_ = false;
    return true;
}

TFileDialogRequest TFichierMan::OpenRequest() const
{
    TFileDialogRequest request;
    request.title = QStringLiteral("Sélectionnez le fichier à ouvrir");
    request.folder = dialogFolder_.isEmpty() ? initialDir_ : dialogFolder_;
    request.filters = DialogFilters();
    return request;
}

bool TFichierMan::PrepareSaveAs(QString& path)
{
    // Tested before the dialog, so the user is not asked for a name that could not be used.
    if (!OnSaveFile || state_ == TFileState::None) return false;
    TFileDialogRequest request;
    request.title = QStringLiteral("Sélectionner le fichier cible");
    // The suffix is passed without its dot: ".txt" becomes "txt".
    request.defaultSuffix =
        defaultExtension_.startsWith(QLatin1Char('.')) ? defaultExtension_.mid(1) : defaultExtension_;
    // If "/docs/a.txt" exists, "/docs/a_001.txt" is proposed when free; a new document whose path
    // is unused keeps it. The dialog thus starts in the document's folder, not in dialogFolder_.
    request.fileName = NextFreeName(currentPath_);
    request.folder = QFileInfo(request.fileName).absolutePath();
    request.filters = DialogFilters();
    const std::optional<QString> chosen = ui_.AskSaveFile(request);
    if (!chosen || chosen->isEmpty()) return false;
    QString target = *chosen;
    // The bare name of new documents stays free: "script.txt" becomes "script1.txt".
    if (target == newFileName_) target.insert(target.size() - FileExtension(target).size(), QLatin1Char('1'));
    // A bare name is placed in the proposed folder; an absolute path stays as it is.
    target = QDir(request.folder).absoluteFilePath(target);
    if (!ConfirmOverwrite(target)) return false;
    // Lets SaveFileAs skip a second question for this same path. The match is on exact text, so
    // another spelling is simply checked again.
    confirmedTarget_ = target;
    dialogFolder_ = QFileInfo(target).absolutePath();
    path = target;
    return true;
}

bool TFichierMan::ConfirmOverwrite(const QString& path)
{
    // Saving onto the document's own file also counts as overwriting, so ctNever refuses that too.
    if (!Occupied(path)) return true;
    switch (deleteExisting_) {
    case ctAlways: return true;
    case ctNever: return false;
    case ctAskif: return ui_.Confirm(kOverwriteQuestion.arg(path), {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes;
    }
    return false;
}

bool TFichierMan::SaveFileAs(const QString& path)
{
    // Taken before any return, so one confirmation serves one call and cannot cover a later save
    // by a script.
    const QString confirmed = std::exchange(confirmedTarget_, QString());
    if (state_ == TFileState::None || path.isEmpty() || !OnSaveFile) return false;
    const QString target = Absolute(path);
    // A script or a macro names the target without the dialog: the same check applies.
    if (target != confirmed && !ConfirmOverwrite(target)) return false;
    // Written before anything changes: on failure the document keeps its old name, state and
    // modified flag.
    if (!OnSaveFile(target)) {
        ui_.ShowError(kSaveError.arg(target));
        return false;
    }
    // A copy, because SetCurrentName replaces currentPath_.
    const QString old = currentPath_;
    SetCurrentName(target);
    state_ = TFileState::Open;
    // With a, b, c in the list and a saved as d, removing a leaves b, c and promoting d gives d,
    // b, c. An old path that is not listed changes nothing.
    RemoveRecent(old); // the new name takes the old one's place at the top
    PromoteRecent();
    modified_ = false;
    return true;
}

} // namespace kalvio
