/*
 * Lends a widget to a black frameless window that covers one screen, then hands it back. Enter
 * takes the view in as a child and remembers it; Leave returns it, and only hides the plate when
 * no view is held.
 */
#include "ui/windows/fullscreenplate.h"

#include <QScreen>

namespace kalvio {

TFullScreenPlate::TFullScreenPlate() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FullScreenPlate"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

void TFullScreenPlate::Enter(QWidget* from, QWidget* view)
{
    // Without a source widget, or one with a screen, the plate stays on its own screen.
    QScreen* screen = from && from->screen() ? from->screen() : this->screen();
    setGeometry(screen->geometry());
    view_ = view;
    view_->setParent(this);
    view_->setGeometry(rect());
    // Changing a widget's parent hides it, so it has to be shown again, here and in Leave.
    view_->show();
    show();
    raise();
    activateWindow();
    view_->setFocus();
}

void TFullScreenPlate::Leave(QWidget* home)
{
    if (view_) {
        view_->setParent(home);
        view_->show();
        view_ = nullptr;
    }
    hide();
}

} // namespace kalvio
