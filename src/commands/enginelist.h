// What the command engine needs of a file list: the items and their selection, the current
// item, the active-entry and counts reports, and the changes a command makes to the list.
// The main window's file list model answers it; tests use a small list of their own.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "files/listedfile.h"

namespace kalvio {

// The entry of a listed file, as handed to every command event.
using TEntry = TAbstractListFichier;

// Builds the entry of a path (the engine's entry class; by default a TAfficherFichier).
using TEntryFactory = std::function<std::unique_ptr<TEntry>(const QString& path)>;

// All calls come from the thread that owns the list (the main thread).
//
// Ownership: the list owns every entry it shows. An entry the engine hands over (a unique_ptr)
// belongs to the list from then on; an entry the list drops (RemoveEntry, the old entry of
// PutInPlace and ReplaceEntry) may be freed at once, and the engine never touches it again.
class IEngineList {
public:
    virtual ~IEngineList() = default;

    virtual int Count() const = 0;
    virtual int SelectedCount() const = 0;
    // The current item, -1 when there is none.
    virtual int ItemIndex() const = 0;
    // The entry of an item; nullptr for an index out of range.
    virtual TEntry* EntryAt(int index) const = 0;
    virtual bool Selected(int index) const = 0;
    virtual void SetSelected(int index, bool selected) = 0;
    // Disabled while a command works through the selection or the whole list.
    virtual void SetEnabled(bool enabled) = 0;

    // Selects the item of that entry.
    virtual void SelectEntry(TEntry* entry) = 0;
    // The current item's entry becomes the active one (with the list's active-change notice).
    virtual void UpdateActive() = 0;
    // Reports the counts (the hint with the numbers of selected and listed files).
    virtual void ReportCounts() = 0;

    // Lists the file at `path`, not selected: the entry the list's pool keeps for that path
    // when it has a pool (the main list), else the entry `make` builds. Returns the listed entry.
    virtual TEntry* AddPath(const QString& path, const TEntryFactory& make) = 0;
    // Removes the item of that entry; the entry is dropped.
    virtual void RemoveEntry(TEntry* entry) = 0;
    // Puts `fresh` on the item of `old`, at the same position, in place of it; `old` is dropped.
    // Returns the fresh entry.
    virtual TEntry* PutInPlace(TEntry* old, std::unique_ptr<TEntry> fresh) = 0;
    // Removes `old`, adds `fresh` in sorted place, selects it and makes it current when there is
    // no active entry; `old` is dropped. Returns the fresh entry.
    virtual TEntry* ReplaceEntry(TEntry* old, std::unique_ptr<TEntry> fresh) = 0;
    // The file of `entry` now lives at `newPath`: the entry gets that path (its names and keys
    // recomputed; the pool follows), is re-sorted, selected, and made current when there is no
    // active entry. Returns the entry now listed for the file: the same object, or one rebuilt
    // with `make` when the list cannot change an entry's path (then `entry` is dropped).
    virtual TEntry* RenameEntry(TEntry* entry, const QString& newPath, const TEntryFactory& make) = 0;
};

} // namespace kalvio
