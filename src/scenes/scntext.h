// The scene list of a video as a plain text file "_scn.txt": commented header, one row per
// scene, commented footer.
#pragma once

#include "scenes/scenefile.h"
#include "scenes/writefile.h"

#include <functional>

namespace kalvio {

inline const QString kProductName = QStringLiteral("Kalvio");
inline const QString kProductVersion = QStringLiteral("8.1.0");
inline const QString kProductLanguage = QStringLiteral("fr");
inline const QString kDefaultHomePage = QStringLiteral("https://kalvio.example.org/");

// "<folder>/<base>_scn.txt": beside the video when destFolder is empty.
QString SceneTextFileName(const QString& videoPath, const QString& destFolder = QString());

class TWriteScn_text : public TwriteFile {
public:
    QString HomePage = kDefaultHomePage;

    // Replaces the text file and writes the header.
    bool Open(const QString& videoPath, const QString& destFolder = QString());
    // "  n, start, end, duration, datecode, timecode, title, subtitle" with n counted here.
    void AddScene(const TSceneClass& scene);
    // The footer, dated now; then the file is put in place.
    bool Close() override;
    bool Close(TDateTime finishedAt);

    uint16_t SceneCount = 0;
};

// Progress and cancel of an export, answered by the command engine.
struct TExportHooks {
    std::function<void(int count)> OnCount;    // number of scenes, before the first
    std::function<bool(int index)> OnProgress; // 0-based index; false stops the export
};

// What an export writes scenes into: opened once with the number of scenes, given each scene in
// order, closed once.
struct TSceneSink {
    std::function<bool(int sceneCount)> Open; // false: nothing is written, the run stops
    std::function<void(const TSceneClass& scene)> Add;
    std::function<bool()> Close;
};

// The run every scene list export follows: the scenes of `viewList` when it is open on this
// video, else those of the video's ".scn"; the sink opened with their number; for each scene the
// progress (which may stop the run), its preparation when not prepared, the default titles when
// it has none (in what is written, not in the list); then the sink closed, also after a stop.
// False when the scene file could not be read, the sink not opened or not closed.
bool RunSceneExport(const TSceneVideo& video, TSceneList* viewList, const TExportHooks& hooks, const TSceneSink& sink);

// Exports a video's scenes: those of `viewList` when it is open on this video, else those of the
// video's ".scn". Unprepared scenes are prepared; scenes without title get the default titles in
// the file. False when the scene file could not be read or the text file not written.
bool ExportScenesText(const TSceneVideo& video, const QString& destFolder, TSceneList* viewList,
                      const TExportHooks& hooks = {}, const QString& homePage = kDefaultHomePage);

} // namespace kalvio
