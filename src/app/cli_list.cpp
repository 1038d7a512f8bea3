// kalvio-cli list FOLDER|PLAYLIST... [--sort KEY]: the AVI files the file list's scanning jobs
// find there, one full path a line, in the list's order.
#include <QFileInfo>

#include "media/fileprobe.h"
#include "cli.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "files/filelist.h"
#include "files/filenames.h"

namespace kalvio::cli {

namespace {

// The orders that read the files' streams; the others need only the directory records.
bool NeedsProbe(const QString& key)
{
    return key == QLatin1String("datecode") || key == QLatin1String("timecode") || key == QLatin1String("duree");
}

} // namespace

int runList(const QStringList& args)
{
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    QStringList sources;
    QString sortKey = QStringLiteral("alpha");
    for (int i = 0; i < options.size(); ++i) {
        if (options[i] == QLatin1String("--sort")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("valeur manquante après --sort"));
            sortKey = options[++i];
            continue;
        }
        if (options[i].startsWith(QLatin1String("--")))
            return usage(QStringLiteral("argument inattendu: %1").arg(options[i]));
        sources.append(options[i]);
    }
    sources += words.files;
    if (sources.isEmpty()) return usage(QStringLiteral("dossier ou playlist manquant"));
    const TSortIndex sortIndex = SortIndexByName(sortKey);
    if (sortIndex.key != sortKey) return usage(QStringLiteral("ordre de tri inconnu: %1").arg(sortKey));

    static TdmList probe; // one probe module for the program's life
    const bool probing = NeedsProbe(sortKey);
    if (probing) SetFileProbe(&probe);

    int status = EXIT_OK;
    {
        TCustomFichierListBox2 list;
        list.Pool().SetDefaultClass(probing ? FichierClassOf<TAfficherFichier>() : FichierClassOf<TSRFichier>());
        list.SetSortIndex(sortIndex);
        list.OnOpenTestExtension = [](const QString& extension) { return IsVideoExtension(extension); };
        // A file whose name is not UTF-8 is said, not listed.
        const TConnection refused = list.OnOpenNameRefused.Connect([&status](const QString& path) {
            error(UnreadableNameText(path));
            status = EXIT_FAILED;
        });
        for (const QString& source : sources) {
            if (refuseUnreadable(source)) {
                status = EXIT_FAILED;
                continue;
            }
            const QFileInfo info(source);
            if (!info.exists()) {
                error(QStringLiteral("Impossible de lire %1").arg(source));
                status = EXIT_FAILED;
                continue;
            }
            if (info.isDir())
                list.OpenFolder(info.absoluteFilePath());
            else
                list.OpenPlaylist(info.absoluteFilePath());
            list.WaitOpen();
        }
        for (const QString& path : list.Paths()) std::printf("%s\n", path.toUtf8().constData());
        std::fflush(stdout);
    }
    if (probing) SetFileProbe(nullptr);
    return status;
}

} // namespace kalvio::cli
