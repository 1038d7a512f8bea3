// The document file manager's control: files dropped on it, the document dragged out of it, and
// the document's folder shown in the system's file manager.
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdlib>

#include "framework/fichierman.h"

namespace kalvio {

namespace {

// The local files of a drag, in order.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// Two names of one file (links and "./" resolved); the names themselves when missing.
bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

void TFichierMan::SetDragControl(QObject* control)
{
    if (dragControl_ == control) return;
    if (dragControl_) dragControl_->removeEventFilter(this);
    dragControl_ = control;
    pressed_ = false;
    if (control) control->installEventFilter(this);
}

void TFichierMan::DropFiles(const QStringList& paths)
{
    if (paths.isEmpty() || SameFile(paths.first(), currentPath_)) return;
    OpenFile(paths.first());
}

bool TFichierMan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != dragControl_.data()) return TBzActionComponent::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        pressed_ = true;
        break;
    case QEvent::MouseButtonRelease: pressed_ = false; break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || mouse->buttons() == Qt::NoButton) break;
        const QPoint moved = mouse->position().toPoint() - pressPos_;
        if (std::abs(moved.x()) < kDragDistance && std::abs(moved.y()) < kDragDistance) break;
        pressed_ = false; // one drag for one press
        if (state_ == TFileState::Open && QFileInfo(currentPath_).isFile()) ui_.StartDrag(currentPath_);
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty()) break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty()) break;
        drop->acceptProposedAction();
        // Opened once the drop is over: the questions before closing the document must not
        // keep the program the file came from waiting.
        QMetaObject::invokeMethod(
            this, [this, files] { DropFiles(files); }, Qt::QueuedConnection);
        return true;
    }
    default: break;
    }
    return false; // the control's own handlers still see the event
}

void TFichierMan::ShowParentFolder()
{
    if (state_ == TFileState::None) return;
    const QFileInfo file(currentPath_);
    if (file.isFile())
        ui_.ShowInFolder(file.absoluteFilePath());
    else if (QFileInfo(file.absolutePath()).isDir())
        ui_.ShowInFolder(file.absolutePath()); // not saved yet
}

} // namespace kalvio
