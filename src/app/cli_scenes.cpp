// kalvio-cli scenes FILE: the scene list the program loads for the video, one JSON object a
// line: the scenes of its ".scn", the placeholder scene without one, the error entry (and exit
// status 1) when the scene file is damaged.
#include <QFileInfo>

#include "media/fileprobe.h"
#include "cli.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "scenes/scenefile.h"

namespace kalvio::cli {

int runScenes(const QStringList& args)
{
    const TCommandWords words = splitAtDoubleDash(args);
    for (const QString& a : words.options)
        if (a.startsWith(QLatin1String("--"))) return usage(QStringLiteral("argument inattendu: %1").arg(a));
    const QStringList files = words.options + words.files;
    if (files.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    if (files.size() > 1) return usage(QStringLiteral("argument inattendu: %1").arg(files[1]));
    if (refuseUnreadable(files[0])) return EXIT_FAILED;

    const QString path = QFileInfo(files[0]).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        error(QStringLiteral("Impossible de lire le fichier %1").arg(path));
        return EXIT_FAILED;
    }
    static TdmList probe; // one probe module for the program's life
    SetFileProbe(&probe);
    int status = EXIT_OK;
    {
        const TAfficherFichier entry(path);
        const TSceneVideo video = TSceneVideo::FromEntry(entry);
        TSceneList list;
        if (!list.Load(path, &video)) {
            error(QStringLiteral("Erreur dans le fichier scn de %1").arg(path));
            status = EXIT_FAILED;
        }
        for (const TSceneEntry& e : list.Entries) {
            const TSceneClass& s = *e.Scene;
            std::printf(
                "{\"number\":%d,\"start\":%d,\"end\":%d,\"title\":%s,\"subtitle\":%s,\"thumbnail_offset\":%d}\n",
                int(s.Number), int(s.StartFrame), int(s.EndFrame), jsonString(s.Title).c_str(),
                jsonString(s.Subtitle).c_str(), int(s.ThumbnailOffset));
        }
    }
    std::fflush(stdout);
    SetFileProbe(nullptr);
    return status;
}

} // namespace kalvio::cli
