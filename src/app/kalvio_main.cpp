// kalvio: the desktop program. The files named on the command line are listed; switches
// ("/cd", "+mute", "/quit" …) set or run actions once they are.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QListWidget>

#include <csignal>
#include <thread>

#include "app/firstpaintexit.h"
#include "files/filenames.h"
#include "media/gstsetup.h"
#include "ui/frenchqt.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with its error instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // GStreamer starts (its registry read, the own elements registered) while the window is
    // made: the first file's probe needs it.
    std::thread media([] { kalvio::EnsureMediaFramework(); });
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
    // bench/startup-vs-qt: KALVIO_FIRST_PAINT_EXIT=N prints the time of day and quits once the
    // window has painted with N files listed and the information of the one shown.
    if (const int files = qEnvironmentVariableIntValue("KALVIO_FIRST_PAINT_EXIT"); files > 0) {
        kalvio::ExitAfterFirstPaint(app, [&window, files] {
            const auto* list = window.findChild<QListWidget*>(QStringLiteral("lf"));
            const auto* name = window.findChild<QLabel*>(QStringLiteral("LabNom"));
            const auto* date = window.findChild<QLabel*>(QStringLiteral("labDatecode"));
            return list && list->count() == files && name && name->text() != QLatin1String("---") && date
                   && !date->text().isEmpty();
        });
    }
    window.show();
    const int status = app.exec();
    media.join();
    return status;
}
