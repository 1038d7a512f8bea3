// TSceneBase.
#include "ui/panes/scenepanel.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>

#include "scenes/sceneclass.h"

namespace kalvio {

namespace {

// Shows one scene as text lines, a scaled thumbnail and a read-only title box. Show replaces the
// whole content from a scene and Clear empties it, which is also the state the constructor leaves.
// Clicks on the picture and the titles arrive through one event filter, which calls the matching
// callback if the owner has set it.
constexpr int kTitlesMax = 252;

QLabel* Line(QWidget* parent, const char* name, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(8, y, 236, 16);
    return label;
}

// The thumbnail, a bottom-up BGR bitmap, as an image.
QImage ThumbnailImage(const TThumbnail& thumb)
{
    // An empty size or a buffer shorter than stride times height gives a null image, because
    // QImage would otherwise read past the end of the bytes.
    if (thumb.Width <= 0 || thumb.Height <= 0 || thumb.Bits.size() < qsizetype(thumb.Stride()) * thumb.Height)
        return {};
    const QImage bottomUp(reinterpret_cast<const uchar*>(thumb.Bits.constData()), thumb.Width, thumb.Height,
                          thumb.Stride(), QImage::Format_BGR888);
    // The first image merely wraps the thumbnail's bytes; flipping it puts the top row first and
    // builds the image that is returned.
    return bottomUp.mirrored(false, true);
}

} // namespace

TSceneBase::TSceneBase(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SceneBase"));
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(280, 330);
    number_ = Line(this, "labSceneNumero", 6);
    number_->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold;"));
    start_ = Line(this, "labSceneDebut", 24);
    duration_ = Line(this, "labSceneDuree", 40);
    datecode_ = Line(this, "labSceneDatecode", 56);
    timecode_ = Line(this, "labSceneTimecode", 72);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("imgScene"));
    picture_->setGeometry(8, 92, 264, 160);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setCursor(Qt::PointingHandCursor);
    picture_->setToolTip(QStringLiteral("Cliquez pour aller à l'image de la scène"));
    picture_->installEventFilter(this);
    titles_ = new QPlainTextEdit(this);
    titles_->setObjectName(QStringLiteral("memoTitres"));
    titles_->setGeometry(8, 258, 264, 64);
    titles_->setReadOnly(true);
    titles_->setToolTip(QStringLiteral("Cliquez pour éditer le titre"));
    // Mouse events over a text edit go to its viewport, so the filter has to sit there and not on
    // the edit itself.
    titles_->viewport()->installEventFilter(this);
    Clear();
}

void TSceneBase::Show(const TSceneClass& scene)
{
    number_->setText(QStringLiteral("Scène %1").arg(scene.Number));
    start_->setText(scene.StartText);
    duration_->setText(QStringLiteral("Durée ") + scene.DurationText);
    datecode_->setText(scene.DatecodeText);
    timecode_->setText(scene.TimecodeText);
    const QImage image = ThumbnailImage(scene.Thumbnail);
    // A scene without a usable thumbnail empties the label, so the previous scene's picture does
    // not stay. A 720 x 576 thumbnail becomes 200 x 160 in the 264 x 160 label.
    picture_->setPixmap(image.isNull() ? QPixmap()
                                       : QPixmap::fromImage(image.scaled(picture_->size(), Qt::KeepAspectRatio,
                                                                         Qt::SmoothTransformation)));
    // The limit covers both texts and the line break: a title of 200 characters leaves room for 50
    // of the subtitle.
    titles_->setPlainText((scene.Title + QStringLiteral("\r\n") + scene.Subtitle).left(kTitlesMax));
}

void TSceneBase::Clear()
{
    for (QLabel* l : {number_, start_, duration_, datecode_, timecode_}) l->clear();
    picture_->setPixmap(QPixmap());
    titles_->clear();
}

bool TSceneBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == picture_ && OnPictureClicked)
            OnPictureClicked();
        else if (watched == titles_->viewport() && OnTitlesClicked)
            OnTitlesClicked();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kalvio
