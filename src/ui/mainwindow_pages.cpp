// TUIForm: its application pages. The options page over the settings and the about page cover
// the client area; the help and script windows; quitting, writing to us, the home page and the
// window's place, all through the pages manager.
#include "commands/catalogue.h"
#include "commands/commandsession.h"
#include "framework/actionlist.h"
#include "framework/checkaction.h"
#include "framework/helpform.h"
#include "framework/settingactions.h"
#include "ui/actions/actionids.h"
#include "framework/bzscript.h"
#include "ui/mainwindow.h"
#include "ui/windows/dialogfichiermanui.h"
#include "ui/windows/scriptform.h"
#include "ui/options/aboutframe.h"
#include "ui/options/optionsframe.h"
#include "ui/options/pagesman.h"

namespace kalvio {

// The help window: every action of the window, the list's apart; closing it unchecks F1.
THelpForm& TUIForm::HelpWindow()
{
    if (help_) return *help_;
    help_ = new THelpForm(this);
    help_->AddList(QStringLiteral("Commandes"), *am_);
    help_->AddList(QStringLiteral("Commandes"), *al_);
    help_->AddList(QStringLiteral("Commandes"), *settings_);
    help_->AddList(QStringLiteral("Fichiers"), *ficman_);
    connections_.push_back(help_->OnClosed.Connect([this] {
        auto& help = registry_.Get<TCheckAction>(ids::caHelp);
        if (help.Checked()) help.SetChecked(false);
    }));
    return *help_;
}

void TUIForm::CreatePages()
{
    const TdmAction& catalogue = session_->Catalogue();
    TAboutAddresses addresses{catalogue.HomePageUrl, catalogue.HomePageUrl + QStringLiteral("documentation/"),
                              catalogue.HomePageUrl + QStringLiteral("forum/"), catalogue.MailAddress};
    pages_ = new TBzAppliMan(*this, *central_, registry_, addresses);
    // The pages and the help and script windows are made when first shown.
    pages_->SetOptionsFrame([this] { return new TOptionsFrame(registry_, *settings_, gp_, *dialogs_); });
    pages_->SetAboutFrame([] { return new TAboutFrame; });
    pages_->SetHelpWindow([this] { return &HelpWindow(); }, [this] { return help_ != nullptr; });

    pages_->SetScriptWindow([this] { return &ScriptWindow(); }, [this] { return script_ != nullptr; });
}

// The script window (F12), made when first needed. Its engine reaches every action of the
// window; closing it unchecks F12's action; Shift+Esc stops a script there as here. Its recent
// scripts (and the last one, reopened) come from the settings when they have been read.
TScriptForm& TUIForm::ScriptWindow()
{
    if (script_) return *script_;
    scriptUi_ = std::make_unique<TDialogFichierManUi>(*dialogs_, this);
    script_ = new TScriptForm(*scriptUi_, this);
    TBzScript& engine = script_->Engine();
    for (TBzActionList* list : {al_, ficman_, am_}) list->SetScriptEngine(&engine);
    engine.OnCompile = [previous = engine.OnCompile, this](TBzScript& e) {
        if (previous) previous(e);
        settings_->RegisterAllInScript(e);
    };
    script_->OnClosed = [this] {
        auto& script = registry_.Get<TCheckAction>(ids::caScript);
        if (script.Checked()) script.SetChecked(false);
    };
    script_->OnHelp = [this] { registry_.Get<TCheckAction>(ids::caHelp).SetChecked(true); };
    script_->addAction(Action(QString::fromLatin1(ids::naInterrompre)));
    if (prefsLoaded_) script_->LoadPrefs(gp_);
    return *script_;
}

} // namespace kalvio
