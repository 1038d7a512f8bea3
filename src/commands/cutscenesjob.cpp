/*
 * Keeps one scene list at a time, known by its video's path, and hands out frame spans by pass
 * number. Read forces a fresh list, while Scene reuses the one kept if the path matches.
 */
#include "commands/cutscenesjob.h"

#include "commands/nametemplates.h"
#include "files/fileentry.h"

namespace kalvio {

TCutScenesJob::TList& TCutScenesJob::List(const TaviFichier& avi, bool readAgain)
{
    if (readAgain || !list_ || list_->path != avi.FullPath()) {
        auto list = std::make_unique<TList>();
        list->path = avi.FullPath();
        list->video = std::make_unique<TSceneVideo>(TSceneVideo::FromEntry(avi));
        ReadSceneFile(ChangeExtension(avi.FullPath(), QStringLiteral(".scn")), list->scenes, list->video.get());
        list_ = std::move(list);
    }
    return *list_;
}

int TCutScenesJob::Read(const TaviFichier& avi) { return List(avi, true).scenes.Count(); }

std::optional<TCutScenesJob::TSpan> TCutScenesJob::Scene(const TaviFichier& avi, int pass)
{
    TSceneList& scenes = List(avi, false).scenes;
    const int count = scenes.Count();
    if (pass < 1 || pass > count) return std::nullopt;
    const TSceneClass& scene = scenes.Scene(pass - 1);
    // Copied out because the reset below frees the scene. With 3 scenes, pass 3 takes index 2,
    // then drops the list.
    const TSpan span{scene.StartFrame, scene.EndFrame};
    if (pass >= count) list_.reset();
    return span;
}

} // namespace kalvio
