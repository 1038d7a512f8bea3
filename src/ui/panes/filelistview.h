// TFichierListView: the file list on screen.
// The file list on screen: one line per listed file, several selectable, files and folders
// dropped onto it scanned, the selection dragged out as file URLs; Delete removes the selection
// from the list (never from the disk), the counts shown as the list's hint.
#pragma once

#include <QListWidget>

#include "text/listeners.h"

namespace kalvio {

class TCustomFichierListBox2;

class TFichierListView : public QListWidget {
public:
    TFichierListView(TCustomFichierListBox2& list, QWidget* parent = nullptr);
    ~TFichierListView() override;

    // The list's count text ("Un fichier sélectionné sur 3" …) as the tooltip and status tip.
    void ShowHint();

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Rebuild();
    void PullSelection();
    void PushSelection();
    void Reconcile();

    TCustomFichierListBox2& list_;
    bool syncing_ = false;
    TConnections connections_; // to the list's events
};

} // namespace kalvio
