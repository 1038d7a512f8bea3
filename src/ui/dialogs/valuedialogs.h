// TValueDialogs: the dialogs that give the valued actions their value when the user runs them:
// the time shift (the conversion, the display shift of the file, the shift added to a file), the
// datecode to introduce, the interval of the scenes, the codec and the frame rate. Each is made
// the first time it is needed (not with the main window) and shown modal by the dialog service;
// cancelling it cancels the action.
#pragma once

#include <functional>
#include <memory>

#include "text/datetime.h"
#include "text/listeners.h"

class QWidget;

namespace kalvio {

class TActionRegistry;
class TaviFichier;
class TCheckAction;
class TCodecForm;
class TDecalageForm;
class TDialogService;
class TFrequenceForm;
class TIntervalleForm;
class TIntroduireForm;

struct TValueDialogHosts {
    // The file shown (null: none).
    std::function<const TaviFichier*()> displayed;
    // The shift the picture shows while the time shift dialog is open.
    std::function<void(TDateTime shift)> showShift;
    // The dialog closed: the picture shows the displayed file's own shift again.
    std::function<void()> restoreShift;
    // The present moment.
    std::function<TDateTime()> now;
};

class TValueDialogs {
public:
    TValueDialogs(QWidget* parent, TDialogService& dialogs, TValueDialogHosts hosts);
    ~TValueDialogs();

    // The prepare steps of the valued actions, and the advanced mode kept with its setting.
    void Bind(const TActionRegistry& registry);

    // The dialogs, made when first asked for.
    TDecalageForm& Decalage();
    TIntroduireForm& Introduire();
    TIntervalleForm& Intervalle();
    TCodecForm& Codec();
    TFrequenceForm& Frequence();

private:
    bool AskShift(double& value);
    // The time shift dialog's advanced mode sets the action's check (both made).
    void ListenToAdvanced();

    QWidget* const parent_;
    TDialogService& dialogs_;
    TValueDialogHosts hosts_;
    TCheckAction* advanced_ = nullptr; // bound
    // Owned by parent_ once made.
    TDecalageForm* decalage_ = nullptr;
    TIntroduireForm* introduire_ = nullptr;
    TIntervalleForm* intervalle_ = nullptr;
    TCodecForm* codec_ = nullptr;
    TFrequenceForm* frequence_ = nullptr;
    TConnections connections_;
};

} // namespace kalvio
