// TObjetListBox: a list box of objects (multiple selection) kept in the order of a sort key,
// each key once: an object added with the key of another replaces it. The box owns its objects.
// Its hint tells how many items are selected out of how many.
#pragma once

#include <QListWidget>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "framework/listobjet.h"

namespace kalvio {

class TObjetListBox : public QListWidget {
public:
    explicit TObjetListBox(QWidget* parent = nullptr);
    ~TObjetListBox() override;

    // The Delete key (without Shift) removes the selected items.
    bool KeyDelete = false;

    // The order the objects are kept in; "alpha" at creation. A new order takes effect at the
    // next Resort.
    const TSortIndex& SortIndex() const { return sortIndex_; }
    void SetSortIndex(const TSortIndex& index) { sortIndex_ = index; }

    // The selected count and the count, when one of them changed.
    std::function<void(int selected, int count)> OnCountsChange;
    // The active object after a click, a navigation key or a change by the program; none when
    // there is no current item.
    std::function<void(TAbstractListObjet* active)> OnActiveChange;

    // Puts the object at the place of its key for the present order (replacing and freeing the
    // object that had that key) and returns its index. The first object becomes the active one.
    int AddObjet(std::unique_ptr<TAbstractListObjet> objet, bool select = false);
    // Sorts the objects again for the present order; the active object stays active.
    void Resort();
    // Removes the selected objects and selects the item before the first of them (or the first).
    void DeleteSelected();
    // Makes that item the only selected one and its object the active one.
    void SelectIndex(int index);
    TAbstractListObjet* Objet(int index) const;
    int IndexOf(const TAbstractListObjet* objet) const;
    TAbstractListObjet* Active() const { return active_; }
    int Count() const { return int(objets_.size()); }
    void Clear();

    // A hint of the box's own, shown above the counts.
    void SetHint(const QString& hint);
    // "un item sélectionné sur N" (fewer than two selected) or "S items sélectionnés sur N";
    // empty until there has been something to count.
    const QString& CountsHint() const { return countsHint_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the key goes in the sorted keys, and whether it is there already.
    std::pair<int, bool> FindKey(const QString& key) const;
    int Insert(std::unique_ptr<TAbstractListObjet> objet, bool select);
    void SetActive(TAbstractListObjet* objet);
    // The current item's object becomes active and its item stays selected.
    void TakeCurrent();
    void RefreshCounts();
    void ShowHint();

    TSortIndex sortIndex_;
    QStringList keys_;
    std::vector<std::unique_ptr<TAbstractListObjet>> objets_;
    TAbstractListObjet* active_ = nullptr;
    int selected_ = 0, count_ = 0;
    QString hint_, countsHint_;
    bool quiet_ = false; // while re-sorting
};

} // namespace kalvio
