// kalvio: the desktop program. The files named on the command line are listed; switches
// ("/cd", "+mute", "/quit" …) set or run actions once they are.
#include <QApplication>
#include <QIcon>

#include <csignal>

#include "framework/bzswitch.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with its error instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvio"));
    // A bare desktop names no icon theme: the menus and the bar take Adwaita's icons then.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
    kalvio::TUIFormOptions options;
    options.parameters = kalvio::TBzSwitch::CommandLineParameters();
    kalvio::TUIForm window(options);
    window.show();
    return app.exec();
}
