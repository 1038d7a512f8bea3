// TUIForm: its application pages. The options page over the settings and the about page cover
// the client area; the help and script windows; quitting, writing to us, the home page and the
// window's place, all through the pages manager.
#include "commands/catalogue.h"
#include "commands/commandsession.h"
#include "ui/mainwindow.h"
#include "ui/options/aboutframe.h"
#include "ui/options/optionsframe.h"
#include "ui/options/pagesman.h"

namespace kalvio {

void TUIForm::CreatePages()
{
    const TdmAction& catalogue = session_->Catalogue();
    TAboutAddresses addresses{catalogue.HomePageUrl, catalogue.HomePageUrl + QStringLiteral("documentation/"),
                              catalogue.HomePageUrl + QStringLiteral("forum/"), catalogue.MailAddress};
    pages_ = new TBzAppliMan(*this, *central_, registry_, addresses);
    pages_->SetOptionsFrame(new TOptionsFrame(registry_, *settings_, gp_, *dialogs_));
    pages_->SetAboutFrame(new TAboutFrame);
}

} // namespace kalvio
