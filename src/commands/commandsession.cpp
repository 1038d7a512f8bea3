/*
 * Joins the file list, the command engine, the catalogue and the playback module into one session.
 * Start passes a command to the engine, and the catalogue's hooks come back through RunOnMain to
 * show a video or release it. The playback module and its scene preparer are built together, and
 * the preparer gets the same way onto the main thread.
 */
#include "commands/commandsession.h"

#include "commands/overlaysettings.h"
#include "commands/scenepreparer.h"
#include "commands/viewsource.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "analysis/overlay.h"
#include "media/playback.h"

namespace kalvio {

TCommandSession::TCommandSession(IUserQuestions* questions) : adapter_(list_)
{
    list_.Pool().SetDefaultClass(FichierClassOf<TAfficherFichier>());
    engine_.SourceFichierListbox = &adapter_;
    engine_.DestFichierListbox = &adapter_;
    engine_.Questions = questions;
    catalogue_.OnIgnoredFailure = [this](const QString& text, const QString& cause) {
        if (OnIgnoredFailure) OnIgnoredFailure(text, cause);
    };
    catalogue_.ShowInPlayback = [this](TEntry* entry) { engine_.RunOnMain([this, entry] { ShowInPlayback(entry); }); };
    // The path is ignored: whatever file the playback module holds is released.
    catalogue_.ReleasePlaybackFile = [this](const QString&) { engine_.RunOnMain([this] { ReleasePlaybackFile(); }); };
}

TCommandSession::~TCommandSession()
{
    // A command still running ends before the hooks it calls go.
    engine_.AbortAll();
    engine_.WaitForIdle(-1);
    catalogue_.OnIgnoredFailure = nullptr;
    catalogue_.ShowInPlayback = nullptr;
    catalogue_.ReleasePlaybackFile = nullptr;
}

bool TCommandSession::Start(tCustomCmd* command, const QStringList& params)
{
    // An empty parameter list reaches the engine as a null pointer, not as a list of length zero.
    return engine_.Run(command, params.isEmpty() ? nullptr : &params);
}

void TCommandSession::WaitForEnd() { engine_.WaitForIdle(-1); }

Tviewdm& TCommandSession::PlaybackModule()
{
    if (!view_) {
        view_ = std::make_unique<Tviewdm>();
        preparer_ = std::make_unique<TScenePreparer>(
            *view_, [this](const std::function<void()>& work) { engine_.RunOnMain(work); });
    }
    return *view_;
}

void TCommandSession::ShowInPlayback(TEntry* entry)
{
    const auto* avi = dynamic_cast<const TaviFichier*>(entry);
    if (!avi) return;
    // Must come before the load: it makes the module if needed, so view_ is not null on the next
    // line.
    ApplyPlaybackSettings(entry);
    view_->LoadFile(ViewSourceOf(*avi));
}

void TCommandSession::ApplyPlaybackSettings(TEntry* entry)
{
    const auto* avi = dynamic_cast<const TaviFichier*>(entry);
    if (!avi) return;
    PlaybackModule();
    const TSettingValues settings = Settings().Values();
    Tdv_Superposer& overlay = view_->Superposer();
    ApplyPlaybackIncrust(settings, Catalogue().IncrustAlignment, avi, avi->FramesPerSecond(), overlay,
                         view_->Detector());
    // While the overlay is edited it shows all the time.
    overlay.SetActive(settings.DisplayInlay || view_->OverlayEditing());
    if (view_->OverlayEditing()) overlay.SetWhen(Tdv_Superposer::wAlways);
}

void TCommandSession::ReleasePlaybackFile()
{
    // Tests view_ directly instead of calling PlaybackModule, so a release never builds the
    // module.
    if (view_ && view_->Loaded()) view_->ReleaseFile();
}

} // namespace kalvio
