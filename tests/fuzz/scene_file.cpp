// The scene file reader over any ".scn": the list as the scene window loads it (with its
// video), the texts it shows for each scene, and the list saved and read back unchanged.
#include "fuzzsupport.h"

#include "scenes/scenefile.h"

using namespace kalvio;

namespace {

// What a text field keeps when written: both lines whole while they fit the field.
bool TitlesFit(const TSceneClass& s)
{
    return s.Title.size() <= kSceneStringMax - 2 && s.Subtitle.size() <= kSceneStringMax - 2 - s.Title.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString scn = fuzz::WorkPath(QStringLiteral("video.scn"));
    static const QString copyVideo = fuzz::WorkPath(QStringLiteral("copie.avi"));
    if (!fuzz::WriteInput(scn, data, size)) return 0;

    TSceneVideo video;
    video.FullPath = fuzz::WorkPath(QStringLiteral("video.avi"));
    video.FramesPerSecond = 25;
    video.FrameCount = 1000;
    video.Width = 720;
    video.Height = 576;
    video.Codec = QStringLiteral("dvsd");

    fuzz::Use(IsEmptySceneFile(scn));
    TSceneList list;
    const bool read = ReadSceneFile(scn, list, &video);
    for (int i = 0; i < list.Count(); ++i) {
        TSceneClass& s = list.Scene(i);
        KALVIO_FUZZ_CHECK(s.Number == i + 1);
        fuzz::Use(s.Length());
        s.ComputeStartEndTexts(video.FramesPerSecond);
        s.ComputeDurationText(29.97);
        fuzz::Use(s.Label());
    }
    if (!read) return 0;
    KALVIO_FUZZ_CHECK(list.Count() >= 1 && list.Count() <= 65535);

    // Saved beside another video and read back: the same scenes.
    list.VideoPath = copyVideo;
    KALVIO_FUZZ_CHECK(list.Save());
    TSceneList again;
    KALVIO_FUZZ_CHECK(ReadSceneFile(ReplaceExtension(copyVideo, QStringLiteral(".scn")), again, &video));
    KALVIO_FUZZ_CHECK(again.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TSceneClass& a = list.Scene(i);
        const TSceneClass& b = again.Scene(i);
        KALVIO_FUZZ_CHECK(a.StartFrame == b.StartFrame && a.EndFrame == b.EndFrame);
        KALVIO_FUZZ_CHECK(a.ThumbnailOffset == b.ThumbnailOffset);
        if (TitlesFit(a)) KALVIO_FUZZ_CHECK(a.Title == b.Title && a.Subtitle == b.Subtitle);
    }
    return 0;
}
