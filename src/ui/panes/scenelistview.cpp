// TSFrame.
#include "ui/panes/scenelistview.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "scenes/scenefile.h"

namespace kalvio {

namespace {
// Fills a list with a video's scene labels and passes the row the user chooses to OnSelect. While
// ShowList rebuilds the lines, showing_ keeps the list's own row changes from coming back as
// choices.
constexpr int kBelowList = 130; // the list box is that much shorter than its frame
} // namespace

TSFrame::TSFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SFrame"));
    lines_ = new QListWidget(this);
    lines_->setObjectName(QStringLiteral("lbScenes"));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("labScenes"));
    connect(lines_, &QListWidget::currentRowChanged, this, [this](int row) {
        // An emptied list reports row -1, which stands for no scene.
        if (!showing_ && row >= 0 && OnSelect) OnSelect(row);
    });
}

void TSFrame::ShowList(const TSceneList& list, const QString& videoName, int current)
{
    showing_ = true;
    lines_->clear();
    for (const TSceneEntry& entry : list.Entries) lines_->addItem(entry.Label);
    lines_->setCurrentRow(current);
    caption_->setText(videoName);
    showing_ = false;
}

int TSFrame::Current() const { return lines_->currentRow(); }

void TSFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list keeps at least 40 pixels; in a frame 430 high it takes 300 and the caption starts
    // at 320.
    const int listHeight = std::max(40, height() - kBelowList);
    lines_->setGeometry(0, 0, width(), listHeight);
    caption_->setGeometry(4, listHeight + 20, width() - 8, 20);
}

} // namespace kalvio
