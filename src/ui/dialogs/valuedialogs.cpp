/*
 * Ties actions that need a number or a text to modal forms which supply it. Bind installs a
 * prepare callback on each such action; when it is called, the callback fills the form from the
 * displayed file, the settings or the clock, runs it, and writes the caller's value only if a
 * result was accepted. The forms are kept between runs, so each callback sets its form again
 * before showing it. The callbacks capture this object, which must therefore outlive their use.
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

namespace {

// The dialog, made with `parent` the first time.
template <typename T> T& Made(T*& form, QWidget* parent)
{
    // The pointer is taken by reference, so the new form is stored in the caller's member and
    // later calls return the same one.
    if (!form) form = new T(parent);
    return *form;
}

} // namespace

TValueDialogs::TValueDialogs(QWidget* parent, TDialogService& dialogs, TValueDialogHosts hosts)
    : parent_(parent), dialogs_(dialogs), hosts_(std::move(hosts))
{
}

TDecalageForm& TValueDialogs::Decalage()
{
    // Returning early here also keeps the connections below from being added a second time.
    if (decalage_) return *decalage_;
    Made(decalage_, parent_);
    connections_.push_back(decalage_->OnShiftChanged.Connect([this](TDateTime shift) {
        if (hosts_.showShift) hosts_.showShift(shift);
    }));
    ListenToAdvanced();
    return *decalage_;
}

TIntroduireForm& TValueDialogs::Introduire() { return Made(introduire_, parent_); }
TIntervalleForm& TValueDialogs::Intervalle() { return Made(intervalle_, parent_); }
TCodecForm& TValueDialogs::Codec() { return Made(codec_, parent_); }
TFrequenceForm& TValueDialogs::Frequence() { return Made(frequence_, parent_); }

void TValueDialogs::ListenToAdvanced()
{
    // Called both by Bind and when the form is made; whichever comes second finds both pointers
    // set and connects, so the order does not matter.
    if (!decalage_ || !advanced_) return;
    TCheckAction* advanced = advanced_;
    connections_.push_back(decalage_->OnAdvancedChanged.Connect([advanced](bool on) { advanced->SetChecked(on); }));
}

TValueDialogs::~TValueDialogs() = default;

// The shift of the displayed file's dates: its recording date (the present moment without one)
// shifted by what it has now; the picture follows the dialog while it is open.
bool TValueDialogs::AskShift(double& value)
{
    const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
    // A datecode of 0 or less counts as no date: 45292.5 is used as it stands, 0 gives the present
    // moment. hosts_.now is called without a test, so it must be set.
    const TDateTime recorded = entry && entry->Datecode() > 0 ? entry->Datecode() : hosts_.now();
    TDecalageForm& dialog = Decalage();
    dialog.Prepare(recorded, entry ? entry->DisplayShift() : 0);
    dialog.SetAdvanced(Settings().AdvancedDecalage());
    const bool accepted = dialogs_.RunDialog(dialog);
    // Done on acceptance and on cancel alike, since the preview may have changed the picture in
    // both cases.
    if (hosts_.restoreShift) hosts_.restoreShift();
    if (accepted) value = dialog.Shift();
    return accepted;
}

void TValueDialogs::Bind(const TActionRegistry& registry)
{
    using namespace ids;
    for (const char* id : {ccDecalerHoraire, ccDecalageHoraire, daDecalageDisplay})
        registry.Get<TDoubleAction>(id).InternalPrepare = [this](double& value) { return AskShift(value); };

    // A dialog not made yet takes the mode from the setting when it opens.
    advanced_ = &registry.Get<TCheckAction>(caAdvancedDecalage);
    // The action drives the form here; ListenToAdvanced carries the opposite direction.
    advanced_->OnAfterTrueApply = [this] {
        if (decalage_) decalage_->SetAdvanced(true);
    };
    advanced_->OnAfterFalseApply = [this] {
        if (decalage_) decalage_->SetAdvanced(false);
    };
    ListenToAdvanced();

    registry.Get<TDoubleAction>(ccIntroduireDatecode).InternalPrepare = [this](double& value) {
        TIntroduireForm& dialog = Introduire();
        dialog.SetValue(hosts_.now());
        if (!dialogs_.RunDialog(dialog)) return false;
        value = dialog.Value();
        return true;
    };
    registry.Get<TIntegerAction>(ccCreerScnByIntervalle).InternalPrepare = [this](int& value) {
        TIntervalleForm& dialog = Intervalle();
        dialog.Prepare(Settings().Intervalle());
        if (!dialogs_.RunDialog(dialog)) return false;
        value = dialog.Value();
        return true;
    };
    registry.Get<TWidestringAction>(ccModifierCodec).InternalPrepare = [this](QString& value) {
        const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
        TCodecForm& dialog = Codec();
        dialog.Prepare(entry ? entry->Codec() : QString());
        if (!dialogs_.RunDialog(dialog)) return false;
        value = dialog.Value();
        return true;
    };
    registry.Get<TDoubleAction>(ccFrequenceVideo).InternalPrepare = [this](double& value) {
        const TaviFichier* entry = hosts_.displayed ? hosts_.displayed() : nullptr;
        TFrequenceForm& dialog = Frequence();
        dialog.Prepare(entry ? entry->FramesPerSecond() : 0);
        if (!dialogs_.RunDialog(dialog)) return false;
        // An accepted form can still hold no rate; the action is then refused as on cancel, and
        // value stays untouched.
        const std::optional<double> rate = dialog.Value();
        if (rate) value = *rate;
        return rate.has_value();
    };
}

} // namespace kalvio
