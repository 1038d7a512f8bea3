// The scene editor's changes to a scene list, without any widget: a title turned back into its
// template before scenes are renumbered, a scene cut in two at a position, a scene merged into
// the one before, every scene renumbered with its titles expanded again and its label rewritten.
#pragma once

#include <QString>

#include <cstdint>

#include "scenes/sceneclass.h"
#include "scenes/scenefile.h"

namespace kalvio {

// The title codes put back in an expanded title, in this order: the scene's number as a whole
// word (%N), "Scène" glued to it (Scène%N), the duration in the three formats (%U), the datecode
// texts (%D), the file name (%F), folder (%P), extension (%E), timecode (%T), codec (%C),
// picture (%I) and audio (%A) texts; case ignored.
QString UnexpandTitle(const QString& text, const TSceneClass& scene, const TSceneVideo* video);

// Cuts the scene that holds `position` strictly inside it: it ends there, and a new scene from
// there to its old end follows it, titled from its templates with " <<" after the title, and
// prepared when it can be. Every scene is then renumbered. Answers the new scene's index, or −1
// when a scene starts exactly there or none holds it (nothing changed).
int InsertSceneAt(TSceneList& list, int32_t position, const TSceneVideo* video);

// Merges scene `index` into the one before it (which then ends where it ended), then
// renumbers. False for the first scene or an index outside the list (nothing changed).
bool DeleteScene(TSceneList& list, int index, const TSceneVideo* video);

} // namespace kalvio
