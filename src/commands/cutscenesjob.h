// What "Découper en scènes" keeps between the passes of one file: the file's scene list, read at
// the file's first pass so that every pass cuts from that one list, and let go after the last.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "scenes/sceneclass.h"
#include "scenes/scenefile.h"

namespace kalvio {

class TaviFichier;

class TCutScenesJob {
public:
    // The frames [first, last) of one scene.
    struct TSpan {
        int64_t first = 0, last = 0;
    };

    // Reads the scene list of `avi` (its ".scn") again; the number of its scenes, which is the
    // number of the file's passes.
    int Read(const TaviFichier& avi);
    // The span of scene `pass` (from 1) of `avi`'s list, read first unless it is the one kept;
    // none past the list. The list is let go after its last scene.
    std::optional<TSpan> Scene(const TaviFichier& avi, int pass);

private:
    struct TList {
        QString path; // the video's
        std::unique_ptr<TSceneVideo> video;
        TSceneList scenes;
    };
    TList& List(const TaviFichier& avi, bool readAgain);

    std::unique_ptr<TList> list_;
};

} // namespace kalvio
