/*
 * Keeps one scene list in step with the playback range, the list view, the panel and the title
 * editor. Load fills the list for a video, and Select makes one scene current, which the title,
 * picture, insert and delete operations then work on. Preparing a scene can let events run, so a
 * Load arriving meanwhile is put off until PrepareKept has finished. After PrepareKept returns
 * false, references to scenes must no longer be used. Edits set the list's Modified flag, which
 * decides whether Close and AskToSave ask their question.
 */
#include "ui/sceneeditor.h"

#include <QFileInfo>

#include "commands/scenepreparer.h"
#include "files/fileentry.h"
#include "media/playback.h"
#include "scenes/sceneedit.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/panes/scenelistview.h"
#include "ui/panes/scenepanel.h"
#include "ui/panes/videoview.h"
#include "ui/windows/titleeditor.h"

namespace kalvio {

TSceneEditor::TSceneEditor(TSceneBase& panel, TSFrame& list, TEditerTitresForm& titles, TVueFrame& view,
                           Tviewdm& playback, TDialogService& dialogs)
    : panel_(panel), view_(list), titles_(titles), video_(view), playback_(playback), dialogs_(dialogs)
{
    // These callbacks capture this editor, so it has to stay alive for as long as the widgets can
    // call them.
    view_.OnSelect = [this](int index) { Select(index); };
    panel_.OnPictureClicked = [this] {
        // The thumbnail offset counts from the scene's start: a scene starting at frame 500 with
        // offset 40 goes to frame 540.
        if (current_ >= 0) video_.ToPosition(list_.Scene(current_).StartFrame + list_.Scene(current_).ThumbnailOffset);
    };
    titles_.OnApply = [this](const QString& title, const QString& subtitle) {
        if (current_ < 0) return;
        TSceneClass& s = list_.Scene(current_);
        s.Title = ExpandTitle(title, s, &sceneVideo_);
        s.Subtitle = ExpandTitle(subtitle, s, &sceneVideo_);
        list_.Modified = true;
        ShowList(current_);
    };
    titles_.OnApplyAll = [this](const QString& title, const QString& subtitle) {
        for (int i = 0; i < list_.Count(); ++i) {
            TSceneClass& s = list_.Scene(i);
            // EndFrame is the first frame after the scene, hence the - 1. The range is narrowed
            // before the scene is prepared, and the Select at the end puts the current scene's
            // range back.
            playback_.SetRange(s.StartFrame, s.EndFrame - 1);
            // A false result means another list was loaded during the preparation, so the
            // reference and the loop's bounds no longer apply.
            if (!s.Prepared && !PrepareKept(s)) return;
            s.Title = ExpandTitle(title, s, &sceneVideo_);
            s.Subtitle = ExpandTitle(subtitle, s, &sceneVideo_);
        }
        list_.Modified = true;
        ShowList(current_);
        if (current_ >= 0) Select(current_);
    };
}

void TSceneEditor::Load(const TFichierPtr& entry)
{
    // A scene of the present list is still referenced by the preparation, so replacing the list
    // now would pull it away. A later request overwrites an earlier one, and the last one wins.
    if (preparing_ > 0) {
        pendingLoad_ = entry;
        return;
    }
    entry_ = entry;
    current_ = -1;
    const auto* avi = dynamic_cast<const TaviFichier*>(entry.get());
    // A null entry also ends here, since the cast of a null pointer gives null.
    if (!avi) {
        list_.Clear();
        return;
    }
    sceneVideo_ = TSceneVideo::FromEntry(*avi);
    list_.Load(avi->FullPath(), &sceneVideo_);
    if (open_) {
        ShowList(list_.Count() > 0 ? 0 : -1);
        if (list_.Count() > 0) Select(0);
    }
}

void TSceneEditor::Open()
{
    open_ = true;
    ShowList(list_.Count() > 0 ? 0 : -1);
    if (list_.Count() > 0) Select(0);
}

QString TSceneEditor::Question() const
{
    return QStringLiteral("Voulez-vous enregistrer les scènes dans le fichier scn associé à ") + list_.VideoPath
           + QStringLiteral("?\r\nSi vous répondez non, alors toutes les modifications seront perdues.");
}

void TSceneEditor::Close()
{
    if (list_.Modified) {
        if (dialogs_.Confirm(QStringLiteral("Kalvio"), Question(), {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes)
            Save();
        else
            Load(entry_);
    }
    open_ = false;
    current_ = -1;
    panel_.Clear();
    titles_.hide();
    if (playback_.Loaded()) playback_.SetRange(0, sceneVideo_.FrameCount);
}

void TSceneEditor::AskToSave()
{
    if (!open_ || !list_.Modified) return;
    if (dialogs_.Confirm(QStringLiteral("Kalvio"), Question(), {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes) Save();
    // Clearing the flag after the answer keeps a following Close from asking the same question
    // again.
    list_.Modified = false;
}

void TSceneEditor::Select(int index)
{
    if (index < 0 || index >= list_.Count()) return;
    current_ = index;
    TSceneClass& s = list_.Scene(index);
    s.Number = index + 1;
    // A scene from 100 to 200 plays 100 to 199. The max keeps the stop from falling before the
    // start when the scene is empty.
    if (playback_.Loaded()) playback_.SetRange(s.StartFrame, std::max(s.StartFrame, s.EndFrame - 1));
    // On false the scene is gone and the load has already made its own selection, so nothing more
    // may be done with it.
    if (!s.Prepared && !PrepareKept(s)) return;
    panel_.Show(s);
    if (view_.Current() != index) ShowList(index);
    video_.ToStart();
}

bool TSceneEditor::PrepareKept(TSceneClass& scene)
{
    {
        // The counter goes down when the inner block ends, even on an exception, and so before the
        // test below reads it.
        struct TCount {
            int& n;
            explicit TCount(int& count) : n(count) { ++n; }
            ~TCount() { --n; }
        } count(preparing_);
        PrepareScene(scene);
    }
    // Only the outermost preparation runs the waiting load: a nested one brings the count from 2
    // to 1 and returns, the outer one then reaches 0.
    if (preparing_ > 0 || !pendingLoad_) return true;
    const TFichierPtr entry = std::move(*pendingLoad_);
    // A moved-from optional still counts as filled. It is emptied before Load, which may select
    // and prepare a scene and so come back here.
    pendingLoad_.reset();
    Load(entry);
    return false;
}

bool TSceneEditor::Insert()
{
    if (!open_ || !playback_.Loaded()) return false;
    // The cut is at the position in the whole sceneVideo_, whatever scene is selected.
    const int32_t position = int32_t(playback_.Position());
    playback_.SetRange(0, sceneVideo_.FrameCount);
    const int added = InsertSceneAt(list_, position, &sceneVideo_);
    // When nothing was cut, selecting the current scene again narrows the range that was just
    // widened.
    if (added < 0) {
        if (current_ >= 0) Select(current_);
        return false;
    }
    ShowList(added);
    Select(added);
    return true;
}

bool TSceneEditor::Delete()
{
    if (!open_ || !DeleteScene(list_, current_, &sceneVideo_)) return false;
    // The scene before the deleted one becomes current: deleting index 3 selects index 2.
    const int before = current_ - 1;
    ShowList(before);
    Select(before);
    return true;
}

bool TSceneEditor::Save()
{
    if (list_.VideoPath.isEmpty()) return false;
    const bool saved = list_.Save();
    if (saved)
        list_.Modified = false;
    else
        dialogs_.ShowError(QStringLiteral("Impossible d'enregistrer le fichier scn de ") + list_.VideoPath, QString());
    return saved;
}

void TSceneEditor::ShowTitleEditor(bool on)
{
    if (!on || current_ < 0) return titles_.hide();
    TSceneClass& s = list_.Scene(current_);
    // The editor works on the unexpanded form of the texts. The callback expands a template for
    // whichever scene is current when it is called, and gives it back unchanged when there is
    // none.
    titles_.Edit(UnexpandTitle(s.Title, s, &sceneVideo_), UnexpandTitle(s.Subtitle, s, &sceneVideo_),
                 [this](const QString& templ) {
                     if (current_ < 0) return templ;
                     return ExpandTitle(templ, list_.Scene(current_), &sceneVideo_);
                 });
    titles_.show();
    titles_.raise();
}

void TSceneEditor::TakePicture()
{
    if (!open_ || current_ < 0 || !playback_.Loaded()) return;
    TSceneClass& s = list_.Scene(current_);
    // Select set the range's start to the scene's first frame, so position 540 in a range starting
    // at 500 stores 40.
    s.ThumbnailOffset = int32_t(playback_.Position() - playback_.RangeStart());
    DrawThumbnail(s.Thumbnail, playback_.CurrentImage());
    list_.Modified = true;
    panel_.Show(s);
}

void TSceneEditor::ShowList(int current)
{
    view_.ShowList(list_, QFileInfo(list_.VideoPath).fileName(), current);
    // An index outside the list leaves the panel as it was.
    if (current >= 0 && current < list_.Count()) panel_.Show(list_.Scene(current));
}

} // namespace kalvio
