// The window's own actions: interrupting, sorting, selecting, the total duration, quitting.
#include "ui/actions/actionids.h"
#include "ui/actions/actionrows.h"

namespace kalvio {

namespace {
QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
} // namespace

const TActionRows& WindowActionRows()
{
    using namespace ids;
    using C = TActionCategory;
    static const TActionRows rows = {
        {.id = naInterrompre, .category = C::Permanent, .caption = "Interrompre", .script = "break", .switchName = "brk",
         .keys = {Keys("Shift+Esc")}, .icon = "process-stop"},
        {.id = naInterrompreTous, .category = C::Permanent, .caption = "Interrompre tout", .script = "BreakAll",
         .switchName = "bk", .keys = {Keys("Esc")}},
        {.id = naOrdreAlpha, .category = C::Tri, .caption = "Ordre alphabétique", .script = "sortalpha", .switchName = "sa",
         .keys = {Keys("Alt+A")}},
        {.id = naTriTaille, .category = C::Tri, .caption = "Trier selon la taille", .script = "sortbysize",
         .switchName = "ss", .keys = {Keys("Alt+S")}},
        {.id = naTrierModify, .category = C::Tri, .caption = "Trier selon la date du fichier", .script = "sortbyfiledate",
         .switchName = "sf", .keys = {Keys("Alt+F")}},
        {.id = naTriDatecode, .category = C::Tri, .caption = "Trier selon le datecode", .script = "sortbydate",
         .switchName = "sd", .keys = {Keys("Alt+D")}},
        {.id = naTriTimecode, .category = C::Tri, .caption = "Tri selon le timecode", .script = "sorttimecode",
         .switchName = "st", .keys = {Keys("Alt+T")}},
        {.id = naTriDuree, .category = C::Tri, .caption = "Tri selon la durée", .script = "sortduration", .switchName = "su",
         .keys = {Keys("Alt+U")}},
        {.id = naSelectionnerTout, .category = C::Liste, .caption = "Selectionner tout",
         .hint = "Sélectionner toutes les vidéos de la liste", .script = "SelectAll", .switchName = "a",
         .keys = {Keys("Ctrl+A")}, .icon = "edit-select-all"},
        {.id = naOterSelection, .category = C::Liste, .caption = "Enlever la sélection", .script = "remove",
         .switchName = "del", .keys = {Keys("Del")}, .saved = false},
        {.id = naDureeTotale, .category = C::Liste, .caption = "Durée totale des vidéos", .script = "durtot",
         .switchName = "dt", .keys = {Keys("Ctrl+J")}},
        // Quitting, as the application pages give it.
        {.id = naQuit, .category = C::Permanent, .caption = "Quitter", .script = "Quit", .icon = "application-exit"},
    };
    return rows;
}

} // namespace kalvio
