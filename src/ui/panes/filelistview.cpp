// TFichierListView.
#include "ui/panes/filelistview.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "files/filelist.h"
#include "files/listedfile.h"

namespace kalvio {

namespace {

// Holds a flag true for a scope and then puts back its former value rather than false, so that an
// inner guard ending does not release an outer one.
struct TGuard {
    explicit TGuard(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~TGuard() { flag = was; }
    bool& flag;
    bool was;
};

} // namespace

TFichierListView::TFichierListView(TCustomFichierListBox2& list, QWidget* parent) : QListWidget(parent), list_(list)
{
    setObjectName(QStringLiteral("lf"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    connections_.push_back(list_.OnItemInserted.Connect([this](int index) {
        // Inserting a line can move the view's current row and selection; the guard keeps those
        // signals from being sent back to the list as if the user had made them.
        TGuard guard(syncing_);
        insertItem(index, list_.ItemText(index));
        PullSelection();
    }));
    connections_.push_back(list_.OnItemRemoved.Connect([this](int index) {
        TGuard guard(syncing_);
        // takeItem hands over ownership of the line, so it has to be deleted here.
        delete takeItem(index);
        PullSelection();
    }));
    connections_.push_back(list_.OnItemChanged.Connect([this](int index) {
        if (QListWidgetItem* it = item(index)) it->setText(list_.ItemText(index));
    }));
    connections_.push_back(list_.OnItemsReset.Connect([this] { Rebuild(); }));
    // The view's own changes are given to the list as they come; what the list then decides
    // (its current item is always selected) is shown once the key or the click is handled.
    connections_.push_back(list_.OnSelectionChange.Connect([this] {
        // Set while either side is being copied to the other: the change then comes from this
        // view, and pulling now would overwrite a selection not yet fully handed over.
        if (syncing_) return;
        TGuard guard(syncing_);
        PullSelection();
    }));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!syncing_) PushSelection();
    });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the view has no current line, as after clear(); the list is not told
        // of that.
        if (syncing_ || row < 0) return;
        {
            // Activate runs under the guard so that a selection change it reports does not replace
            // the view's selection before PushSelection has read it. The guard ends first because
            // PushSelection takes its own.
            TGuard guard(syncing_);
            list_.Activate(row);
        }
        PushSelection();
    });
    Rebuild();
}

TFichierListView::~TFichierListView()
{
    connections_.push_back(list_.OnItemInserted.Connect(nullptr));
    connections_.push_back(list_.OnItemRemoved.Connect(nullptr));
    connections_.push_back(list_.OnItemChanged.Connect(nullptr));
    connections_.push_back(list_.OnItemsReset.Connect(nullptr));
    connections_.push_back(list_.OnSelectionChange.Connect(nullptr));
}

void TFichierListView::Rebuild()
{
    TGuard guard(syncing_);
    clear();
    for (int i = 0; i < list_.Count(); ++i) addItem(list_.ItemText(i));
    PullSelection();
}

// The list's selection and current item shown.
void TFichierListView::PullSelection()
{
    // Callers must hold syncing_, otherwise each setSelected would push the half-copied selection
    // back. Both counts bound the loop, as the view and the list can differ in length while lines
    // are being added or removed.
    for (int i = 0; i < count() && i < list_.Count(); ++i) item(i)->setSelected(list_.Selected(i));
    // NoUpdate moves the current row without touching the selection just copied; a plain
    // setCurrentRow would select that row and drop the others.
    if (list_.ItemIndex() != currentRow()) setCurrentRow(list_.ItemIndex(), QItemSelectionModel::NoUpdate);
}

// The view's selection given to the list, then the list's shown.
void TFichierListView::Reconcile()
{
    PushSelection();
    TGuard guard(syncing_);
    PullSelection();
}

// The user's selection given to the list.
void TFichierListView::PushSelection()
{
    // With rows 0 and 1 selected in the view and none in the list, passing on row 0 could report a
    // change, and a pull at that point would deselect row 1 before it was passed on. The guard
    // blocks that pull.
    TGuard guard(syncing_);
    for (int i = 0; i < count() && i < list_.Count(); ++i)
        if (list_.Selected(i) != item(i)->isSelected()) list_.SetSelected(i, item(i)->isSelected());
    list_.ReportCounts();
}

void TFichierListView::ShowHint()
{
    setToolTip(list_.Hint());
    setStatusTip(list_.Hint());
}

// Keys held with Ctrl or Alt belong to the window's shortcuts and the view's own handling; the
// moving keys and Delete give the list its new selection and current item.
void TFichierListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return QListWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Delete:
        // Delete is accepted in every case, so with Shift, or with KeyDelete off, it does nothing
        // and does not travel on to the parent.
        if (!(mods & Qt::ShiftModifier) && list_.KeyDelete) list_.DeleteSelected();
        event->accept();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The view moves first; Reconcile then reads the resulting selection and shows what the
        // list made of it.
        QListWidget::keyPressEvent(event);
        Reconcile();
        break;
    default: QListWidget::keyPressEvent(event); break;
    }
}

void TFichierListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    Reconcile();
}

QStringList TFichierListView::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TFichierListView::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<QUrl> urls;
    // A line without an entry in the list is left out of the drag.
    for (QListWidgetItem* it : items)
        if (const TFichierPtr entry = list_.EntryAt(row(it))) urls << QUrl::fromLocalFile(entry->FullPath());
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void TFichierListView::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is null for a drag from another application, so those pass; a drag started in this
    // view is refused, or the list would be offered its own files.
    if (event->source() != this && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFichierListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again at each move, and the base class would answer by its own rules for items, so
    // the test of dragEnterEvent is repeated.
    if (event->source() != this && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFichierListView::dropEvent(QDropEvent* event)
{
    if (event->source() == this || !event->mimeData()->hasUrls()) return event->ignore();
    // The base dropEvent is not called, so Qt inserts no lines itself; new lines reach the view
    // through the list's events connected in the constructor.
    list_.DropFiles(event->mimeData());
    event->acceptProposedAction();
}

} // namespace kalvio
