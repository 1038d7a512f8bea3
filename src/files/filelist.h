// The file list without its window: the entries shown, kept sorted by one sort order, their
// selection, the current item and the active entry, the counts and the hint; then the entry
// pool, the scanning jobs that fill the list and the playlists.
//
// Everything here lives on the main thread. Events are plain callbacks, called on the main
// thread, except OnOpenTestExtension, which the scanning thread calls (keep it a pure test).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "files/entrypool.h"
#include "files/listedfile.h"
#include "files/scanthread.h"
#include "text/listeners.h"

class QMimeData;

namespace kalvio {

class TAbstractFichierListBox {
public:
    TAbstractFichierListBox();
    virtual ~TAbstractFichierListBox();
    TAbstractFichierListBox(const TAbstractFichierListBox&) = delete;
    TAbstractFichierListBox& operator=(const TAbstractFichierListBox&) = delete;

    // ---- items ----
    int Count() const { return int(items_.size()); }
    TFichierPtr EntryAt(int index) const; // nullptr outside the list
    QString ItemText(int index) const;    // the entry's file name
    QString SortTextAt(int index) const;  // the text the item is sorted by
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelectedCount() const;
    QList<TFichierPtr> SelectedEntries() const; // in list order
    // The current item, −1 when none.
    int ItemIndex() const { return current_; }
    TFichierPtr ActiveEntry() const { return active_; }
    // "3 fichiers sélectionnés sur 12", "Un fichier sélectionné sur 12", "Aucun fichier sélectionné sur 12".
    const QString& Hint() const { return hint_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    int IndexOf(const TAbstractListFichier* entry) const; // −1 when not listed
    int IndexOfPath(const QString& path) const;           // exact path; −1 when not listed
    QString ActivePath() const;                           // of the current item, or empty
    void AppendPaths(QStringList& paths) const;           // every full path, in list order
    QStringList Paths() const;

    // ---- sort order ----
    const TSortIndex& SortIndex() const { return sortIndex_; }
    // Sorts again by that order; the selection and the active entry stay.
    void SetSortIndex(const TSortIndex& index);
    // Recomputes every sort text and puts every item in its place; the selection and the active
    // entry stay.
    void Resort();

    // ---- changes ----
    // Inserts the entry at its sorted place (an item of the same path goes first) and answers
    // that place; −1 when BeforeLister refused it. The first item of an empty list becomes
    // current.
    int AddEntry(const TFichierPtr& entry, bool select);
    // Removes oldEntry, adds newEntry selected, and makes it current when no entry is active
    // then. The two may be the same entry, given another path.
    void ReplaceEntry(const TFichierPtr& oldEntry, const TFichierPtr& newEntry);
    // Shows another entry on an item (an entry built again); it moves only when its sort text
    // now belongs elsewhere. The selection and the current item stay with it.
    void PutEntryAt(int index, const TFichierPtr& entry);
    // Removes the entry's item; when it was current, no entry is active any more.
    void RemoveEntry(const TAbstractListFichier* entry);
    // Removes the selected items (the files stay on disk); the item before the lowest removed
    // one becomes current.
    void DeleteSelected();
    void Clear();

    // ---- selection and current item ----
    // Selects every item, or only the current one; reports the counts.
    void SelectAllOrCurrent(bool all);
    void SelectEntry(const TAbstractListFichier* entry);
    // −1: no current item; else that item becomes current and selected. Then the counts and
    // the active entry.
    void Activate(int index);
    // The current item decides the active entry (OnActiveChange when it changes).
    void UpdateActive();
    // Recomputes the hint when a count changed and fires OnCountsChange.
    void ReportCounts();

    // ---- properties ----
    bool SelectionnerOuverts = false; // select files as the scanning jobs add them
    bool KeyDelete = true;            // the Delete key removes the selected items (the view's)

    // ---- events ----
    std::function<bool(const TFichierPtr& entry)> BeforeLister; // false: not listed
    TListeners<int /*selected*/, int /*count*/> OnCountsChange;
    TListeners<const TFichierPtr& /*entry*/> OnActiveChange; // nullptr: none

    // What a view needs to follow the list. Indexes are those after the change.
    TListeners<int /*index*/> OnItemInserted;
    TListeners<int /*index*/> OnItemRemoved;
    TListeners<int /*index*/> OnItemChanged; // another entry on that item
    TListeners<> OnItemsReset;               // reordered or emptied
    TListeners<> OnSelectionChange;          // selection flags or current item

protected:
    // Called for every entry put on an item.
    virtual void EntryListed(const TFichierPtr&) {}
    // Called when ReplaceEntry takes an entry off the list for another one.
    virtual void EntryReplaced(const TFichierPtr& /*oldEntry*/, const TFichierPtr& /*newEntry*/) {}

private:
    struct Item {
        TFichierPtr entry;
        QString sortText;
        int rank = 0;
        bool selected = false;
    };

    void FillSortText(Item& item) const;
    bool Before(const Item& a, const Item& b) const;
    int SortedPlace(const Item& item) const;
    int InsertItem(Item item);
    void RemoveItemAt(int index);
    void SelectionChanged();

    std::vector<Item> items_;
    TSortIndex sortIndex_;
    int current_ = -1;
    TFichierPtr active_;
    int lastCount_ = -1, lastSelected_ = -1;
    QString hint_;
    bool enabled_ = true;
};

// The list with its entry pool, its scanning jobs and its playlists.
class TCustomFichierListBox2 : public TAbstractFichierListBox {
public:
    TCustomFichierListBox2();
    ~TCustomFichierListBox2() override;

    // The pool lives as long as the list; clearing the list keeps it.
    TFichierList& Pool() { return pool_; }

    // The listed entry of that path, else the pool's, added unselected; nullptr when no file
    // is there.
    TFichierPtr AddPath(const QString& path);

    // ---- scanning jobs: each stops the running one first ----
    void OpenPaths(const QStringList& paths); // each path alone: a file path finds that file
    void OpenFolder(const QString& folder);   // the whole tree
    void OpenPreferredFolder();
    void OpenPlaylist(const QString& file);
    void OpenPreferredPlaylist(); // nothing when that file does not exist
    void OpenAllDrives();         // every mounted disk
    // The file list of clipboard data (text/uri-list), each path searched recursively.
    void PasteFiles(const QMimeData* data);
    void PasteFiles(const QStringList& paths);
    // Dropped files: a path whose extension is exactly ".txt" is read as a playlist, any other
    // is searched recursively. Nothing when AcceptFiles is off.
    void DropFiles(const QMimeData* data);
    void DropFiles(const QStringList& paths);
    // The local files of text/uri-list data (or, without it, of a desktop file manager's
    // x-special/gnome-copied-files); paths longer than 65530 characters are left out.
    static QStringList FileDropList(const QMimeData* data);

    // Stops the running job and waits for its end (the scanning thread's calls keep running
    // meanwhile). Called from one of the list's own events, it only asks the job to stop.
    void AbortOpen();
    // Waits until the running job ended, running its calls. Not from the list's own events.
    void WaitOpen();
    bool Busy() const { return thread_->Busy(); }
    TThreadOpen& ScanningThread() { return *thread_; }

    // ---- playlists ----
    // Writes the list to the file's name with the extension ".txt"; false when it could not be
    // written (the file is written whole or not at all).
    bool SavePlaylist(const QString& file, const QString& title, const QString& slogan);
    // Writes at PreferredPlayList exactly.
    bool SavePreferredPlaylist(const QString& title, const QString& slogan);

    // ---- properties ----
    QString PreferredPlayList; // defaults to "kalvio.list" in the playlist folder setting
    QString PreferredFolder;   // defaults to the favourite folder setting
    bool AcceptFiles = true;

    // ---- events of the scanning jobs ----
    TListeners<const QString& /*folder*/, const TFichierPtr& /*entry*/> OnOpenFileFound;
    TListeners<const QString& /*folder*/> OnOpenFolderFound;
    // A file whose path is not valid UTF-8, as decoded (U+FFFD in place of the bad bytes): it is
    // not listed, since that text may be the name of another file. Nothing when unset.
    TListeners<const QString& /*path*/> OnOpenNameRefused;
    // Scanning thread. Lower-case extension with its dot; false: the file is not taken.
    std::function<bool(const QString& extension)> OnOpenTestExtension;
    TListeners<> OnOpenStart;
    TListeners<int /*count*/> OnOpenEnd;

protected:
    void EntryListed(const TFichierPtr& entry) override { pool_.Store(entry); }
    void EntryReplaced(const TFichierPtr& oldEntry, const TFichierPtr& newEntry) override;

private:
    class Host;
    void StartJob(TOpenJob kind, const QStringList& paths);
    void FileFound(const QString& folder, const QString& path, const TFichierPtr& built);

    TFichierList pool_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<TThreadOpen> thread_;
};

// "kalvio.list" in that folder.
QString PreferredPlaylistIn(const QString& folder);

} // namespace kalvio
