/*
 * Keeps three sequences in step: row i of the widget shows objets_[i], whose sort key is keys_[i],
 * with no key twice. FindKey searches keys_ by halves, so after SetSortIndex a Resort must come
 * before the next insertion. Clicks, navigation keys and changes by the program lead to SetActive,
 * and selection changes to RefreshCounts; these two call the owner's handlers. While quiet_ is set
 * they call none, so methods that change rows set it and then restore its earlier value, which
 * lets Insert run inside Resort.
 */
#include "framework/objetlistbox.h"

#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace kalvio {

namespace {

// Keys are compared without regard to letter case, as script names are.
bool KeyLess(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// Delete is included for the case where DeleteSelected does not take it: the base class gets the
// key and TakeCurrent follows.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete: return true;
    default: return false;
    }
}

} // namespace

TObjetListBox::TObjetListBox(QWidget* parent)
    : QListWidget(parent), sortIndex_(SortIndexByName(QStringLiteral("alpha")))
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { RefreshCounts(); });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!quiet_) SetActive(Objet(row));
    });
}

TObjetListBox::~TObjetListBox()
{
    // The items go before the objects they show, and nothing is told while they go.
    quiet_ = true;
    // The base class destructor runs after this class's members are gone, so the lambdas that use
    // them must no longer be connected.
    disconnect(this, nullptr, this, nullptr);
    QListWidget::clear();
}

std::pair<int, bool> TObjetListBox::FindKey(const QString& key) const
{
    // With the keys "Alpha" and "beta", "BETA" gives position 1 and true, "azur" position 1 and
    // false. Empty keys are equal too, so objects with an empty SortKey share a single place.
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, KeyLess);
    const int position = int(at - keys_.begin());
    return {position, at != keys_.end() && QString::compare(*at, key, Qt::CaseInsensitive) == 0};
}

int TObjetListBox::Insert(std::unique_ptr<TAbstractListObjet> objet, bool select)
{
    const bool first = objets_.empty();
    TAbstractListObjet* added = objet.get();
    const auto [position, exists] = FindKey(added->SortKey(sortIndex_));
    if (exists) {
        const TAbstractListObjet* old = objets_[size_t(position)].get();
        // Worked out before the assignment below, which frees the old object.
        const bool wasActive = old == active_;
        objets_[size_t(position)] = std::move(objet);
        item(position)->setText(added->DisplayText());
        if (wasActive) {
            active_ = nullptr;
            SetActive(added);
        }
    } else {
        keys_.insert(position, added->SortKey(sortIndex_));
        objets_.insert(objets_.begin() + position, std::move(objet));
        const bool wasQuiet = std::exchange(quiet_, true);
        insertItem(position, added->DisplayText());
        quiet_ = wasQuiet;
        if (select) item(position)->setSelected(true);
    }
    if (first) {
        const bool wasQuiet = std::exchange(quiet_, true);
        // NoUpdate makes row 0 current without selecting it; quiet_ is restored before SetActive,
        // so the handler can hear of the first object.
        setCurrentRow(0, QItemSelectionModel::NoUpdate);
        quiet_ = wasQuiet;
        SetActive(added);
    }
    return position;
}

int TObjetListBox::AddObjet(std::unique_ptr<TAbstractListObjet> objet, bool select)
{
    if (!objet) return -1;
    const int position = Insert(std::move(objet), select);
    RefreshCounts();
    return position;
}

void TObjetListBox::Resort()
{
    const bool wasQuiet = std::exchange(quiet_, true);
    // Kept for the comparison at the end; only its address is used there, as a merge may have
    // freed the object.
    TAbstractListObjet* const before = active_;
    TAbstractListObjet* remembered = active_;
    std::vector<std::unique_ptr<TAbstractListObjet>> all = std::move(objets_);
    objets_.clear();
    keys_.clear();
    QListWidget::clear();
    active_ = nullptr;
    for (auto& objet : all) {
        TAbstractListObjet* added = objet.get();
        const auto [position, exists] = FindKey(added->SortKey(sortIndex_));
        // An object that the new order merges with another goes; the one kept takes its place as
        // the remembered active object.
        if (exists && objets_[size_t(position)].get() == remembered) remembered = added;
        Insert(std::move(objet), false);
    }
    // The insertions made some object active on the way; that is dropped here in favour of the
    // remembered one. If nothing was active, IndexOf gives -1 and the first object is taken.
    active_ = nullptr;
    const int index = IndexOf(remembered);
    if (index >= 0) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        active_ = remembered;
    } else if (!objets_.empty()) {
        setCurrentRow(0, QItemSelectionModel::NoUpdate);
        active_ = objets_.front().get();
    }
    quiet_ = wasQuiet;
    if (active_ != before && OnActiveChange) OnActiveChange(active_);
    RefreshCounts();
}

void TObjetListBox::DeleteSelected()
{
    int lowest = -1;
    const bool wasQuiet = std::exchange(quiet_, true);
    // Goes from the last row up, so a removal does not shift the rows still to be visited. With
    // rows 2 and 4 selected, lowest ends at 2 and row 1 is selected afterwards.
    for (int row = Count() - 1; row >= 0; --row) {
        if (!item(row)->isSelected()) continue;
        if (objets_[size_t(row)].get() == active_) active_ = nullptr;
        delete takeItem(row);
        objets_.erase(objets_.begin() + row);
        keys_.removeAt(row);
        lowest = row;
    }
    quiet_ = wasQuiet;
    if (lowest < 0) return;
    if (Count() > 0)
        SelectIndex(std::max(lowest - 1, 0));
    else
        SetActive(nullptr);
    RefreshCounts();
}

void TObjetListBox::SelectIndex(int index)
{
    if (index < 0 || index >= Count()) return;
    const bool wasQuiet = std::exchange(quiet_, true);
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    quiet_ = wasQuiet;
    SetActive(objets_[size_t(index)].get());
}

TAbstractListObjet* TObjetListBox::Objet(int index) const
{
    return index >= 0 && index < Count() ? objets_[size_t(index)].get() : nullptr;
}

int TObjetListBox::IndexOf(const TAbstractListObjet* objet) const
{
    for (size_t i = 0; i < objets_.size(); ++i)
        if (objets_[i].get() == objet) return int(i);
    return -1;
}

void TObjetListBox::Clear()
{
    const bool wasQuiet = std::exchange(quiet_, true);
    QListWidget::clear();
    quiet_ = wasQuiet;
    // From here active_ points to a freed object until SetActive replaces it, so nothing may use
    // it in between.
    objets_.clear();
    keys_.clear();
    SetActive(nullptr);
    RefreshCounts();
}

void TObjetListBox::SetActive(TAbstractListObjet* objet)
{
    if (objet == active_) return;
    // The pointer changes even while quiet_ holds back the handler.
    active_ = objet;
    if (!quiet_ && OnActiveChange) OnActiveChange(objet);
}

void TObjetListBox::TakeCurrent()
{
    const int row = currentRow();
    // A Ctrl+click can deselect the item it makes current; this selects it again.
    if (row >= 0 && row < Count()) item(row)->setSelected(true);
    SetActive(Objet(row));
}

void TObjetListBox::RefreshCounts()
{
    if (quiet_) return;
    const int selected = int(selectedItems().size());
    const int count = Count();
    // The test of the hint lets the first call through for an empty box, whose counts equal the
    // initial 0 and 0.
    if (selected == selected_ && count == count_ && !countsHint_.isEmpty()) return;
    selected_ = selected;
    count_ = count;
    countsHint_ = selected < 2 ? QStringLiteral("un item sélectionné sur %1").arg(count)
                               : QStringLiteral("%1 items sélectionnés sur %2").arg(selected).arg(count);
    ShowHint();
    if (OnCountsChange) OnCountsChange(selected, count);
}

void TObjetListBox::SetHint(const QString& hint)
{
    hint_ = hint;
    ShowHint();
}

void TObjetListBox::ShowHint()
{
    QStringList lines;
    if (!hint_.isEmpty()) lines << hint_;
    if (!countsHint_.isEmpty()) lines << countsHint_;
    setToolTip(lines.join(QLatin1Char('\n')));
}

void TObjetListBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_Delete && KeyDelete && !(mods & Qt::ShiftModifier)) {
        DeleteSelected();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
    // With Ctrl the arrows move the current item without selecting it, which TakeCurrent would
    // undo.
    if (IsNavigationKey(event->key()) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) TakeCurrent();
}

void TObjetListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    TakeCurrent();
}

} // namespace kalvio
