// TSceneEditor: the scene editor of the displayed video: its scene list (read from the ".scn"
// whenever a video becomes current), the list view and the panel, the title editor; selecting a
// scene narrows the play range to it and shows its first frame; scenes inserted at the playback
// position, merged, titled and saved back to the ".scn". Its questions go through the dialog
// service.
#pragma once

#include <optional>

#include <QObject>

#include "files/entrypool.h"
#include "scenes/sceneclass.h"
#include "scenes/scenefile.h"

namespace kalvio {

class TDialogService;
class TEditerTitresForm;
class TSceneBase;
class TSFrame;
class TVueFrame;
class Tviewdm;

class TSceneEditor {
public:
    TSceneEditor(TSceneBase& panel, TSFrame& list, TEditerTitresForm& titles, TVueFrame& view, Tviewdm& playback,
                 TDialogService& dialogs);

    // The displayed video: its scenes loaded (nothing for a file that is not a video).
    void Load(const TFichierPtr& entry);
    bool IsOpen() const { return open_; }
    void Open();
    // Asks to save a modified list first (Yes saves, No reads the ".scn" again).
    void Close();
    // Before another file is shown or the window closes: the same question; No leaves the file.
    void AskToSave();

    void Select(int index);
    int Current() const { return current_; }
    // At the playback position; false when no scene was cut.
    bool Insert();
    bool Delete();
    bool Save();
    void ShowTitleEditor(bool on);
    // The picture shown becomes the current scene's picture (a click on the video).
    void TakePicture();

    const TSceneList& Scenes() const { return list_; }

private:
    void ShowList(int current);
    QString Question() const;
    // Prepares the scene. Its seeks let events run, so a file shown meanwhile is loaded only once
    // the preparation has ended; false when that load replaced the scenes (the one given is gone).
    bool PrepareKept(TSceneClass& scene);

    TSceneBase& panel_;
    TSFrame& view_;
    TEditerTitresForm& titles_;
    TVueFrame& video_;
    Tviewdm& playback_;
    TDialogService& dialogs_;
    TFichierPtr entry_;
    TSceneVideo sceneVideo_; // what the scenes know of the video
    TSceneList list_;
    bool open_ = false;
    int current_ = -1;
    int preparing_ = 0;                      // scenes being prepared (nested when events run)
    std::optional<TFichierPtr> pendingLoad_; // the file shown while they were
};

} // namespace kalvio
