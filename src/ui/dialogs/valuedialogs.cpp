/*
 * Connects the actions that need a value to the dialogs that ask for it. Bind gives each action an
 * InternalPrepare step that fills the form from the displayed file, the settings or the present
 * moment, runs it modal, and writes the value only on success; a false result leaves the value as
 * it was. The time shift also reports its changes to the hosts, and its advanced mode is kept in
 * step with a check action. The forms are reused from one run to the next, so each step fills its
 * form before showing it.
 */
#include "ui/dialogs/valuedialogs.h"

#include "files/fileentry.h"
#include "files/settings.h"
#include "framework/checkaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionregistry.h"
#include "ui/dialogs/codecform.h"
#include "ui/dialogs/decalageform.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/dialogs/frequenceform.h"
#include "ui/dialogs/intervalleform.h"
#include "ui/dialogs/introduireform.h"

namespace kalvio {

TValueDialogs::TValueDialogs(QWidget* parent, TDialogService& dialogs, TValueDialogHosts hosts)
    : dialogs_(dialogs),
      hosts_(std::move(hosts)),
      decalage_(new TDecalageForm(parent)),
      introduire_(new TIntroduireForm(parent)),
      intervalle_(new TIntervalleForm(parent)),
      codec_(new TCodecForm(parent)),
      frequence_(new TFrequenceForm(parent))
{
    connections_.push_back(decalage_->OnShiftChanged.Connect([this](TDateTime shift) {
        if (hosts_.showShift) hosts_.showShift(shift);
    }));
}

TValueDialogs::~TValueDialogs() = default;

// The shift of the displayed file's dates: its recording date (the present moment without one)
// shifted by what it has now; the picture follows the dialog while it is open.
bool TValueDialogs::AskShift(double& value)
{
    const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
    // now must be set, since it is called without a test, whereas the other hosts may be left
    // empty.
    const TDateTime recorded = entry && entry->Datecode() > 0 ? entry->Datecode() : hosts_.now();
    decalage_->Prepare(recorded, entry ? entry->DisplayShift() : 0);
    decalage_->SetAdvanced(Settings().AdvancedDecalage());
    const bool accepted = dialogs_.RunDialog(*decalage_);
    // Run after a cancel as well, because the preview may have changed the picture before the
    // dialog closed.
    if (hosts_.restoreShift) hosts_.restoreShift();
    if (accepted) value = decalage_->Shift();
    return accepted;
}

void TValueDialogs::Bind(const TActionRegistry& registry)
{
    using namespace ids;
    for (const char* id : {ccDecalerHoraire, ccDecalageHoraire, daDecalageDisplay})
        registry.Get<TDoubleAction>(id).InternalPrepare = [this](double& value) { return AskShift(value); };

    // Linked in both directions: the check action switches the dialog, and a switch made in the
    // dialog sets the action. The action is held by reference, so it must outlive the connection
    // made below.
    auto& advanced = registry.Get<TCheckAction>(caAdvancedDecalage);
    advanced.OnAfterTrueApply = [this] { decalage_->SetAdvanced(true); };
    advanced.OnAfterFalseApply = [this] { decalage_->SetAdvanced(false); };
    connections_.push_back(decalage_->OnAdvancedChanged.Connect([&advanced](bool on) { advanced.SetChecked(on); }));

    registry.Get<TDoubleAction>(ccIntroduireDatecode).InternalPrepare = [this](double& value) {
        introduire_->SetValue(hosts_.now());
        if (!dialogs_.RunDialog(*introduire_)) return false;
        value = introduire_->Value();
        return true;
    };
    registry.Get<TIntegerAction>(ccCreerScnByIntervalle).InternalPrepare = [this](int& value) {
        intervalle_->Prepare(Settings().Intervalle());
        if (!dialogs_.RunDialog(*intervalle_)) return false;
        value = intervalle_->Value();
        return true;
    };
    registry.Get<TWidestringAction>(ccModifierCodec).InternalPrepare = [this](QString& value) {
        const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
        codec_->Prepare(entry ? entry->Codec() : QString());
        if (!dialogs_.RunDialog(*codec_)) return false;
        value = codec_->Value();
        return true;
    };
    registry.Get<TDoubleAction>(ccFrequenceVideo).InternalPrepare = [this](double& value) {
        const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
        frequence_->Prepare(entry ? entry->FramesPerSecond() : 0);
        if (!dialogs_.RunDialog(*frequence_)) return false;
        const std::optional<double> rate = frequence_->Value();
        // An accepted dialog may still hold no rate; that counts as a cancel and value is not
        // touched.
        if (rate) value = *rate;
        return rate.has_value();
    };
}

} // namespace kalvio
