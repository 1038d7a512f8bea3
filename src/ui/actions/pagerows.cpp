// The application pages' actions: the options and about pages, the help and script windows,
// quitting, a mail to us, the home page, and the place of the main window kept between runs.
#include "ui/actions/actionids.h"
#include "ui/actions/actionrows.h"

namespace kalvio {

namespace {
QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
} // namespace

// clang-format off
const TActionRows& PageActionRows()
{
    using namespace ids;
    using C = TActionCategory;
    using K = TActionKind;
    static const TActionRows rows = {
        {.id = caScript, .kind = K::Check, .category = C::Internal, .caption = "Script", .script = "Script",
         .keys = {Keys("F12")}, .icon = "utilities-terminal", .saved = false},
        {.id = caHelp, .kind = K::Check, .category = C::Internal, .caption = "Aide", .script = "Help", .keys = {Keys("F1")},
         .icon = "help-browser"},
        {.id = caAbout, .kind = K::Check, .category = C::Internal, .caption = "A propos", .script = "About",
         .keys = {Keys("F11")}, .icon = "help-about", .saved = false},
        {.id = caOptions, .kind = K::Check, .category = C::Internal, .caption = "Options", .script = "Options",
         .keys = {Keys("F10")}, .icon = "preferences-system", .saved = false},
        {.id = caCustom, .kind = K::Check, .category = C::Internal, .caption = "Frame Personnalisée", .script = "Custom",
         .keys = {Keys("Alt+F10")}},
        {.id = naQuit, .category = C::Internal, .caption = "Quitter", .script = "Quit", .keys = {Keys("Alt+F4")},
         .icon = "application-exit"},
        {.id = naEMail, .category = C::Internal, .caption = "E-mail", .script = "EMail", .keys = {Keys("Alt+F5")},
         .icon = "mail-message-new"},
        {.id = naHomePage, .category = C::Internal, .caption = "Homepage", .script = "HomePage", .keys = {Keys("Alt+F6")},
         .icon = "go-home"},
        {.id = raFormSave, .kind = K::Rect, .category = C::Internal, .script = "FormSave", .applyAtLoad = true},
    };
    return rows;
}
// clang-format on

} // namespace kalvio
