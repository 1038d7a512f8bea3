// Where the commands meet what they act on: the file list (and its adapter for the engine), the
// command engine, the catalogue with its hooks wired (the playback module, made at first use,
// in which the scene commands show a video to prepare its scenes; the release of a file the
// playback holds before it is changed), and who answers the questions. kalvio-cli makes one per
// run, the desktop program one for its life. Lives on the thread that runs its event loop.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "commands/commandengine.h"
#include "commands/listadapter.h"
#include "commands/catalogue.h"
#include "files/filelist.h"

namespace kalvio {

class Tviewdm;
class TScenePreparer;

class TCommandSession {
public:
    // `questions` answers the confirmations (not owned; none: every one answers "&Non").
    explicit TCommandSession(IUserQuestions* questions);
    ~TCommandSession();
    TCommandSession(const TCommandSession&) = delete;
    TCommandSession& operator=(const TCommandSession&) = delete;

    TCustomFichierListBox2& List() { return list_; }
    TCommandEngine& Engine() { return engine_; }
    TdmAction& Catalogue() { return catalogue_; }
    // The playback module, or null before a command asked for it.
    Tviewdm* Playback() const { return view_.get(); }

    // A failure a command swallowed, with what failed underneath (empty when unknown). Set it
    // before running a command.
    TListeners<const QString& /*text*/, const QString& /*cause*/> OnIgnoredFailure;

    // Starts `command` on the list as it stands (its selection, its active entry); false when
    // the engine would not start it.
    bool Start(tCustomCmd* command, const QStringList& params = {});
    // Runs this thread's hand-overs until the running command has ended.
    void WaitForEnd();

    // The playback module, made at first use.
    Tviewdm& PlaybackModule();
    // Loads the entry into the playback module with the overlay settings (main thread).
    void ShowInPlayback(TEntry* entry);
    // Gives the playback module the overlay settings for that entry: its texts, its look, the
    // alignment chosen, shown or not (always while the overlay is edited).
    void ApplyPlaybackSettings(TEntry* entry);

private:
    void ReleasePlaybackFile();

    TdmAction catalogue_;
    TCustomFichierListBox2 list_;
    TEngineListAdapter adapter_;
    // Made at first use; they outlive the engine that uses them.
    std::unique_ptr<Tviewdm> view_;
    std::unique_ptr<TScenePreparer> preparer_;
    TCommandEngine engine_;
};

} // namespace kalvio
