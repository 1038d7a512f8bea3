// kalvio: the desktop program. The files named on the command line are listed; switches
// ("/cd", "+mute", "/quit" …) set or run actions once they are.
#include <QApplication>
#include <QFile>
#include <QIcon>

#include <csignal>

#include "files/filenames.h"
#include "ui/frenchqt.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with its error instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvio"));
    kalvio::InstallFrenchQtTranslation(app);
    // A bare desktop names no icon theme: the menus and the bar take Adwaita's icons then.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The words left once Qt has taken its own options, from their bytes: a word that is not
    // UTF-8 would decode to a text naming no file, or another one.
    kalvio::TUIFormOptions options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        (kalvio::IsUtf8FileName(word) ? options.parameters : options.unreadableParameters) << QFile::decodeName(word);
    }
    kalvio::TUIForm window(options);
    window.show();
    return app.exec();
}
