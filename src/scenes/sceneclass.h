// One scene of a video: its frames, the texts shown for it, its picture and its titles; the
// duration and position texts; the title templates.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "text/datetime.h"

namespace kalvio {

class TaviFichier;

// What a scene needs to know of its video: taken from the current file entry.
struct TSceneVideo {
    QString FullPath;
    double FramesPerSecond = 0;
    int32_t FrameCount = 0;
    int32_t Width = 0, Height = 0;
    QString Codec;       // four characters
    QString PictureText; // size and standard, then aspect: "720 x 576 (Pal 16x9)"
    QString AudioText;   // the audio format text: "PCM 192000 octets/s"

    static TSceneVideo FromEntry(const TaviFichier& entry);
};

// A 24-bit picture laid out as a bottom-up BGR bitmap (rows padded to 4 bytes).
struct TThumbnail {
    int32_t Width = 0, Height = 0;
    QByteArray Bits;
    int32_t Stride() const { return (Width * 3 + 3) & ~3; }
    void Create(int32_t width, int32_t height);
};

class TSceneClass {
public:
    TSceneClass() = default;
    // A new scene: ThumbnailOffset 0, not prepared, texts empty, DurationText and the picture
    // size from the video (empty text and no picture without one).
    TSceneClass(int32_t startFrame, int32_t endFrame, const TSceneVideo* video);

    bool Prepared = false;
    int32_t StartFrame = 0;
    int32_t EndFrame = 0; // usually exclusive; EndText shows EndFrame - 1
    TDateTime Datecode = 0;
    QString DatecodeText, TimecodeText, StartText, EndText;
    TThumbnail Thumbnail;
    int32_t ThumbnailOffset = 0;
    QString Title, Subtitle;
    int32_t Number = 0;
    QString DurationText;

    int32_t Length() const { return EndFrame - StartFrame; }
    // "Scène " + Number + ": " + Title.
    QString Label() const;
    // StartText and EndText from the frame rate.
    void ComputeStartEndTexts(double fps);
    // DurationText from the frame rate and the FormatDuree setting.
    void ComputeDurationText(double fps);
};

// n frames at fps as the duration option `format` (0 to 2) shows it; "??" without a rate.
QString SceneDurationText(int32_t frames, double fps, int format);
// Frame `frame` as "h:mm:ss:ff".
QString ScenePositionText(int32_t frame, double fps);
// End position text of a scene ending (exclusive) at endFrame.
QString SceneEndText(int32_t endFrame, double fps);
// The largest size fitting 320×240 with the video's width-to-height ratio.
void ThumbnailSize(int32_t videoWidth, int32_t videoHeight, int32_t& width, int32_t& height);

// Fills a scene's datecode, texts and picture from the video loaded for playback. The playback
// module installs it; without it PrepareScene does nothing and answers false.
using TPrepareHook = std::function<void(TSceneClass& scene)>;
void SetPrepareHook(TPrepareHook hook);
bool PrepareScene(TSceneClass& scene);

// The title codes %N %F %P %E %D %T %C %I %A %U replaced (any letter case) for the scene and its
// video; the template unchanged without a video. %D refreshes the scene's DatecodeText.
QString ExpandTitle(const QString& pattern, TSceneClass& scene, const TSceneVideo* video);

inline const QString kDefaultTitleTemplate = QStringLiteral("Scène %N: %D");
inline const QString kDefaultSubtitleTemplate = QStringLiteral("Durée = %U");
// A scene without title gets the default title, and the default subtitle when it has none
// either; a scene with a title keeps both lines as they are.
void ApplyDefaultTitles(TSceneClass& scene, const TSceneVideo* video);

} // namespace kalvio
