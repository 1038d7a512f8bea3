// The file list as the command engine sees it.
#pragma once

#include "commands/enginelist.h"
#include "files/filelist.h"

namespace kalvio {

// Passes the engine's calls on to one list box and keeps no entries of its own. The box is held by
// reference, so it must outlive the adapter.
class TEngineListAdapter : public IEngineList {
public:
    explicit TEngineListAdapter(TCustomFichierListBox2& list) : list_(list) {}

    int Count() const override { return list_.Count(); }
    int SelectedCount() const override { return list_.SelectedCount(); }
    int ItemIndex() const override { return list_.ItemIndex(); }
    // Hands out a plain pointer that owns nothing: it is good only while some TFichierPtr still
    // holds the entry.
    TEntry* EntryAt(int index) const override { return list_.EntryAt(index).get(); }
    bool Selected(int index) const override { return list_.Selected(index); }
    void SetSelected(int index, bool selected) override { list_.SetSelected(index, selected); }
    void SetEnabled(bool enabled) override { list_.SetEnabled(enabled); }
    void SelectEntry(TEntry* entry) override { list_.SelectEntry(entry); }
    void UpdateActive() override { list_.UpdateActive(); }
    void ReportCounts() override { list_.ReportCounts(); }

    TEntry* AddPath(const QString& path, const TEntryFactory& make) override;
    void RemoveEntry(TEntry* entry) override { list_.RemoveEntry(entry); }
    TEntry* PutInPlace(TEntry* old, std::unique_ptr<TEntry> fresh) override;
    TEntry* ReplaceEntry(TEntry* old, std::unique_ptr<TEntry> fresh) override;
    TEntry* RenameEntry(TEntry* entry, const QString& newPath, const TEntryFactory& make) override;

private:
    // Looks up the list's own owning pointer by the entry's index, so that ReplaceEntry need not
    // wrap the plain pointer afresh. Null when the entry is not listed; ReplaceEntry then adds the
    // new one instead.
    TFichierPtr shared(TEntry* entry) const;

    TCustomFichierListBox2& list_;
};

} // namespace kalvio
