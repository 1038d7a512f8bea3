/*
 * Turns a video's scenes into a commented text list, one numbered row per scene. RunSceneExport
 * chooses the source, the open list or the scene file, and pushes its scenes through a sink in the
 * order open, add, close. ExportScenesText supplies a sink that forwards to the text writer, whose
 * counter numbers the rows. The source list must outlive the run, because scenes are passed by
 * reference.
 */
#include "scenes/scntext.h"

#include "files/listedfile.h"
#include "text/dateformat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kalvio {

namespace {
const QString kRule = QStringLiteral("//--------------------------------------------------");
}

QString SceneTextFileName(const QString& videoPath, const QString& destFolder)
{
    // The suffix takes the place of the extension: "clip.avi" gives "clip_scn.txt".
    const QString beside = ReplaceExtension(videoPath, QStringLiteral("_scn.txt"));
    if (destFolder.isEmpty()) return beside;
    return QDir(destFolder).filePath(QFileInfo(beside).fileName());
}

bool TWriteScn_text::Open(const QString& videoPath, const QString& destFolder)
{
    // Restarting the count lets one writer produce several files, each numbered from 1.
    SceneCount = 0;
    const bool ok = OpenFile(SceneTextFileName(videoPath, destFolder));
    WriteLine(kRule);
    WriteLine(QStringLiteral("// Liste des scènes du fichier:"));
    WriteLine(QStringLiteral("//"));
    WriteLine(QStringLiteral("// ***   ") + videoPath.toLower() + QStringLiteral("   ***"));
    WriteLine(QStringLiteral("//"));
    WriteLine(QStringLiteral("// exportée par %1 version %2 %3").arg(kProductName, kProductVersion, kProductLanguage));
    WriteLine(QStringLiteral("// sous la forme:"));
    WriteLine(QStringLiteral("// numéro de scène, début, fin, durée, datecode,timecode, titre"));
    WriteLine(QStringLiteral("//"));
    WriteLine(kRule);
    WriteLine(QString());
    return ok;
}

void TWriteScn_text::AddScene(const TSceneClass& s)
{
    ++SceneCount;
    const QString sep = QStringLiteral(", ");
    WriteLine(QStringLiteral("  ") + QString::number(SceneCount) + sep + s.StartText + sep + s.EndText + sep
              + s.DurationText + sep + s.DatecodeText + sep + s.TimecodeText + sep + s.Title + sep + s.Subtitle);
}

bool TWriteScn_text::Close() { return Close(ToDateTime(QDateTime::currentDateTime())); }

bool TWriteScn_text::Close(TDateTime finishedAt)
{
    WriteLine(QString());
    WriteLine(kRule);
    WriteLine(QStringLiteral("// Terminé le ")
              + FormatDateTimeOr(QStringLiteral("dddddd 'à' hh:mm:ss"), finishedAt, QString()));
    WriteLine(QStringLiteral("// Visitez mon site web Visitez mon site web \"") + HomePage + QStringLiteral("\""));
    WriteLine(QStringLiteral("//"));
    // The qualified name is needed: a plain Close() would pick the override above, which calls
    // this overload again without end.
    return TwriteFile::Close();
}

bool RunSceneExport(const TSceneVideo& video, TSceneList* viewList, const TExportHooks& hooks, const TSceneSink& sink)
{
    // Declared outside the branch because list may point to it until the sink is closed.
    TSceneList own;
    TSceneList* list = viewList;
    bool ok = true;
    if (!list || list->VideoPath != video.FullPath) {
        const QString scn = ReplaceExtension(video.FullPath, QStringLiteral(".scn"));
        // A scene file written with no scene is a list of zero scenes, not a damaged file.
        ok = ReadSceneFile(scn, own, &video) || IsEmptySceneFile(scn);
        own.VideoPath = video.FullPath;
        list = &own;
    }
    if (!sink.Open(list->Count())) return false;
    if (hooks.OnCount) hooks.OnCount(list->Count());
    for (int i = 0; i < list->Count(); ++i) {
        // A stop leaves the loop but not the function, so the sink is still closed with the rows
        // written so far.
        if (hooks.OnProgress && !hooks.OnProgress(i)) break;
        TSceneClass& scene = list->Scene(i);
        if (!scene.Prepared) PrepareScene(scene);
        if (scene.Title.isEmpty()) {
            // Titles are filled in on a copy, whereas the preparation above works on the list's
            // own scene.
            TSceneClass titled = scene;
            ApplyDefaultTitles(titled, &video);
            sink.Add(titled);
        } else {
            sink.Add(scene);
        }
    }
    // Close comes first in the condition so that it runs even when reading failed; scenes read
    // before the damage are still exported, with false as the result.
    return sink.Close() && ok;
}

bool ExportScenesText(const TSceneVideo& video, const QString& destFolder, TSceneList* viewList,
                      const TExportHooks& hooks, const QString& homePage)
{
    TWriteScn_text writer;
    writer.HomePage = homePage;
    TSceneSink sink;
    // The lambdas hold references to locals, which is sound because the run finishes before this
    // function returns.
    sink.Open = [&](int) {
        writer.Open(video.FullPath, destFolder); // a file that cannot be created makes every write a no-op
        return true;
    };
    sink.Add = [&](const TSceneClass& scene) { writer.AddScene(scene); };
    sink.Close = [&] { return writer.Close(); };
    return RunSceneExport(video, viewList, hooks, sink);
}

} // namespace kalvio
