// kalvio-cli list FOLDER|PLAYLIST... [--sort KEY]: the AVI files the file list's scanning jobs
// find there, one full path a line, in the list's order.
#include <QFileInfo>

#include "media/fileprobe.h"
#include "cli.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "files/filelist.h"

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
    QStringList sources;
    QString sortKey = QStringLiteral("alpha");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sort")) {
            if (i + 1 >= args.size()) return usage(QStringLiteral("valeur manquante après --sort"));
            sortKey = args[++i];
            continue;
        }
        if (args[i].startsWith(QLatin1String("--"))) return usage(QStringLiteral("argument inattendu: %1").arg(args[i]));
        sources.append(args[i]);
    }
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
        list.OnOpenTestExtension = [](const QString& extension) { return extension == QLatin1String(".avi"); };
        for (const QString& source : sources) {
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
