// The window's own actions: interrupting, sorting, selecting, the total duration, playing, the
// volume, the video view's steps, quitting.
#include "ui/actions/actionids.h"
#include "ui/actions/actionrows.h"

namespace kalvio {

namespace {
// Reads one shortcut written the way Qt spells it, such as "Ctrl+PgDown" or "Shift+Esc". An action
// that answers to several shortcuts lists one sequence for each, as caFullscreen does with its
// three. The names "Return" and "Enter" stand for two different keys in Qt, the main one and the
// one on the numeric pad, so a row that should react to both needs an entry for each; caFullscreen
// and caVideoSeule do this, building the second one from key codes with the keypad modifier.
QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
// Builds a shortcut for a key of the numeric pad, with no other modifier. The keypad modifier is
// what tells the pad's plus and minus from those of the main keyboard: Pad(Qt::Key_Plus) stands
// for the pad's plus alone, and typing "+" on the main keys does not change the volume through it.
// The function of the same name beside the command actions also adds Ctrl, so the two are not
// interchangeable. A pad shortcut with Alt or Ctrl is written out in its row instead, as for the
// pad's Enter in caFullscreen.
QKeySequence Pad(Qt::Key key) { return QKeySequence(QKeyCombination(Qt::KeypadModifier, key)); }
} // namespace

// clang-format off
const TActionRows& WindowActionRows()
{
    using namespace ids;
    using C = TActionCategory;
    // Designated initialisers must follow the order in which the row type declares its fields, so
    // a new field goes in its place and not at the end of the row; fields left out keep their
    // defaults. For a Check action, .caption is the text while it is checked and .uncheckedCaption
    // the text while it is not, and both say what a click will do: caFullscreen reads "Quitter
    // plein écran" when checked and "Plein écran" otherwise. The prefix of an id does not settle
    // its kind: saInsererScene gives none here, while saOpenFiles in the list's table is Strings.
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
        {.id = caPlayPause, .kind = TActionKind::Check, .category = C::Mono, .caption = "Pause", .uncheckedCaption = "Play",
         .script = "play", .switchName = "py", .keys = {Keys("Space")}, .icon = "media-playback-start"},
        {.id = naIncVolume, .category = C::Mono, .caption = "Augmenter le volume", .script = "incvol", .switchName = "iv",
         .keys = {Pad(Qt::Key_Plus)}},
        {.id = naDecVolume, .category = C::Mono, .caption = "Diminuer le volume", .script = "decvol", .switchName = "dv",
         .keys = {Pad(Qt::Key_Minus)}},
        {.id = caFullscreen, .kind = TActionKind::Check, .category = C::Mono, .caption = "Quitter plein écran",
         .uncheckedCaption = "Plein écran", .hint = "Cliquez pour quitter le plein écran",
         .uncheckedHint = "Cliquez pour afficher la vidéo en plein écran", .script = "fullscreen", .switchName = "fs",
         .keys = {Keys("Alt+Return"), QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter)),
                  Keys("Ctrl+F11")},
         .icon = "view-fullscreen"},
        {.id = naCopierImageDansPP, .category = C::Mono, .caption = "CopierImageDansPP", .script = "copyimage",
         .switchName = "ci", .keys = {Keys("Ctrl+F5")}, .icon = "edit-copy"},
        // The display time shift of the file shown; its structure.
        {.id = daDecalageDisplay, .kind = TActionKind::Float, .category = C::Mono,
         .hint = "Corriger le décalage horaire des dates affichées", .script = "DecalageDisplay", .icon = "appointment-new"},
        {.id = naRiffHeader, .category = C::Mono, .caption = "RiffHeader", .script = "RiffHeader",
         .keys = {Keys("Ctrl+H")}, .icon = "edit-find", .saved = false},
        // The overlay's editing: its dialog, its sliders, a drag on the picture.
        {.id = caEditerIncrust, .kind = TActionKind::Check, .category = C::Incrust,
         .caption = "Arrêter l'édition d'incrustation", .uncheckedCaption = "Editer l'incrustation",
         .script = "editinlay", .switchName = "ei", .keys = {Keys("Alt+J")}, .icon = "accessories-text-editor"},
        // The video view's steps.
        {.id = naAvanceFrame, .category = C::Naviguer, .caption = "Avancer d'une frame", .script = "avfr",
         .switchName = "nf", .keys = {Keys("Ctrl+Right")}},
        {.id = naAvanceSeconde, .category = C::Naviguer, .caption = "Avancer d'une seconde", .script = "avsec",
         .switchName = "ns", .keys = {Keys("Ctrl+Down")}},
        {.id = naAvanceMinute, .category = C::Naviguer, .caption = "Avancer d'une minute", .script = "avmin",
         .switchName = "nm", .keys = {Keys("Ctrl+PgDown")}},
        {.id = naAvanceFin, .category = C::Naviguer, .caption = "Avancer à la fin", .script = "avfin", .switchName = "ne",
         .keys = {Keys("Ctrl+End")}},
        {.id = naReculeFrame, .category = C::Naviguer, .caption = "Reculer d'une image", .script = "recfr",
         .switchName = "pf", .keys = {Keys("Ctrl+Left")}},
        {.id = naReculeSeconde, .category = C::Naviguer, .caption = "Reculer d'une seconde", .script = "recsec",
         .switchName = "ps", .keys = {Keys("Ctrl+Up")}},
        {.id = naReculeMinute, .category = C::Naviguer, .caption = "Reculer d'une minute", .script = "recmin",
         .switchName = "pm", .keys = {Keys("Ctrl+PgUp")}},
        {.id = naReculeDebut, .category = C::Naviguer, .caption = "Reculer au début", .script = "recdeb",
         .switchName = "ph", .keys = {Keys("Ctrl+Home")}},
        {.id = naAvanceScene, .category = C::Naviguer, .caption = "Avancer d'une scène", .script = "avscn",
         .switchName = "f9", .keys = {Keys("F9")}},
        {.id = naReculeScene, .category = C::Naviguer, .caption = "Reculer d'une scène", .script = "recscn",
         .switchName = "f8", .keys = {Keys("F8")}},
        // The views.
        {.id = caVideoSeule, .kind = TActionKind::Check, .category = C::Interface, .caption = "Affichage complet",
         .uncheckedCaption = "Afficher vidéo seule", .script = "videoonly", .switchName = "vo",
         .keys = {Keys("Ctrl+Return"), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))}},
        {.id = caVueReduite, .kind = TActionKind::Check, .category = C::Interface, .caption = "Vue Normale",
         .uncheckedCaption = "Vue réduite", .script = "VueReduite", .saved = false},
        // The scene editor.
        {.id = caEditerScenes, .kind = TActionKind::Check, .category = C::Scenes, .caption = "Quitter l'éditeur de scènes",
         .uncheckedCaption = "Editer les scènes", .script = "editscenes", .switchName = "es", .keys = {Keys("Alt+E")},
         .icon = "document-properties", .saved = false},
        {.id = caEditerTitres, .kind = TActionKind::Check, .category = C::Scenes, .caption = "Terminer l'édition du titre",
         .uncheckedCaption = "Editer le titre", .script = "edTitles", .switchName = "edt", .icon = "format-text-bold"},
        {.id = saEnregistrerScn, .category = C::Scenes, .caption = "Enregistrer le fichier scn", .script = "savescn",
         .switchName = "scn", .icon = "document-save"},
        {.id = saInsererScene, .category = C::Scenes, .caption = "Insérer une scène", .script = "insertscene",
         .switchName = "is", .icon = "list-add"},
        {.id = saSupprimerScene, .category = C::Scenes, .caption = "Supprimer une scène", .script = "deletescene",
         .switchName = "ds", .icon = "list-remove"},
        {.id = caCTRLShortcuts, .kind = TActionKind::Check, .category = C::Interface, .script = "CTRLShortcuts",
         .saved = false},
    };
    // The stepping rows go in pairs whose keys mirror each other, and a change to one side usually
    // calls for the same on the other: Ctrl+Right and Ctrl+Left move by a frame, Ctrl+Down and
    // Ctrl+Up by a second, Ctrl+PgDown and Ctrl+PgUp by a minute, Ctrl+End and Ctrl+Home to the
    // ends, F9 and F8 by a scene. Their switch names differ within the table, and a new one should
    // too, so that a switch points to one action. The rows are built on the first call and the
    // same object is returned afterwards.
    return rows;
}
// clang-format on

} // namespace kalvio
