/*
 * Puts off making a standard icon of the style until something paints it or asks it for a pixmap
 * or a size. The QIcon handed out holds an engine that knows only which use is wanted; the drawing
 * and sizing calls go through one accessor, which asks the application's style the first time and
 * keeps the result.
 */
#include "ui/styleicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

namespace kalvio {

namespace {

class TStyleIconEngine : public QIconEngine {
public:
    explicit TStyleIconEngine(QStyle::StandardPixmap which) : which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // The style has a picture for each of its standard uses (QCommonStyle draws one for all of
    // them): asking whether there is one does not make it.
    bool isNull() override { return made_ && icon_.isNull(); }
    QString key() const override { return QStringLiteral("KalvioStyleIcon"); }
    // A copy starts unmade and asks the style for itself when it is first used.
    QIconEngine* clone() const override { return new TStyleIconEngine(which_); }

private:
    const QIcon& icon()
    {
        if (!made_) {
            // Set before the style is asked, so there is one attempt: without a style icon_ stays
            // null, and isNull() then says so.
            made_ = true;
            if (QStyle* style = QApplication::style()) icon_ = style->standardIcon(which_);
        }
        return icon_;
    }

    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool made_ = false;
};

} // namespace

QIcon LazyStyleIcon(QStyle::StandardPixmap which) { return QIcon(new TStyleIconEngine(which)); }

} // namespace kalvio
