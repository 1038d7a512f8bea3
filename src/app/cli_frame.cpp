// kalvio-cli frame FILE --at N [--overlay] [--deinterlace] -o IMAGE.png: the picture the video
// view shows at frame N, at the video's frame size, saved as PNG. The overlay follows the
// settings when --overlay is given and is off otherwise.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QImage>

#include "media/fileprobe.h"
#include "cli.h"
#include "commands/overlaysettings.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "files/settings.h"
#include "commands/viewsource.h"
#include "analysis/overlay.h"
#include "media/playback.h"

namespace kalvio::cli {

namespace {

// The status page the view would show, kept for the error line.
class StatusKeeper : public IViewObserver {
public:
    // 0 until a status is reported; a later status replaces an earlier one.
    int kind = 0;
    void ShowStatus(int k) override { kind = k; }
};

// Kinds 6 to 8 share one text; 0, when no status came, falls to the default.
QString statusText(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("fichier introuvable");
    case 2: return QStringLiteral("codec DV non standard");
    case 3: return QStringLiteral("le fichier ne comprend que de l'audio");
    case 4: return QStringLiteral("ne semble pas être un fichier AVI correct");
    case 5: return QStringLiteral("ne semble pas être un fichier DV correct");
    case 6:
    case 7:
    case 8: return QStringLiteral("aucun décodeur ne sait rendre la vidéo");
    default: return QStringLiteral("vidéo non disponible");
    }
}

// One line per seek: the frame and the microseconds SeekFrame took to show it.
int benchSeekTimes(Tviewdm& view, uint32_t count)
{
    // The seed is fixed, so two runs over the same video seek to the same frames in the same order
    // and their times can be compared.
    QRandomGenerator random(20240708);
    for (uint32_t i = 0; i < count; ++i) {
        // The bound is exclusive, hence the + 1: with a last position of 99 the draw goes from 0
        // to 99.
        const int64_t frame = random.bounded(qint64(view.LastPosition()) + 1);
        QElapsedTimer t;
        t.start();
        const bool shown = view.SeekFrame(frame);
        // Read before the checks and the printing, so that neither is counted. The division drops
        // the remainder: 1999 ns gives 1.
        const qint64 us = t.nsecsElapsed() / 1000;
        // The first frame that fails ends the run; the lines of the seeks before it stay printed.
        if (!shown || view.Position() != frame) {
            error(QStringLiteral("La trame %1 ne s'est pas affichée").arg(frame));
            return EXIT_FAILED;
        }
        std::printf("%lld %lld\n", static_cast<long long>(frame), static_cast<long long>(us));
    }
    std::fflush(stdout);
    return EXIT_OK;
}

} // namespace

int runFrame(const QStringList& args)
{
    QString file, output;
    uint32_t at = 0;
    bool haveAt = false, overlay = false, deinterlace = false;
    uint32_t benchSeeks = 0; // hidden: time that many random seeks instead of writing a picture
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--at") || a == QLatin1String("-o")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("valeur manquante après %1").arg(a));
            // The next word is taken whatever it looks like, so "-o -x.png" names the output
            // "-x.png" and is not read as another option.
            const QString value = options[++i];
            if (a == QLatin1String("-o")) {
                output = value;
            } else if (!parseCount(value, at)) {
                return usage(QStringLiteral("--at attend un numéro de trame : %1").arg(value));
            } else {
                haveAt = true;
            }
        } else if (a == QLatin1String("--bench-seeks")) {
            // The count is parsed before i moves on, so a missing value and a bad one end in the
            // same message.
            if (i + 1 >= options.size() || !parseCount(options[i + 1], benchSeeks))
                return usage(QStringLiteral("--bench-seeks attend un nombre"));
            ++i;
            haveAt = true;
            // Together with haveAt, this fills in for --at and -o, which the checks after the loop
            // would otherwise demand of a timing run.
            output = QStringLiteral("-");
        } else if (a == QLatin1String("--overlay")) {
            overlay = true;
        } else if (a == QLatin1String("--deinterlace")) {
            // Here a single dash is enough to make a word an option, unlike in the avi and frames
            // commands: a video named "-a.avi" has to come after "--".
            deinterlace = true;
        } else if (a.startsWith(QLatin1String("-")) || !file.isEmpty()) {
            return usage(QStringLiteral("argument inattendu: %1").arg(a));
        } else {
            file = a;
        }
    }
    for (const QString& f : words.files) {
        // The one file may stand on either side of the "--" but not on both: "a.avi -- b.avi" is
        // refused with b.avi named.
        if (!file.isEmpty()) return usage(QStringLiteral("argument inattendu: %1").arg(f));
        file = f;
    }
    if (file.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    // An unreadable name is a failure on a file (status 1), not bad usage (status 2), and is
    // reported ahead of a missing --at or -o.
    if (refuseUnreadable(file) || refuseUnreadable(output)) return EXIT_FAILED;
    if (!haveAt) return usage(QStringLiteral("--at manquant"));
    if (output.isEmpty()) return usage(QStringLiteral("-o manquant"));

    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        error(QStringLiteral("Fichier introuvable : %1").arg(path));
        return EXIT_FAILED;
    }
    static TdmList probe;
    // Set before the entry is built and cleared right after it; the probe object itself is static
    // and lasts until the program ends.
    SetFileProbe(&probe);
    const TAfficherFichier entry(path);
    SetFileProbe(nullptr);

    Tviewdm view;
    StatusKeeper status;
    view.SetObserver(&status);
    const TSettingValues settings = Settings().Values();
    // The same texts, placement and timing as the desktop program's overlay (right-aligned).
    ApplyPlaybackIncrust(settings, Tdv_Superposer::aRight, &entry, entry.FramesPerSecond(), view.Superposer(),
                         view.Detector());
    // Set after the settings are applied, so that the command line has the last word on whether
    // the overlay shows.
    view.Superposer().SetActive(overlay);
    // The flag can only turn deinterlacing on; without it the saved setting decides.
    view.Superposer().SetDeinterlace(deinterlace || settings.Deinterlace);

    if (!view.LoadFile(ViewSourceOf(entry))) {
        error(QStringLiteral("Impossible d'afficher %1 : %2").arg(path, statusText(status.kind)));
        return EXIT_FAILED;
    }
    if (!view.HasVideo()) {
        // The file loaded but has no picture. If the view gave no reason, kind is still 0, and 6
        // stands in so that the line speaks of a missing decoder instead of the vaguer default.
        error(QStringLiteral("Impossible d'afficher %1 : %2").arg(path, statusText(status.kind ? status.kind : 6)));
        return EXIT_FAILED;
    }
    // Comes before the checks on at, which a timing run leaves unused since it draws its own
    // frames.
    if (benchSeeks) return benchSeekTimes(view, benchSeeks);
    // Frames count from 0 and the last position is itself valid: with a last position of 99, 99
    // passes and 100 is refused. The cast keeps the comparison signed.
    if (int64_t(at) > view.LastPosition()) {
        error(QStringLiteral("La trame %1 n'existe pas dans %2 (dernière trame : %3)")
                  .arg(at)
                  .arg(path)
                  .arg(view.LastPosition()));
        return EXIT_FAILED;
    }
    const bool seekOk = view.SeekFrame(at);
    // A seek that reports success is still checked against the position, or a neighbouring frame
    // could be saved as frame N.
    if (!seekOk || view.Position() != int64_t(at)) {
        const QString why = view.LastError();
        error(QStringLiteral("Impossible d'afficher la trame %1 de %2%3")
                  .arg(at)
                  .arg(path, why.isEmpty() ? QString() : QStringLiteral(" : ") + why));
        return EXIT_FAILED;
    }
    const QImage picture = view.CurrentImage();
    // The format is given outright, so the file is a PNG whatever its extension. A null picture is
    // caught first and ends in the same error.
    if (picture.isNull() || !picture.save(output, "PNG")) {
        error(QStringLiteral("Impossible d'écrire l'image %1").arg(output));
        return EXIT_FAILED;
    }
    view.Close();
    return EXIT_OK;
}

} // namespace kalvio::cli
