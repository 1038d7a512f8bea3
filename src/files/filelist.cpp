/*
 * Keeps file entries ordered by a sort text and a rank stored on each item, with selection flags,
 * a current index and the active entry drawn from that index. Adding, replacing or removing an
 * entry first changes the items, then runs SelectionChanged, ReportCounts and UpdateActive in that
 * order. UpdateActive comes last so that its listeners see the outcome, not an item taken out and
 * put back. Places are found by binary search, which works only while the items follow the current
 * sort index, so a new index has to go through Resort.
 */
#include "files/filelist.h"

#include <algorithm>

#include "files/fileentry.h"
#include "text/frenchlocale.h"

namespace kalvio {

namespace {

// Under the datecode order, the key stems keep their meaning whatever the collator makes of
// them: dated files first, then "N/A", then files not read yet ("þ"), then unreadable ones
// ("ÿ", which a collator takes for a "y").
int DatecodeRank(const TAbstractListFichier& entry)
{
    // An entry that is no TaviFichier ranks with the dated files; its sort text alone places it
    // among them.
    const auto* avi = dynamic_cast<const TaviFichier*>(&entry);
    if (!avi) return 0;
    const QString& stem = avi->DatecodeStem();
    if (stem == QLatin1String("N/A")) return 1;
    if (stem == QStringLiteral("\u00FE")) return 2;
    if (stem == QStringLiteral("\u00FF")) return 3;
    return 0;
}

} // namespace

// ---- TAbstractFichierListBox -------------------------------------------------------------------

TAbstractFichierListBox::TAbstractFichierListBox() : sortIndex_(SortIndexes()[0]) { ReportCounts(); }

TAbstractFichierListBox::~TAbstractFichierListBox() = default;

TFichierPtr TAbstractFichierListBox::EntryAt(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].entry : nullptr;
}

QString TAbstractFichierListBox::ItemText(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].entry->FileName() : QString();
}

QString TAbstractFichierListBox::SortTextAt(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].sortText : QString();
}

bool TAbstractFichierListBox::Selected(int index) const
{
    return index >= 0 && index < Count() && items_[size_t(index)].selected;
}

// Fires only on a real change and reports no counts, so the hint waits for the next ReportCounts.
// A current item unselected here is selected again by the next UpdateActive.
void TAbstractFichierListBox::SetSelected(int index, bool selected)
{
    if (index < 0 || index >= Count() || items_[size_t(index)].selected == selected) return;
    items_[size_t(index)].selected = selected;
    SelectionChanged();
}

int TAbstractFichierListBox::SelectedCount() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

QList<TFichierPtr> TAbstractFichierListBox::SelectedEntries() const
{
    QList<TFichierPtr> entries;
    for (const Item& item : items_)
        if (item.selected) entries.append(item.entry);
    return entries;
}

int TAbstractFichierListBox::IndexOf(const TAbstractListFichier* entry) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].entry.get() == entry) return int(i);
    return -1;
}

int TAbstractFichierListBox::IndexOfPath(const QString& path) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].entry->FullPath() == path) return int(i);
    return -1;
}

QString TAbstractFichierListBox::ActivePath() const
{
    return current_ >= 0 && current_ < Count() ? items_[size_t(current_)].entry->FullPath() : QString();
}

void TAbstractFichierListBox::AppendPaths(QStringList& paths) const
{
    for (const Item& item : items_) paths.append(item.entry->FullPath());
}

QStringList TAbstractFichierListBox::Paths() const
{
    QStringList paths;
    AppendPaths(paths);
    return paths;
}

// ---- order ----

void TAbstractFichierListBox::FillSortText(Item& item) const
{
    // Both values go stale when the entry or the sort index changes: Resort refills them for all
    // items, PutEntryAt for the one it changes. Outside the datecode order the ranks are all 0 and
    // the texts decide.
    item.sortText = item.entry->SortText(sortIndex_);
    item.rank = sortIndex_.key == QLatin1String("datecode") ? DatecodeRank(*item.entry) : 0;
}

// The sort texts compare as a French reader sorts them, ignoring case; texts that compare
// equal (paths that differ only in case) fall back to the exact paths, so no two items tie.
bool TAbstractFichierListBox::Before(const Item& a, const Item& b) const
{
    if (a.rank != b.rank) return a.rank < b.rank;
    if (const int c = FrenchCompare(a.sortText, b.sortText)) return c < 0;
    return QString::compare(a.entry->FullPath(), b.entry->FullPath(), Qt::CaseSensitive) < 0;
}

// Needs items_ in Before order. The answer runs from 0 to Count(), the latter when the item
// belongs at the end.
int TAbstractFichierListBox::SortedPlace(const Item& item) const
{
    const auto it = std::lower_bound(items_.begin(), items_.end(), item,
                                     [this](const Item& a, const Item& b) { return Before(a, b); });
    return int(it - items_.begin());
}

int TAbstractFichierListBox::InsertItem(Item item)
{
    FillSortText(item);
    const int place = SortedPlace(item);
    EntryListed(item.entry);
    items_.insert(items_.begin() + place, std::move(item));
    // The current index follows its item: with current_ at 3, an insertion at 2 or 3 makes it 4,
    // one at 4 leaves it. A current_ of −1 stays −1.
    if (current_ >= place) ++current_;
    if (OnItemInserted) OnItemInserted(place);
    return place;
}

// The index must be in range. Removing the current item leaves none, but active_ keeps the old
// entry until the caller runs UpdateActive, which leaves time to insert a replacement.
void TAbstractFichierListBox::RemoveItemAt(int index)
{
    items_.erase(items_.begin() + index);
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    if (OnItemRemoved) OnItemRemoved(index);
}

void TAbstractFichierListBox::SelectionChanged()
{
    if (OnSelectionChange) OnSelectionChange();
}

void TAbstractFichierListBox::Resort()
{
    // Indexes mean nothing once the items move, so the current item is remembered by its entry and
    // looked up again after the sort.
    const TFichierPtr current = EntryAt(current_);
    for (Item& item : items_) FillSortText(item);
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) { return Before(a, b); });
    current_ = current ? IndexOf(current.get()) : -1;
    if (OnItemsReset) OnItemsReset();
    SelectionChanged();
    UpdateActive();
}

void TAbstractFichierListBox::SetSortIndex(const TSortIndex& index)
{
    sortIndex_ = index;
    Resort();
    ReportCounts();
}

// ---- changes ----

int TAbstractFichierListBox::AddEntry(const TFichierPtr& entry, bool select)
{
    if (!entry) return -1;
    if (BeforeLister && !BeforeLister(entry)) return -1;
    // Read before an item of the same path goes, so adding a sole item again does not count as
    // filling an empty list.
    const bool wasEmpty = items_.empty();
    bool wasCurrent = false;
    if (const int old = IndexOfPath(entry->FullPath()); old >= 0) {
        wasCurrent = old == current_;
        RemoveItemAt(old);
    }
    const int place = InsertItem(Item{entry, {}, 0, select});
    if (wasCurrent || wasEmpty) current_ = place;
    // InsertItem pushes an older current index past place, so equality means the new item was just
    // made current; it is then selected even when select is false.
    if (current_ == place) items_[size_t(place)].selected = true;
    SelectionChanged();
    ReportCounts();
    UpdateActive();
    return place;
}

void TAbstractFichierListBox::ReplaceEntry(const TFichierPtr& oldEntry, const TFichierPtr& newEntry)
{
    // Removing a current item sets current_ to −1, which lets the new one become current below.
    // The old entry stays off the list even when BeforeLister refuses the new one.
    if (const int old = IndexOf(oldEntry.get()); oldEntry && old >= 0) RemoveItemAt(old);
    if (oldEntry) EntryReplaced(oldEntry, newEntry);
    if (newEntry && (!BeforeLister || BeforeLister(newEntry))) {
        bool wasCurrent = false;
        if (const int same = IndexOfPath(newEntry->FullPath()); same >= 0) {
            wasCurrent = same == current_;
            RemoveItemAt(same);
        }
        const int place = InsertItem(Item{newEntry, {}, 0, true});
        if (wasCurrent || current_ < 0) current_ = place;
    }
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

void TAbstractFichierListBox::PutEntryAt(int index, const TFichierPtr& entry)
{
    if (!entry || index < 0 || index >= Count()) return;
    // Another item with this path would be a duplicate, so it goes first. With index 5 and same 2,
    // the target slides to 4.
    if (const int same = IndexOfPath(entry->FullPath()); same >= 0 && same != index) {
        RemoveItemAt(same);
        if (same < index) --index;
    }
    // Working on a copy keeps the selection flag and leaves the item as it was until its place is
    // known.
    Item item = items_[size_t(index)];
    item.entry = entry;
    FillSortText(item);
    const bool wasCurrent = current_ == index;
    // Checking the neighbours is enough because the rest is sorted. Among texts A, C, E, the
    // middle one can become D in place, while F has to move to the end.
    const bool inPlace = (index == 0 || Before(items_[size_t(index - 1)], item))
                         && (index + 1 == Count() || Before(item, items_[size_t(index + 1)]));
    if (inPlace) {
        EntryListed(entry);
        items_[size_t(index)] = std::move(item);
        if (OnItemChanged) OnItemChanged(index);
    } else {
        RemoveItemAt(index);
        const int place = InsertItem(std::move(item));
        if (wasCurrent) current_ = place;
    }
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

void TAbstractFichierListBox::RemoveEntry(const TAbstractListFichier* entry)
{
    const int index = IndexOf(entry);
    if (index < 0) return;
    RemoveItemAt(index);
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

void TAbstractFichierListBox::DeleteSelected()
{
    int lowest = -1;
    // Going down from the end, a removal does not shift the indexes still to visit, and lowest
    // ends as the smallest one removed.
    for (int i = Count() - 1; i >= 0; --i) {
        if (!items_[size_t(i)].selected) continue;
        RemoveItemAt(i);
        lowest = i;
    }
    // Removing 2 and 4 gives 1; removing only 0 gives 0, the new first item. With nothing
    // selected, the current item stays.
    if (lowest >= 0) current_ = items_.empty() ? -1 : std::max(lowest - 1, 0);
    // The new current item is selected before the counts are reported.
    if (current_ >= 0 && current_ < Count()) items_[size_t(current_)].selected = true;
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

void TAbstractFichierListBox::Clear()
{
    items_.clear();
    current_ = -1;
    if (OnItemsReset) OnItemsReset();
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

// ---- selection ----

void TAbstractFichierListBox::SelectAllOrCurrent(bool all)
{
    // With all false and no current item, no index equals −1 and the whole selection is cleared.
    for (size_t i = 0; i < items_.size(); ++i) items_[i].selected = all || int(i) == current_;
    SelectionChanged();
    ReportCounts();
}

void TAbstractFichierListBox::SelectEntry(const TAbstractListFichier* entry) { SetSelected(IndexOf(entry), true); }

void TAbstractFichierListBox::Activate(int index)
{
    // An index outside the list counts as −1. The other items keep their selection.
    current_ = index >= 0 && index < Count() ? index : -1;
    if (current_ >= 0) items_[size_t(current_)].selected = true;
    SelectionChanged();
    ReportCounts();
    UpdateActive();
}

// Compares entries, not indexes: a moved item stays quiet, while another entry put on it is
// announced. No counts are reported here, so AddEntry, DeleteSelected and Activate select the
// current item before calling ReportCounts.
void TAbstractFichierListBox::UpdateActive()
{
    if (current_ < 0 || current_ >= Count()) {
        current_ = -1;
        if (active_) {
            active_.reset();
            if (OnActiveChange) OnActiveChange(nullptr);
        }
        return;
    }
    Item& item = items_[size_t(current_)];
    if (!item.selected) {
        item.selected = true;
        SelectionChanged();
    }
    if (item.entry != active_) {
        active_ = item.entry;
        if (OnActiveChange) OnActiveChange(active_);
    }
}

void TAbstractFichierListBox::ReportCounts()
{
    const int count = Count();
    const int selected = SelectedCount();
    // The last counts start at −1, so the constructor's call builds the hint even for an empty
    // list. OnCountsChange below fires whether or not a count changed.
    if (count != lastCount_ || selected != lastSelected_) {
        lastCount_ = count;
        lastSelected_ = selected;
        if (selected >= 2)
            hint_ = QString::number(selected) + QStringLiteral(" fichiers sélectionnés sur ") + QString::number(count);
        else if (selected == 1)
            hint_ = QStringLiteral("Un fichier sélectionné sur ") + QString::number(count);
        else
            hint_ = QStringLiteral("Aucun fichier sélectionné sur ") + QString::number(count);
    }
    if (OnCountsChange) OnCountsChange(selected, count);
}

} // namespace kalvio
