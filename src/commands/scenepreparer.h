// Fills scenes from the video the playback module shows: the datecode, timecode and position
// texts of the scene's first frame and the picture of its picture frame, as the video view shows
// them. Installed as the scenes' prepare hook for the life of the object.
#pragma once

#include <functional>
#include <memory>

#include <QString>

class QImage;
class QObject;

namespace kalvio {

class Tviewdm;
class TSceneClass;
struct TThumbnail;

class TScenePreparer {
public:
    // Runs work on the view's thread and waits for it.
    using TRunner = std::function<void(const std::function<void()>&)>;

    // `view` is used on the thread that makes the preparer (the user-interface thread); scenes
    // prepared from other threads (a command's) wait there for it, through `runner` when given
    // (a thread whose events only that runner delivers), else through a queued call.
    explicit TScenePreparer(Tviewdm& view, TRunner runner = {});
    ~TScenePreparer();
    TScenePreparer(const TScenePreparer&) = delete;
    TScenePreparer& operator=(const TScenePreparer&) = delete;

    // Runs `work` on the view's thread and waits for it.
    void OnViewThread(const std::function<void()>& work);

    // Prepare: the scene's first frame shown, its record read, then the picture frame shown and
    // drawn into the scene's thumbnail. The video loaded for playback must be the scene's.
    void Prepare(TSceneClass& scene);

private:
    void PrepareHere(TSceneClass& scene);

    Tviewdm& view_;
    TRunner runner_;
    std::unique_ptr<QObject> context_;
};

// Draws `picture` stretched over the whole of `thumb` (its Width and Height set), a bottom-up BGR
// bitmap whose rows are padded to four bytes, each pixel the mean of those of the picture it
// covers. A null picture or an empty thumbnail is left as it is.
void DrawThumbnail(TThumbnail& thumb, const QImage& picture);

// The timecode of a scene's panel: "%.2d.%.2d.%.2d.%.2d", the hours read as a signed byte.
QString SceneTimecodeText(int8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);

} // namespace kalvio
