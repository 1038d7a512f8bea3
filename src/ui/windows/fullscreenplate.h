// TFullScreenPlate: the black backdrop the video view goes into in full screen. A frameless top
// window given its screen's whole rectangle (no window manager is needed to place it); it carries
// the window's actions, so that the keys still play, pause and step the video.
#pragma once

#include <QWidget>

namespace kalvio {

class TFullScreenPlate : public QWidget {
public:
    TFullScreenPlate();

    // Covers the screen of `from` and takes `view` in; Leave gives the view back to `home`.
    void Enter(QWidget* from, QWidget* view);
    void Leave(QWidget* home);

private:
    QWidget* view_ = nullptr;
};

} // namespace kalvio
