/*
 * Shows a file list in a list widget and keeps rows, selection and current item the same on both
 * sides. Changes in the list arrive through its callbacks and are pulled into the widget; changes
 * by the user are pushed back to the list. syncing_ is set while one side is brought in line with
 * the other, so that the signals this causes are not taken for user input. Files can also be
 * dragged out as URLs or dropped in from elsewhere.
 */
#include "ui/fichierlistview.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "files/filelist.h"
#include "files/listedfile.h"

namespace kalvio {

namespace {

// Sets a flag for a scope and then puts back its earlier value rather than false, so an inner
// guard does not end the protection of an outer one.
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
    list_.OnItemInserted = [this](int index) {
        TGuard guard(syncing_);
        insertItem(index, list_.ItemText(index));
        PullSelection();
    };
    list_.OnItemRemoved = [this](int index) {
        TGuard guard(syncing_);
        // takeItem only detaches the item and hands it over, so it must be deleted here.
        delete takeItem(index);
        PullSelection();
    };
    list_.OnItemChanged = [this](int index) {
        if (QListWidgetItem* it = item(index)) it->setText(list_.ItemText(index));
    };
    list_.OnItemsReset = [this] { Rebuild(); };
    list_.OnSelectionChange = [this] {
        TGuard guard(syncing_);
        PullSelection();
    };
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!syncing_) PushSelection();
    });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_ || row < 0) return;
        {
            TGuard guard(syncing_);
            list_.Activate(row);
        }
        PushSelection();
    });
    Rebuild();
}

TFichierListView::~TFichierListView()
{
    // The callbacks capture this and the list may outlive the view, so each is emptied here.
    list_.OnItemInserted = nullptr;
    list_.OnItemRemoved = nullptr;
    list_.OnItemChanged = nullptr;
    list_.OnItemsReset = nullptr;
    list_.OnSelectionChange = nullptr;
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
    for (int i = 0; i < count() && i < list_.Count(); ++i) item(i)->setSelected(list_.Selected(i));
    // NoUpdate moves the current row without altering the selection just copied.
    if (list_.ItemIndex() != currentRow()) setCurrentRow(list_.ItemIndex(), QItemSelectionModel::NoUpdate);
}

// The user's selection given to the list.
void TFichierListView::PushSelection()
{
    TGuard guard(syncing_);
    // Only rows that differ are written to the list; the counts are asked for once, after the
    // loop.
    for (int i = 0; i < count() && i < list_.Count(); ++i)
        if (list_.Selected(i) != item(i)->isSelected()) list_.SetSelected(i, item(i)->isSelected());
    list_.ReportCounts();
}

QStringList TFichierListView::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TFichierListView::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (QListWidgetItem* it : items)
        if (const TFichierPtr entry = list_.EntryAt(row(it))) urls << QUrl::fromLocalFile(entry->FullPath());
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void TFichierListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags that began in this view are refused, so its own files are not dropped back into it.
    if (event->source() != this && event->mimeData()->hasUrls()) event->acceptProposedAction();
    else event->ignore();
}

void TFichierListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this && event->mimeData()->hasUrls()) event->acceptProposedAction();
    else event->ignore();
}

void TFichierListView::dropEvent(QDropEvent* event)
{
    if (event->source() == this || !event->mimeData()->hasUrls()) return event->ignore();
    list_.DropFiles(event->mimeData());
    event->acceptProposedAction();
}

} // namespace kalvio
