// The document file manager of a window that edits one document at a time: new, open, paste a
// file from the clipboard, save, save as, close, the document's folder, ten recent files, an
// initial folder and reopening the last document at start, all as persistent actions. It tracks
// whether a document is open, new or absent and whether it is modified, asks before losing
// changes and before overwriting a file, opens a file dropped on its control and drags the
// document out of it. The document's content is the owner's: it is read, written and cleared
// through the events. Everything shown to the user goes through TFichierManUi.
#pragma once

#include <QPoint>
#include <QPointer>

#include <array>
#include <functional>

#include "framework/actionlist.h"
#include "framework/fichiermanui.h"

namespace kalvio {

class TBooleanAction;
class TFileNameAction;
class TNopeAction;
class TWidestringAction;

// What to do when a file is about to be overwritten: overwrite, refuse, ask.
enum TConfirmType { ctAlways, ctNever, ctAskif };

// No document, a document not saved yet, a document read from (or saved to) its file.
enum class TFileState { None, New, Open };

class TFichierMan : public TBzActionComponent {
public:
    static constexpr int kRecentCount = 10;
    // How far the pointer moves with a button held before the document is dragged out.
    static constexpr int kDragDistance = 10;

    // `ui` answers every question and must outlive the manager.
    explicit TFichierMan(TFichierManUi& ui, QObject* parent = nullptr);
    ~TFichierMan() override;

    // ---- events --------------------------------------------------------------------------
    // A new document: the owner clears its content.
    std::function<void()> OnNewFile;
    // Read (write) the document from (to) the path; false when that could not be done. Without
    // OnSaveFile nothing can be saved.
    std::function<bool(const QString&path)> OnOpenFile, OnSaveFile;
    std::function<void(const QString& path)> OnCloseFile;
    // The file could not be opened: it is missing, or OnOpenFile failed. The result is unused.
    std::function<bool(const QString& path)> OnErrorOpenFile;
    // Whether a file of that extension may be opened (the extension in lower case, with its
    // dot: ".txt"; empty when the name has none).
    std::function<bool(const QString& extension, const QString& path)> OnTestExtension;

    // ---- settings ------------------------------------------------------------------------
    // What Save As does when the chosen file exists.
    TConfirmType DeleteExisting() const { return deleteExisting_; }
    void SetDeleteExisting(TConfirmType type) { deleteExisting_ = type; }
    // Kept for the owner; not consulted.
    TConfirmType SaveType() const { return saveType_; }
    void SetSaveType(TConfirmType type) { saveType_ = type; }
    // Only existing files are edited: New does nothing.
    bool ExistingOnly() const { return existingOnly_; }
    void SetExistingOnly(bool on) { existingOnly_ = on; }
    // The file dialogs' types as "description|patterns|description|patterns" (patterns
    // separated by ";"); "Tous fichiers (*.*)" always follows.
    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    // With its dot (".txt"): the extension of new documents and the one the save dialog adds.
    const QString& DefaultExtension() const { return defaultExtension_; }
    void SetDefaultExtension(const QString& extension) { defaultExtension_ = extension; }
    // The name of a new document ("script.txt"), put in the initial folder.
    const QString& NewFileName() const { return newFileName_; }
    void SetNewFileName(const QString& name) { newFileName_ = name; }
    // The control (a widget or a window) that accepts dropped files and starts drags. Its
    // events are watched and passed on; a widget must accept drops itself (setAcceptDrops).
    QObject* DragControl() const { return dragControl_; }
    void SetDragControl(QObject* control);
    // The longest path shown in a recent file's caption; the captions follow a change.
    int RecentLength() const { return recentLength_; }
    void SetRecentLength(int length);

    // ---- state ---------------------------------------------------------------------------
    const QString& CurrentPath() const { return currentPath_; }
    TFileState State() const { return state_; }
    // Set by the owner when the content changes; cleared by new, open, save and close.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    bool OpenLastFile() const { return openLastFile_; }
    const QString& InitialDir() const { return initialDir_; }
    // The ten recent files, the most recent first (an empty text for an unused place).
    QStringList RecentFiles() const;
    // The file dialogs' types: those of Filter, then all files; the first one is selected.
    QList<TFileFilter> DialogFilters() const;

    // ---- commands ------------------------------------------------------------------------
    // Closes the document, asking first when it is modified (saving on "&Oui"). False when the
    // user cancels or the save did not happen: the document is still there.
    bool CloseFile();
    // Closes the document, then starts a new one in the initial folder. False when
    // ExistingOnly or the close was cancelled.
    bool NewFile();
    // Closes the document, then opens the file. Nothing when the extension is refused; a file
    // that is missing or that OnOpenFile could not read is told to OnErrorOpenFile and leaves
    // no document behind. True when the file is open.
    bool OpenFile(const QString& path);
    // Saves an open document to its file. True when saved; a failed save is shown to the user
    // and the document stays modified.
    bool SaveFile();
    // Saves the document to `path` and makes that file the document. An existing file is
    // overwritten only as DeleteExisting says (the dialog has asked already when the path is
    // the one just chosen). True when saved.
    bool SaveFileAs(const QString& path);
    // Puts the current document first in the recent files.
    void PromoteRecent();
    // The files dropped on the control: the first one is opened unless it is the document.
    void DropFiles(const QStringList& paths);

    // ---- paths ---------------------------------------------------------------------------
    // The path to show in L characters or about: the name cut to L − 4 characters, the folder
    // cut to what is left and followed by ".../" when it is longer.
    static QString ShortenPath(const QString& path, int length);
    // The path when nothing has that name, else the first free "name_001.ext", "name_002.ext" …
    // (a final "_" and three digits of the name are replaced, not added to).
    static QString NextFreeName(const QString& path);
    // The extension with its dot; empty when the name has none (a dot that starts the name, as
    // in ".profile", starts no extension).
    static QString FileExtension(const QString& path);

protected:
    void CreateActions() override;
    void InitActions() override;
    void BindActions() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The current file name, told through its action so that a recorded macro sees it.
    void SetCurrentName(const QString& path);
    void ApplyCurrentName(const QString& value);
    void ApplyOpenLastFile(bool on);
    bool PrepareSaveAs(QString& path);
    // Whether the file may be written as DeleteExisting says (asking when it says so).
    bool ConfirmOverwrite(const QString& path);
    TFileDialogRequest OpenRequest() const;
    void ShowParentFolder();
    // A recent place's value, changed through its action without being recorded.
    void SetRecent(int index, const QString& path);
    void RemoveRecent(const QString& path);
    void UpdateRecentCaption(int index);

    TFichierManUi& ui_;

    TConfirmType deleteExisting_ = ctAskif;
    TConfirmType saveType_ = ctAskif;
    bool existingOnly_ = false;
    QString filter_, defaultExtension_, newFileName_;
    QPointer<QObject> dragControl_;
    int recentLength_ = 50;

    QString currentPath_;
    TFileState state_ = TFileState::None;
    bool modified_ = false;
    bool openLastFile_ = true;
    QString initialDir_;
    // Where the file dialogs start: the initial folder, then the folder of the last choice.
    QString dialogFolder_;
    // The last file read from the preferences, opened when the open-last-file setting applies.
    QString lastFile_;
    // The target the save dialog has just confirmed.
    QString confirmedTarget_;
    int settingName_ = 0;
    QPoint pressPos_;
    bool pressed_ = false;

    TNopeAction* newFile_ = nullptr;
    TWidestringAction* openFile_ = nullptr;
    TFileNameAction* currentName_ = nullptr;
    TBooleanAction* openLast_ = nullptr;
    TWidestringAction* initialDirAction_ = nullptr;
    TNopeAction* pasteFile_ = nullptr;
    TNopeAction* saveFile_ = nullptr;
    TWidestringAction* saveFileAs_ = nullptr;
    TNopeAction* closeFile_ = nullptr;
    TNopeAction* parentFolder_ = nullptr;
    std::array<TNopeAction*, kRecentCount> recent_{};
    std::array<TWidestringAction*, kRecentCount> recentName_{};
};

} // namespace kalvio
