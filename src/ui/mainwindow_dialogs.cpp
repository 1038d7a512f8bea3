// TUIForm: its dialogs. The value dialogs of the valued actions, the display time shift of the
// file shown, the overlay's editing (its dialog, the view's sliders, a drag on the picture), and
// the AVI structure window.
#include <QDateTime>

#include "analysis/displaysettings.h"
#include "commands/catalogue.h"
#include "commands/commandsession.h"
#include "files/fileentry.h"
#include "files/listedfile.h"
#include "files/settings.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "media/playback.h"
#include "ui/actions/actionids.h"
#include "ui/dialogs/editincrustform.h"
#include "ui/dialogs/valuedialogs.h"
#include "ui/mainwindow.h"
#include "ui/panes/infopanel.h"
#include "ui/panes/videoview.h"
#include "ui/windows/riffform.h"

namespace kalvio {

namespace {
const TaviFichier* AviOf(const TFichierPtr& entry) { return dynamic_cast<const TaviFichier*>(entry.get()); }
} // namespace

void TUIForm::BindDialogs()
{
    using namespace ids;
    TValueDialogHosts hosts;
    hosts.displayed = [this] { return AviOf(displayed_); };
    hosts.showShift = [this](TDateTime shift) {
        SetDisplayTimeShift(shift);
        RedrawOverlay();
    };
    hosts.restoreShift = [this] {
        const TaviFichier* avi = AviOf(displayed_);
        SetDisplayTimeShift(avi ? avi->DisplayShift() : 0);
        RedrawOverlay();
    };
    hosts.now = [] { return ToDateTime(QDateTime::currentDateTime()); };
    valueDialogs_ = std::make_unique<TValueDialogs>(this, *dialogs_, hosts);
    valueDialogs_->Bind(registry_);

    // The display shift of the file shown: its dates as the panel and the overlay show them.
    registry_.Get<TDoubleAction>(daDecalageDisplay).InternalApply = [this](const double& shift) {
        auto* avi = dynamic_cast<TaviFichier*>(displayed_.get());
        if (!avi) return;
        avi->SetDisplayShift(shift, TimeShiftText(shift));
        panel_->Show(displayed_);
        SetDisplayTimeShift(shift);
        RedrawOverlay();
    };

    // The overlay's editing. Its dialog is made when first shown (its font list reads every font
    // of the system); until then the window hears the overlay's settings itself, and the dialog
    // takes them over once made (IncrustForm).
    auto& editing = registry_.Get<TCheckAction>(caEditerIncrust);
    editing.InternalTrueApply = [this] { SetOverlayEditing(true); };
    editing.InternalFalseApply = [this] { SetOverlayEditing(false); };
    TEditIncrustForm::HearSettings(registry_, [this] { OverlaySettingsChanged(); });
    connections_.push_back(video_->OnCornerClicked.Connect([&editing] { editing.SetChecked(!editing.Checked()); }));
    connections_.push_back(video_->OnOverlayMoved.Connect([this](int x, int y) {
        if (x != Settings().IncrustX()) registry_.Get<TIntegerAction>(ids::iaIncrustX).SetValue(x);
        if (y != Settings().IncrustY()) registry_.Get<TIntegerAction>(ids::iaIncrustY).SetValue(y);
    }));
    video_->ShowOverlayPosition(Settings().IncrustX(), Settings().IncrustY());

    // The structure of the file shown, built by the catalogue's command on its own thread.
    TdmAction& catalogue = session_->Catalogue();
    riff_ = new TRiffForm(*dialogs_, this);
    riff_->HomePage = catalogue.HomePageUrl;
    TRiffForm* riff = riff_;
    catalogue.RiffReportCancelled = [riff] { return riff->Cancelled(); };
    catalogue.ShowRiffReport = [riff](const QString& path, const QString& markup) { riff->ShowReport(path, markup); };
    catalogue.CloseRiffReport = [riff] { riff->CloseReport(); };
    registry_.Get<TNopeAction>(naRiffHeader).InternalApply = [this] {
        if (!displayed_) return;
        riff_->Begin(displayed_->FullPath());
        RunCommand(&session_->Catalogue().RiffHeader, {});
    };
}

TEditIncrustForm& TUIForm::IncrustForm()
{
    if (incrust_) return *incrust_;
    incrust_ = new TEditIncrustForm(this, *dialogs_);
    incrust_->Bind(registry_);
    incrust_->SetEntry(displayed_);
    auto& editing = registry_.Get<TCheckAction>(ids::caEditerIncrust);
    connections_.push_back(incrust_->OnClosed.Connect([&editing] {
        if (editing.Checked()) editing.SetChecked(false);
    }));
    connections_.push_back(incrust_->OnChanged.Connect([this] { OverlaySettingsChanged(); }));
    return *incrust_;
}

// A setting of the overlay applied, or its alignment chosen in the dialog: the picture drawn again.
void TUIForm::OverlaySettingsChanged()
{
    if (incrust_) session_->Catalogue().IncrustAlignment = incrust_->Alignment();
    video_->ShowOverlayPosition(Settings().IncrustX(), Settings().IncrustY());
    RedrawOverlay();
}

// On: the overlay shows all the time, the view's sliders and the dialog appear, the end of the
// video starts it again. Off: the overlay takes back its timing, the time stamp comes back.
void TUIForm::SetOverlayEditing(bool on)
{
    Tviewdm& playback = session_->PlaybackModule();
    playback.SetOverlayEditing(on);
    video_->SetOverlayEditing(on);
    if (on) registry_.Get<TCheckAction>(ids::caAfficherIncrustation).SetChecked(true);
    RedrawOverlay();
    if (on) {
        TEditIncrustForm& dialog = IncrustForm();
        dialog.SetEntry(displayed_);
        dialog.ShowSettings();
        dialog.show();
        dialog.raise();
    } else if (incrust_) {
        incrust_->hide();
    }
}

// The overlay's settings given to the playback, and the picture drawn again when it stands still.
void TUIForm::RedrawOverlay()
{
    Tviewdm& playback = session_->PlaybackModule();
    session_->ApplyPlaybackSettings(displayed_.get());
    if (playback.Loaded() && !playback.Playing()) playback.Refresh();
}

} // namespace kalvio
