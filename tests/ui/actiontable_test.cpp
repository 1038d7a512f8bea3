// Every action of the main window as a user, a script and the command line meet it, written out
// as data: its type, category, captions, script name, switch and keys, and whether the
// preferences keep it. The live window must hold exactly these actions. Then every switch
// applied through the switch dispatcher on a window with clips listed, and a few switches run to
// the end on generated clips with the files they write read back.
#include "ui/mainwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThreadPool>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "../text/qstringprint.h"
#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "commands/shellservices.h"
#include "dvclip.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/actionlist.h"
#include "framework/bzswitch.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"
#include "media/playback.h"
#include "scenes/scenefile.h"
#include "testtools.h"
#include "ui/panes/videoview.h"
#include "ui/sceneeditor.h"
#include "ui/viewlayout.h"
#include "ui/windows/scriptform.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// ---- keys as the rows declare them ---------------------------------------------------------------

QKeySequence K(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
// A key of the numeric pad.
QKeySequence Pad(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    // Qt stores the keypad flag as part of the combination, so the pad's plus and a main-row plus
    // are different sequences with different texts. Pad(Ctrl, Qt::Key_1) reads "Ctrl+Num+1" in
    // portable text. Without the flag, a row would be compared with, and counted as sharing, the
    // main keyboard's key.
    return QKeySequence(QKeyCombination(modifiers | Qt::KeypadModifier, key));
}
// "Enter" is both the main Enter key and the pad's.
QList<QKeySequence> Enter(Qt::KeyboardModifiers modifiers)
{
    // Qt has two key codes here, Key_Return for the main key and Key_Enter for the pad, so one
    // "Enter" becomes two sequences. The main key comes first, and that order matters because key
    // lists are compared in order. caFullscreen thus declares three keys: Alt+Return, the pad's
    // Alt+Enter and Ctrl+F11.
    return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)), Pad(modifiers, Qt::Key_Enter)};
}
// OEM1, the key that gives "$" on a French keyboard.
QKeySequence Oem1(Qt::KeyboardModifiers modifiers) { return QKeySequence(QKeyCombination(modifiers, Qt::Key_Dollar)); }

// Portable text is untranslated and puts the modifiers in one fixed order, so it can serve as the
// identity of a key in the maps below. "Shift+Ctrl+X" and "Ctrl+Shift+X" both come out as
// "Ctrl+Shift+X", so two rows that spell the same key differently still meet on one entry.
QString Portable(const QKeySequence& key) { return key.toString(QKeySequence::PortableText); }

// ---- the table -----------------------------------------------------------------------------------

enum class Kind { None, Check, Integer, Float, Text, Boolean, Strings, Rect, Font, MenuItem };

// What the preferences do with an action: load and save it; also apply it when loaded; keep it
// out; or nothing said of it (only that it is not applied when loaded).
enum class Prefs { Saved, Applied, Out, NotApplied };

// An aggregate filled by position: a row may stop at its last meaningful value, but must write out
// every field before a later one it wants to set, hence the runs of {}, nullptr and false in front
// of a prefs value. A null text means that the field is not checked, while an empty one is a real
// expectation: raFormSave must have an empty caption.
struct Row {
    // The action's object name, by which the registry finds it. It must be unique among the rows,
    // and the live-window test fails on a second row with the same id.
    const char* id;
    Kind kind;
    const char* category = nullptr; // none: nothing said
    // A check action's caption while checked, `unchecked` while unchecked (none: the same).
    // No caption: nothing said.
    const char* caption = nullptr;
    const char* unchecked = nullptr;
    // Compared for every row but the menu item, so leaving it empty states that the action has no
    // script name. The switch test also looks for this name in the recorded macro.
    const char* script = "";
    // Written without its "/", "+" or "-", and empty when the action has none. The live window
    // must have it exactly as written; for finding shared switches and for running them, the tests
    // turn it to lower case.
    const char* switchName = "";
    // Declared keys in their declared order, including the ones that another row ends up owning.
    // An empty list states that the action declares no key.
    QList<QKeySequence> keys = {};
    const char* hint = nullptr; // a check action's while checked
    const char* uncheckedHint = nullptr;
    // Read for check actions alone, where it must equal DefaultValue(). Rows of the other kinds
    // write false here merely to reach prefs.
    bool on = false; // a check action's default state
    Prefs prefs = Prefs::Saved;
};

// The window's actions. The command actions' captions, script names and switches are their
// catalogue commands'.
// clang-format off
std::vector<Row> Rows()
{
    using enum Kind;
    constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier, Shift = Qt::ShiftModifier, Alt = Qt::AltModifier,
                                    NoMod = Qt::NoModifier;
    // The row order has no effect on the comparisons with the live window, but the switch test
    // walks it on one single window. What one row's switch leaves behind, such as a sort order or
    // an emptied list, is what the next row starts from, so moving a row can change that test's
    // course.
    return {
        // ---- the command actions ----
        {"ccConvertirDV1", None, "multi", "Convertir en type 1", nullptr, "converttype1", "1", {Pad(Ctrl, Qt::Key_1), K("Shift+Ctrl+1")}},
        {"ccConvertirDV2", None, "multi", "Convertir en type 2", nullptr, "converttype2", "2", {Pad(Ctrl, Qt::Key_2), K("Shift+Ctrl+2")}},
        {"ccRecompresserDV2", None, "multi", "Recompresser en DV type 2", nullptr, "recompressdv2", "g", {K("Ctrl+G")}},
        {"ccCorrigerType2", None, "multi", "Corriger le DV type 2", nullptr, "fixtype2", "ft", {K("Shift+Ctrl+2")}},
        {"ccConvertirNTSC", None, "multi", "Convertir en NTSC", nullptr, "convertntsc", "n", {K("Ctrl+N")}},
        {"ccConvertirPal", None, "multi", "Convertir en Pal", nullptr, "convertpal", "p", {K("Ctrl+P")}},
        {"ccConvertir4x3", None, "multi", "Convertir en 4x3", nullptr, "convert4x3", "4x3"},
        {"ccConvertir16x9", None, "multi", "Convertir en 16x9", nullptr, "convert16x9", "16x9"},
        {"ccDecalerHoraire", Float, "multi", "Corriger le décalage horaire", nullptr, "settimedifference", "e", {K("Ctrl+E")}},
        {"ccIntroduireDatecode", Float, "multi", "Introduire un datecode", nullptr, "overwritedatecode", "od", {K("Shift+Ctrl+E")}},
        {"ccExtraireAudio", None, "multi", "Extraire l'audio", nullptr, "extractaudio", "w", {K("Ctrl+W")}},
        {"ccDecalageHoraire", Float, "multi", "Ajouter un décalage horaire", nullptr, "timedifference", "td", {},
         "Cliquez pour ajouter un décalage horaire à la vidéo sélectionnée."},
        {"ccIncruster", None, "multi", "Incruster dans le fichier", nullptr, "inlay", "i", {K("Ctrl+I")}},
        {"ccCreerSrt", None, "multi", "Créer un fichier de sous-titres srt", nullptr, "createsrt", "sr", {K("Shift+Ctrl+S")}},
        {"ccSupprimerSrt", None, "multi", "Supprimer le fichier srt", nullptr, "deletesrt", "dt", {K("Shift+Ctrl+Z")}},
        {"ccCreerScnByContenu", None, "multi", "Créer un fichier scn par contenu", nullptr, "createscnbycontent", "$", {Oem1(Ctrl)}},
        {"naCreerScnByDate", None, "multi", "Créer un fichier scn selon date", nullptr, "createscnbydate", "cd", {}, nullptr,
         nullptr, false, Prefs::Out},
        {"ccCreerScnByIntervalle", Integer, "multi", "Créer un fichier scn par intervalles", nullptr, "createscnbyinterval",
         "ci", {Oem1(Shift | Ctrl)}},
        {"ccSupprimerScn", None, "multi", "Supprimer le fichier scn", nullptr, "deletescn", "z", {K("Ctrl+Z")}},
        {"ccExporterScenesTexte", None, "multi", "Exporter les scènes en texte", nullptr, "exportscntext", "x", {K("Ctrl+X")}},
        {"ccExporterScenesWriter", None, "multi", "Exporter les scènes vers OOo.Writer", nullptr, "exportooowriter", "ew"},
        {"ccExporterScenesCalc", None, "multi", "Exporter les scènes vers OOo.Calc", nullptr, "exportooocalc", "ec"},
        {"ccExporterScenesExcel", None, "multi", "Exporter les scènes vers Excel", nullptr, "exportexcel", "xe", {K("Shift+Ctrl+X")}},
        {"ccExporterScenesWord", None, "multi", "Exporter les scènes vers Word", nullptr, "exportword", "xw"},
        {"ccCutScenes", None, "multi", "Découper en scènes", nullptr, "cutscenes", "c", {K("Ctrl+C")}},
        {"ccAjouterDatecode", None, "Renommer", "Ajouter le datecode", nullptr, "adddatecode", "d", {K("Ctrl+D")}},
        {"ccAjouterTimecode", None, "Renommer", "Ajouter le timecode", nullptr, "addtimecode", "t", {K("Ctrl+T")}},
        {"ccRenommer", None, "Renommer", "Renommer", nullptr, "rename", "r", {K("Ctrl+R")}},
        {"ccPurgerNom", None, "Renommer", "Raccourcir le nom", nullptr, "shorten", "sh", {K("Ctrl+Q")}},
        {"ccClipvue", None, "multi", "Ouvrir avec Clipvue", nullptr, "clipvue", "f2", {K("F2")}},
        // "Ouvrir avec " and the program's name once a program is set.
        {"ccOpenFichierF3", None, "multi", "Ouvrir avec...", nullptr, "openf3", "f3", {K("F3")}},
        {"ccOpenFichierF4", None, "multi", "Ouvrir avec...", nullptr, "openf4", "f4", {K("F4")}},
        {"ccDefaultPlayer", None, "mono", "Lire dans le player par défaut", nullptr, "defaultplayer", "f5", {K("F5")}},
        {"ccFrequenceVideo", Float, "multi", "Corriger la fréquence vidéo", nullptr, "frequency", "y", {K("Ctrl+Y")}},
        {"ccModifierCodec", Text, "multi", "Modifier le codec", nullptr, "codec", "k", {K("Ctrl+K")}},
        {"ccDateFichier", None, "multi", "Modifier la date du fichier", nullptr, "changefiledate", "b", {K("Ctrl+B")}},
        {"ccSupprimerFichier", None, "multi", "Supprimer les fichiers", nullptr, "delete", "del", {K("Shift+Del")}},
        {"ccRapportDommages", None, "multi", "Rapport des images endommagées", nullptr, "damagereport", ""},
        // The "Vidéo" menu's item that runs the parent-folder command.
        {"DossierParent", MenuItem, nullptr, "Dossier parent", nullptr, "", "", {},
         "Cliquez pour ouvrir le dossier contenant la vidéo actuelle", nullptr, false, Prefs::NotApplied},

        // ---- the window's actions ----
        {"naInterrompre", None, "permanent", "Interrompre", nullptr, "break", "brk", {K("Shift+Esc")}},
        {"naInterrompreTous", None, "permanent", "Interrompre tout", nullptr, "BreakAll", "bk", {K("Esc")}},
        {"caSelectionnerOuverts", Check, "permanent", "Ne pas sélectionner les fichiers ouverts",
         "Sélectionner le fichiers ouverts", "selectwhenopen", "so", {}, nullptr, nullptr, false, Prefs::Applied},
        {"caSendTo", Check, "permanent", "Activer SendTo", "Désactiver SendTo", "SendTo", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"naOrdreAlpha", None, "Tri", "Ordre alphabétique", nullptr, "sortalpha", "sa", {K("Alt+A")}},
        {"naTriTaille", None, "Tri", "Trier selon la taille", nullptr, "sortbysize", "ss", {K("Alt+S")}},
        {"naTrierModify", None, "Tri", "Trier selon la date du fichier", nullptr, "sortbyfiledate", "sf", {K("Alt+F")}},
        {"naTriDatecode", None, "Tri", "Trier selon le datecode", nullptr, "sortbydate", "sd", {K("Alt+D")}},
        {"naTriTimecode", None, "Tri", "Tri selon le timecode", nullptr, "sorttimecode", "st", {K("Alt+T")}},
        {"naTriDuree", None, "Tri", "Tri selon la durée", nullptr, "sortduration", "su", {K("Alt+U")}},
        {"waSortIndexId", Text, "Tri", nullptr, nullptr, "SortIndexId", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"naSelectionnerTout", None, "liste", "Selectionner tout", nullptr, "SelectAll", "a", {K("Ctrl+A")},
         "Sélectionner toutes les vidéos de la liste"},
        // Delete, or Ctrl+Delete while the Ctrl keys are on (they are off when the window opens).
        {"naOterSelection", None, "liste", "Enlever la sélection", nullptr, "remove", "del", {K("Del")}, nullptr, nullptr,
         false, Prefs::Out},
        {"naDureeTotale", None, "liste", "Durée totale des vidéos", nullptr, "durtot", "dt", {K("Ctrl+J")}},
        {"caPlayPause", Check, "mono", "Pause", "Play", "play", "py", {K("Space")}},
        {"caMute", Check, "mono", "Remettre le son", "Couper le son", "mute", "m", {K("Ctrl+M")}, "Cliquez pour remettre le son",
         "Cliquez pour couper le son"},
        {"iaVolume", Integer, "mono", nullptr, nullptr, "Volume", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"naIncVolume", None, "mono", "Augmenter le volume", nullptr, "incvol", "iv", {Pad(NoMod, Qt::Key_Plus)}},
        {"naDecVolume", None, "mono", "Diminuer le volume", nullptr, "decvol", "dv", {Pad(NoMod, Qt::Key_Minus)}},
        {"caFullscreen", Check, "mono", "Quitter plein écran", "Plein écran", "fullscreen", "fs",
         Enter(Alt) + QList<QKeySequence>{K("Ctrl+F11")}, "Cliquez pour quitter le plein écran",
         "Cliquez pour afficher la vidéo en plein écran"},
        {"caDeinterlace", Check, "mono", "Arrêter de désentrelacer", "Désentrelacer", "deinterlace", "di", {K("Ctrl+F12")},
         "Ciquez pour arrêter le désentrelacement", "Cliquez pour désentrelacer la vidéo", false, Prefs::Applied},
        {"daDecalageDisplay", Float, "mono", nullptr, nullptr, "DecalageDisplay"},
        {"caAdvancedDecalage", Check, "mono", nullptr, nullptr, "AdvancedDecalage", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"naRiffHeader", None, "mono", "RiffHeader", nullptr, "RiffHeader", "", {K("Ctrl+H")}, nullptr, nullptr, false,
         Prefs::Out},
        {"naCopierImageDansPP", None, "mono", "CopierImageDansPP", nullptr, "copyimage", "ci", {K("Ctrl+F5")}},
        {"naAvanceFrame", None, "Naviguer", "Avancer d'une frame", nullptr, "avfr", "nf", {K("Ctrl+Right")}},
        {"naAvanceSeconde", None, "Naviguer", "Avancer d'une seconde", nullptr, "avsec", "ns", {K("Ctrl+Down")}},
        {"naAvanceMinute", None, "Naviguer", "Avancer d'une minute", nullptr, "avmin", "nm", {K("Ctrl+PgDown")}},
        {"naAvanceFin", None, "Naviguer", "Avancer à la fin", nullptr, "avfin", "ne", {K("Ctrl+End")}},
        {"naReculeFrame", None, "Naviguer", "Reculer d'une image", nullptr, "recfr", "pf", {K("Ctrl+Left")}},
        {"naReculeSeconde", None, "Naviguer", "Reculer d'une seconde", nullptr, "recsec", "ps", {K("Ctrl+Up")}},
        {"naReculeMinute", None, "Naviguer", "Reculer d'une minute", nullptr, "recmin", "pm", {K("Ctrl+PgUp")}},
        {"naReculeDebut", None, "Naviguer", "Reculer au début", nullptr, "recdeb", "ph", {K("Ctrl+Home")}},
        {"naAvanceScene", None, "Naviguer", "Avancer d'une scène", nullptr, "avscn", "f9", {K("F9")}},
        {"naReculeScene", None, "Naviguer", "Reculer d'une scène", nullptr, "recscn", "f8", {K("F8")}},
        {"caEditerScenes", Check, "Scenes", "Quitter l'éditeur de scènes", "Editer les scènes", "editscenes", "es",
         {K("Alt+E")}, nullptr, nullptr, false, Prefs::Out},
        {"caEditerTitres", Check, "Scenes", "Terminer l'édition du titre", "Editer le titre", "edTitles", "edt"},
        {"saEnregistrerScn", None, "Scenes", "Enregistrer le fichier scn", nullptr, "savescn", "scn"},
        {"saInsererScene", None, "Scenes", "Insérer une scène", nullptr, "insertscene", "is"},
        {"saSupprimerScene", None, "Scenes", "Supprimer une scène", nullptr, "deletescene", "ds"},
        {"caListeGauche", Check, "interface", "Mettre Liste à Droite", "Mettre Liste à Gauche", "mirror", "ww", {K("Alt+W")},
         nullptr, nullptr, true, Prefs::Applied},
        {"caVideoSeule", Check, "interface", "Affichage complet", "Afficher vidéo seule", "videoonly", "vo", Enter(Ctrl)},
        {"caVueReduite", Check, "interface", "Vue Normale", "Vue réduite", "VueReduite", "", {}, nullptr, nullptr, false,
         Prefs::Out},
        {"iaVue", Integer, "interface", "Vue", nullptr, "Vue", "vu", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaWindowSize", Integer, "interface", nullptr, nullptr, "WindowSize", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"caCTRLShortcuts", Check, "interface", nullptr, nullptr, "CTRLShortcuts", "", {}, nullptr, nullptr, false, Prefs::Out},
        {"caAfficherIncrustation", Check, "incrust", "Masquer l'incrustation", "Afficher l'incrustation", "displayinlay", "di",
         {K("Alt+I")}, nullptr, nullptr, false, Prefs::Applied},
        {"caEditerIncrust", Check, "incrust", "Arrêter l'édition d'incrustation", "Editer l'incrustation", "editinlay", "ei",
         {K("Alt+J")}},

        // ---- the settings: their captions are their script names ----
        {"caSameFolder", Check, "Dossiers", "SameFolder", nullptr, "SameFolder", "sf", {}, nullptr, nullptr, true, Prefs::Applied},
        {"waDossierSave", Text, "Dossiers", "DossierSave", nullptr, "DossierSave", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waDossierOuvrir", Text, "Dossiers", "DossierOuvrir", nullptr, "DossierOuvrir", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waDossierFavori", Text, "Dossiers", "DossierFavori", nullptr, "DossierFavori", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waDossierPlayList", Text, "Dossiers", "DossierPlayList", nullptr, "DossierPlayList", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waFichierClipvue", Text, "Dossiers", "FichierClipvue", nullptr, "FichierClipvue", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waFichierF3", Text, "Dossiers", "FichierF3", nullptr, "FichierF3", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waFichierF4", Text, "Dossiers", "FichierF4", nullptr, "FichierF4", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waFormatAfficherDatecode", Text, "Formats", "FormatAfficherDatecode", nullptr, "FormatAfficherDatecode", "", {},
         nullptr, nullptr, false, Prefs::Applied},
        {"waFormatAjouterDatecode", Text, "Formats", "FormatAjouterDatecode", nullptr, "FormatAjouterDatecode", "", {},
         nullptr, nullptr, false, Prefs::Applied},
        {"waFormatRenommer", Text, "Formats", "FormatRenommer", nullptr, "FormatRenommer", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waTemplateRenommer", Text, "Formats", "TemplateRenommer", nullptr, "TemplateRenommer", "", {}, nullptr, nullptr,
         false, Prefs::Applied},
        {"baDatecodeAvant", Boolean, "Formats", "DatecodeAvant", nullptr, "DatecodeAvant", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"baTimecodeAvant", Boolean, "Formats", "TimecodeAvant", nullptr, "TimecodeAvant", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"iaFrequenceDV", Integer, "DV", "FrequenceDV", nullptr, "FrequenceDV", "", {}, nullptr, nullptr, false, Prefs::Applied},
        // Applied when loaded too, so that the saved picture ratio is the one used after a
        // restart (whether it is, is the implementer's choice).
        {"iaRatioDV", Integer, "DV", "RatioDV", nullptr, "RatioDV", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaStandardDV", Integer, "DV", "StandardDV", nullptr, "StandardDV", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaIntervalle", Integer, "DV", "Intervalle", nullptr, "Intervalle", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaFormatDuree", Integer, "DV", "FormatDuree", nullptr, "FormatDuree", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waPerso1", Text, "incrust", "IncrustPerso1", nullptr, "IncrustPerso1", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waperso2", Text, "incrust", "IncrustPerso2", nullptr, "IncrustPerso2", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"waFormatdatecode1", Text, "incrust", "FormatDatecode1", nullptr, "FormatDatecode1", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"waFormatDatecode2", Text, "incrust", "FormatDatecode2", nullptr, "FormatDatecode2", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"iaWhatIncrust", Integer, "incrust", "WhatIncrust", nullptr, "WhatIncrust", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"faIncrustFont", Font, "incrust", "IncrustFont", nullptr, "IncrustFont", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaWhenIncrust", Integer, "incrust", "WhenIncrust", nullptr, "WhenIncrust", "", {}, nullptr, nullptr, false,
         Prefs::Applied},
        {"iaDureeIncrustation", Integer, "incrust", "DureeIncrustation", nullptr, "DureeIncrustation", "", {}, nullptr, nullptr,
         false, Prefs::Applied},
        {"iaBorderSize", Integer, "incrust", "BorderSize", nullptr, "BorderSize", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaIncrustX", Integer, "incrust", "IncrustX", nullptr, "IncrustX", "", {}, nullptr, nullptr, false, Prefs::Applied},
        {"iaIncrustY", Integer, "incrust", "IncrustY", nullptr, "IncrustY", "", {}, nullptr, nullptr, false, Prefs::Applied},

        // ---- the application pages' actions ----
        {"caScript", Check, "internal", "Script", nullptr, "Script", "", {K("F12")}, nullptr, nullptr, false, Prefs::Out},
        {"caHelp", Check, "internal", "Aide", nullptr, "Help", "", {K("F1")}},
        {"caAbout", Check, "internal", "A propos", nullptr, "About", "", {K("F11")}, nullptr, nullptr, false, Prefs::Out},
        {"caOptions", Check, "internal", "Options", nullptr, "Options", "", {K("F10")}, nullptr, nullptr, false, Prefs::Out},
        {"caCustom", Check, "internal", "Frame Personnalisée", nullptr, "Custom", "", {K("Alt+F10")}},
        {"naQuit", None, "internal", "Quitter", nullptr, "Quit", "", {K("Alt+F4")}},
        {"naEMail", None, "internal", "E-mail", nullptr, "EMail", "", {K("Alt+F5")}},
        {"naHomePage", None, "internal", "Homepage", nullptr, "HomePage", "", {K("Alt+F6")}},
        {"raFormSave", Rect, "internal", "", nullptr, "FormSave", "", {}, nullptr, nullptr, false, Prefs::Applied},

        // ---- the list's actions: their script names are their ids without the prefix ----
        {"saOpenFiles", Strings, "internal", "Ouvrir...", nullptr, "OpenFiles", "", {K("Ctrl+O")}, "Ouvrir des fichiers",
         nullptr, false, Prefs::NotApplied},
        {"waOpenFolder", Text, "internal", "Dossier", nullptr, "OpenFolder", "", {K("Ctrl+F")}, "Ouvrir un dossier", nullptr,
         false, Prefs::NotApplied},
        {"waOpenPlayList", Text, "internal", "Playlist", nullptr, "OpenPlayList", "", {K("Ctrl+U")}, "Ouvrir une playlist",
         nullptr, false, Prefs::NotApplied},
        {"naOpenPreferredFolder", None, "internal", "Dossier Préféré", nullptr, "OpenPreferredFolder", "", {K("F7")},
         "Ouvrir le dossier préféré", nullptr, false, Prefs::NotApplied},
        {"naOpenPreferredPlayList", None, "internal", "Playlist préférée", nullptr, "OpenPreferredPlayList", "", {K("F8")},
         "Ouvrir la playlist préférée", nullptr, false, Prefs::NotApplied},
        {"naPasteFiles", None, "internal", "Coller", nullptr, "PasteFiles", "", {K("Ctrl+V")}, "Coller des fichiers", nullptr,
         false, Prefs::NotApplied},
        {"naOpenAll", None, "internal", "Tout", nullptr, "OpenAll", "", {K("Ctrl+Shift+F7")}, "Ouvrir tous les fichiers",
         nullptr, false, Prefs::NotApplied},
        {"naVider", None, "internal", "Vider", nullptr, "Vider", "", {K("Shift+Ctrl+X")}, "Vider la Liste", nullptr, false,
         Prefs::NotApplied},
        {"naClearSelected", None, "internal", "Oter", nullptr, "ClearSelected", "", {K("Ctrl+X")},
         "Oter les fichiers sélectionnés, sans les détruire", nullptr, false, Prefs::NotApplied},
        {"naAbort", None, "internal", "Interrompre", nullptr, "Abort", "", {K("Esc")}, "Interrompre les opérations en cours",
         nullptr, false, Prefs::NotApplied},
        {"waSavePlayList", Text, "internal", "Enregistrer sous...", nullptr, "SavePlayList", "", {K("Shift+Ctrl+S")},
         "Enregistrer la liste des fichiers dans un fichier texte", nullptr, false, Prefs::NotApplied},
        {"naSavePreferredPlayList", None, "internal", "Enregistrer", nullptr, "SavePreferredPlayList", "", {K("Ctrl+S")},
         "Enregistrer la playlist", nullptr, false, Prefs::NotApplied},
        {"naParentFolder", None, "internal", "Dossier parent", nullptr, "ParentFolder", "", {K("F9")},
         "Ouvrir le dossier parent du fichier sélectionné", nullptr, false, Prefs::NotApplied},
        {"waPreferredFolderName", Text, "internal", "Dossier Préféré", nullptr, "PreferredFolderName", "", {K("Ctrl+Shift+F")},
         "Changer le nom du dossier préféré", nullptr, false, Prefs::NotApplied},
        // Given back when the preferences are loaded, like the list's other kept values.
        {"waPreferredPlayListName", Text, "internal", "Playlist préférée", nullptr, "PreferredPlayListName", "",
         {K("Shift+Ctrl+L")}, "Changer le nom de la playlist préférée", nullptr, false, Prefs::Applied},
        {"saFileNames", Strings, "internal", "", nullptr, "FileNames", "", {}, nullptr, nullptr, false, Prefs::NotApplied},
        {"baOpenlastFiles", Boolean, "internal", "RéOuvrir", nullptr, "OpenlastFiles", "", {}, "RéOuvrir les fichiers", nullptr,
         false, Prefs::Applied},
        {"waActiveFile", Text, "internal", "Fichier actif", nullptr, "ActiveFile", "", {}, "Changer le fichier actif", nullptr,
         false, Prefs::Applied},
    };
}
// clang-format on

// A key or a switch ("/dt") that several rows declare: the key rule gives it to the first
// declaration it hears (the commands' rows, then the window's, the settings', the list's and the
// pages'), and the others never get it.
struct Shared {
    // Either a key's portable text or "/" and the switch in lower case. The tests build their
    // lookup strings in the same two ways, so an entry written otherwise would match no row.
    QString what;
    // The id of the one row whose live action must really hold the key or switch.
    const char* owner;
    // The ids of the rows that declare it too. Their live actions must lack it, although their
    // declared keys and switch still show it.
    QStringList others;
};

// Keys go through Portable() and not into the table as typed, since "Shift+Ctrl+S" would otherwise
// never equal the "Ctrl+Shift+S" computed from the rows. When a new row reuses a key or switch, an
// entry is needed here, with the row that hears it first as owner.
std::vector<Shared> SharedKeys()
{
    return {
        {Portable(K("Shift+Ctrl+2")), "ccConvertirDV2", {"ccCorrigerType2"}},
        {Portable(K("Ctrl+X")), "ccExporterScenesTexte", {"naClearSelected"}},
        {Portable(K("Shift+Ctrl+X")), "ccExporterScenesExcel", {"naVider"}},
        {Portable(K("Shift+Ctrl+S")), "ccCreerSrt", {"waSavePlayList"}},
        {Portable(K("Esc")), "naInterrompreTous", {"naAbort"}},
        {Portable(K("F9")), "naAvanceScene", {"naParentFolder"}},
        {Portable(K("F8")), "naReculeScene", {"naOpenPreferredPlayList"}},
        {"/dt", "ccSupprimerSrt", {"naDureeTotale"}},
        {"/del", "ccSupprimerFichier", {"naOterSelection"}},
        {"/sf", "naTrierModify", {"caSameFolder"}},
        {"/di", "caDeinterlace", {"caAfficherIncrustation"}},
        {"/ci", "ccCreerScnByIntervalle", {"naCopierImageDansPP"}},
    };
}

// Where the window knowingly differs from the rows above, and why. An entry that no longer
// differs fails, so that it is taken out.
struct Difference {
    const char* id;
    // Names the aspect that differs. It has to be the same word that the check passes to
    // Differs(), which at present is "prefs".
    const char* what;
    // For whoever reads the table; no check depends on it.
    const char* why;
};
// An entry turns its check round instead of skipping it. caFullscreen's row leaves prefs at Saved,
// so the row alone would expect IncludePrefs() to be true; with the entry the test expects it not
// to equal true. Should the window begin to save the state, the test fails until the entry is
// removed.
const Difference kDifferences[] = {
    {"caFullscreen", "prefs",
     "kept out of the preferences: the window leaves full screen on closing without unchecking it, so a saved state "
     "would show \"Quitter plein écran\" at the next start"},
};

// The ids and aspects are plain C strings, so they are wrapped to compare their characters; == on
// the pointers would compare addresses, which need not agree even for equal texts.
bool Differs(const char* id, const char* what)
{
    for (const Difference& d : kDifferences)
        if (QLatin1String(d.id) == QLatin1String(id) && QLatin1String(d.what) == QLatin1String(what)) return true;
    return false;
}

// For captions, hints and categories, which carry accents. In UTF-8 the "é" of "décalage" is two
// bytes, and fromLatin1 would make two wrong characters of it. The ids, script names and switches
// are plain ASCII, so they go through fromLatin1 elsewhere.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Tests the dynamic type, so a class derived from the expected one passes too. A null action fails
// for every kind, because a dynamic_cast of null gives null and MenuItem asks for the action
// first.
bool IsKind(QAction* action, Kind kind)
{
    switch (kind) {
    case Kind::None: return dynamic_cast<TNopeAction*>(action);
    case Kind::Check: return dynamic_cast<TCheckAction*>(action);
    case Kind::Integer: return dynamic_cast<TIntegerAction*>(action);
    case Kind::Float: return dynamic_cast<TDoubleAction*>(action);
    case Kind::Text: return dynamic_cast<TWidestringAction*>(action);
    case Kind::Boolean: return dynamic_cast<TBooleanAction*>(action);
    case Kind::Strings: return dynamic_cast<TWStringsAction*>(action);
    case Kind::Rect: return dynamic_cast<TRectAction*>(action);
    case Kind::Font: return dynamic_cast<TFontAction*>(action);
    // The one kind recognised by what it is not: a plain QAction outside the typed action classes.
    case Kind::MenuItem: return action && !dynamic_cast<TCustomAbstractAction*>(action);
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler that checks enum switches point out a Kind added without its case.
    return false;
}

// Keeps order and repeats, so comparing two results is strict about both. Comparing texts also
// makes a failure show readable key names instead of key codes.
QStringList KeyTexts(const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& k : keys) texts << Portable(k);
    return texts;
}

// Every test gets its own folder and its own scripted answers. The settings are reached through a
// function and do not belong to the fixture, so they are reset on both sides: before, to start
// from the defaults whatever ran earlier, and after, to leave nothing for the tests that follow.
class ActionTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder to write into.
        ASSERT_TRUE(dir.isValid());
        Settings().ResetToDefaults();
    }
    void TearDown() override { Settings().ResetToDefaults(); }

    QTemporaryDir dir;
    // Handed to each window that a test opens. The tests that run commands set its answer to Yes
    // beforehand, so that a question does not stop the command.
    ScriptedDialogs answers;
};

} // namespace

// The rows' own data agree with each other: each key or switch that two rows declare has one
// owner in the shared table, and the shared table names nothing that is not shared.
TEST_F(ActionTable, SharedKeysAreExactlyThoseTwoRowsDeclare)
{
    // Two maps of the same shape are built, one from the rows and one from SharedKeys(), and
    // compared whole. For "Ctrl+X" the rows give ccExporterScenesTexte and naClearSelected, and
    // the table gives its owner followed by its others, the same two ids. A missing or a needless
    // entry in the table shows up as a difference.
    std::map<QString, QStringList> declarers;
    for (const Row& row : Rows()) {
        // A row that listed one key twice would be entered twice here and so be reported as shared
        // with itself.
        for (const QKeySequence& key : row.keys) declarers[Portable(key)] << QString::fromLatin1(row.id);
        // Rows without a switch are left out, as they would otherwise all meet under a bare "/".
        if (*row.switchName)
            declarers["/" + QString::fromLatin1(row.switchName).toLower()] << QString::fromLatin1(row.id);
    }
    std::map<QString, QStringList> shared;
    for (const auto& [what, ids] : declarers)
        if (ids.size() > 1) shared[what] = ids;
    std::map<QString, QStringList> table;
    for (const Shared& s : SharedKeys()) table[s.what] = QStringList{QString::fromLatin1(s.owner)} + s.others;
    // Sorting both sides drops the owner's place at the front, so this test proves who shares a
    // key and not who owns it. Ownership is checked against the live window in the next test.
    for (auto& [what, ids] : shared) ids.sort();
    for (auto& [what, ids] : table) ids.sort();
    EXPECT_EQ(shared, table);
}

// Every action of the window as the rows say, and nothing more.
TEST_F(ActionTable, EveryActionOfTheWindowIsAsItsRowSays)
{
    auto window = OpenWindow(dir, {}, answers);
    ASSERT_TRUE(window);
    const std::vector<Row> rows = Rows();
    std::map<QString, const Shared*> owners;
    // Kept in a variable because owners points into it. The pointers hold as long as this vector
    // lives and does not grow, hence the const.
    const std::vector<Shared> shared = SharedKeys();
    for (const Shared& s : shared) owners[s.what] = &s;
    // Tells whether the row should really have a key or switch: yes if nobody shares it or if the
    // row is its owner. For "Ctrl+X" it is true for ccExporterScenesTexte and false for
    // naClearSelected.
    const auto keeps = [&](const char* id, const QString& what) {
        const auto it = owners.find(what);
        return it == owners.end() || QLatin1String(it->second->owner) == QLatin1String(id);
    };

    // Serves twice: it catches a second row with the same id while the rows are walked, and
    // afterwards it is the list against which the window's own actions are looked up.
    QSet<QString> ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        EXPECT_FALSE(ids.contains(id)) << "two rows";
        ids << id;
        const TRegisteredAction* entry = window->Registry().Find(id);
        ASSERT_NE(entry, nullptr) << "the window has no such action";
        QAction* action = entry->action;
        EXPECT_EQ(action->objectName(), id);
        EXPECT_TRUE(IsKind(action, row.kind));
        // The declared keys stay complete even where another action won them, while shortcuts()
        // below holds what is left. waSavePlayList, for instance, must still declare Shift+Ctrl+S
        // but must hold no shortcut, since ccCreerSrt owns that key.
        EXPECT_EQ(KeyTexts(entry->declaredKeys), KeyTexts(row.keys)) << "as declared, for the help window";
        // The keys it keeps: the shared ones only when the rule gave them to it.
        QList<QKeySequence> kept;
        for (const QKeySequence& key : row.keys)
            if (keeps(row.id, Portable(key))) kept << key;
        EXPECT_EQ(KeyTexts(action->shortcuts()), KeyTexts(WithTypedForms(kept))) << "and the forms they are typed in";
        // The menu item has no typed action behind it, so everything that follows, which goes
        // through entry->typed, would have nothing to read. Its row's script, switch and prefs are
        // therefore not compared.
        if (row.kind == Kind::MenuItem) {
            EXPECT_EQ(action->text(), Text(row.caption));
            EXPECT_EQ(action->toolTip(), Text(row.hint));
            EXPECT_EQ(entry->typed, nullptr);
            continue;
        }
        TCustomAbstractAction* a = entry->typed;
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, window->Action(id));
        if (row.category) EXPECT_EQ(a->Category(), Text(row.category));
        EXPECT_EQ(a->ScriptName(), QString::fromLatin1(row.script));
        EXPECT_EQ(entry->declaredSwitch, QString::fromLatin1(row.switchName));
        const QString sw = QString::fromLatin1(row.switchName);
        // The conditional covers the whole "or": an empty switch is expected to stay empty, an
        // owned one to be kept, a lost one to be gone. ccSupprimerSrt and naDureeTotale both
        // declare "dt"; Switch() must give "dt" for the first and an empty string for the second.
        EXPECT_EQ(a->Switch(), sw.isEmpty() || keeps(row.id, "/" + sw.toLower()) ? sw : QString());
        if (auto* check = dynamic_cast<TCheckAction*>(a)) {
            if (row.caption) {
                EXPECT_EQ(check->TrueCaption(), Text(row.caption));
                // A row with just one caption expects it in both states, so caSameFolder must read
                // "SameFolder" checked or not.
                EXPECT_EQ(check->FalseCaption(), Text(row.unchecked ? row.unchecked : row.caption));
            }
            if (row.hint) EXPECT_EQ(check->TrueHint(), Text(row.hint));
            if (row.uncheckedHint) EXPECT_EQ(check->FalseHint(), Text(row.uncheckedHint));
            EXPECT_EQ(check->DefaultValue(), row.on);
            // Compared with the state the action has at this moment, not with its default, so the
            // check holds whichever way the window started.
            EXPECT_EQ(check->Caption(), check->Checked() ? check->TrueCaption() : check->FalseCaption())
                << "the caption follows the state";
        } else {
            if (row.caption) EXPECT_EQ(a->Caption(), Text(row.caption));
            if (row.hint) EXPECT_EQ(a->Hint(), Text(row.hint));
        }
        // The four values map to two questions. Saved expects IncludePrefs() true and
        // ApplyWhenLoad() false, Applied expects both true, Out expects both false. NotApplied
        // leaves IncludePrefs() unchecked and expects ApplyWhenLoad() to be false.
        const bool saved = row.prefs != Prefs::Out;
        if (row.prefs != Prefs::NotApplied) {
            if (Differs(row.id, "prefs"))
                EXPECT_NE(a->IncludePrefs(), saved) << "no longer a difference";
            else
                EXPECT_EQ(a->IncludePrefs(), saved) << "kept with the preferences";
        }
        EXPECT_EQ(a->ApplyWhenLoad(), row.prefs == Prefs::Applied) << "applied when the preferences are loaded";
    }

    // Nothing that the rows lack: neither among the registered actions, nor in the window's lists.
    for (const TRegisteredAction& entry : window->Registry().Entries())
        EXPECT_TRUE(ids.contains(entry.action->objectName()))
            << entry.action->objectName().toStdString() << " has no row";
    int listed = 0;
    // Direct children only, because a recursive search would also reach the lists that belong to
    // the child windows, whose actions have no rows.
    for (QObject* child : window->findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
        // The window's own lists (the script and help windows keep theirs).
        auto* list = dynamic_cast<TCustomBzActionList*>(child);
        if (!list) continue;
        for (QAction* action : list->Actions()) {
            ++listed;
            EXPECT_TRUE(ids.contains(action->objectName())) << action->objectName().toStdString() << " has no row";
        }
    }
    // Together with the lookups above, the count closes the gap they leave: an action that is
    // registered but sits in no list, or that sits in two, passes every lookup yet changes this
    // number. The one row subtracted is DossierParent.
    EXPECT_EQ(listed, int(rows.size()) - 1) << "every row but the menu item is an action of one of the window's lists";
    window->close();
}

// The settings the preferences apply when they are loaded, in the order they are applied.
TEST_F(ActionTable, SettingsAreAppliedAtLoadInTheirOrder)
{
    auto window = OpenWindow(dir, {}, answers);
    ASSERT_TRUE(window);
    TSettingActions* settings = nullptr;
    for (QObject* child : window->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (auto* s = dynamic_cast<TSettingActions*>(child)) settings = s;
    // Without the list there is nothing to compare, and the loop below would follow a null
    // pointer.
    ASSERT_NE(settings, nullptr);
    QStringList applied;
    // The cast is unchecked, so it relies on each action in this list being one of the typed
    // actions.
    for (QAction* a : settings->Actions())
        if (static_cast<TCustomAbstractAction*>(a)->ApplyWhenLoad()) applied << a->objectName();
    // Order counts as much as content. The list covers the actions kept by TSettingActions, which
    // is why four rows marked Applied are absent: raFormSave, waPreferredPlayListName,
    // baOpenlastFiles and waActiveFile. A new setting applied at load has to be entered here at
    // the place where it is applied, besides getting its row.
    const QStringList expected = {
        "caSelectionnerOuverts", "caListeGauche", "caDeinterlace", "iaVue", "iaWindowSize", "caSendTo", "caSameFolder",
        "waDossierSave", "waDossierOuvrir", "waDossierFavori", "waDossierPlayList", "waFichierClipvue", "waFichierF3",
        "waFichierF4", "waSortIndexId", "iaVolume", "caAdvancedDecalage", "waPerso1", "waperso2", "waFormatdatecode1",
        "waFormatDatecode2", "iaWhatIncrust", "faIncrustFont", "iaWhenIncrust", "iaDureeIncrustation", "iaBorderSize",
        "caAfficherIncrustation", "iaIncrustY", "iaIncrustX", "waFormatAfficherDatecode", "waFormatAjouterDatecode",
        "waFormatRenommer", "waTemplateRenommer", "baDatecodeAvant", "baTimecodeAvant", "iaFrequenceDV", "iaIntervalle",
        "iaStandardDV", "iaFormatDuree",
        // The picture ratio last (see its row).
        "iaRatioDV"};
    EXPECT_EQ(applied, expected);
    window->close();
}

// With the Ctrl keys on (the scene editor's), Space, the pad's plus and minus and Delete take
// Ctrl; off, they lose it again.
TEST_F(ActionTable, TheCtrlKeysAddCtrlToFourKeys)
{
    auto window = OpenWindow(dir, {}, answers);
    ASSERT_TRUE(window);
    struct Case {
        const char* id;
        // The shortcut expected while caCTRLShortcuts is unchecked, then the one expected while it
        // is checked.
        QKeySequence off, on;
    };
    const Case cases[] = {
        {"caPlayPause", K("Space"), K("Ctrl+Space")},
        {"naIncVolume", Pad(Qt::NoModifier, Qt::Key_Plus), Pad(Qt::ControlModifier, Qt::Key_Plus)},
        {"naDecVolume", Pad(Qt::NoModifier, Qt::Key_Minus), Pad(Qt::ControlModifier, Qt::Key_Minus)},
        {"naOterSelection", K("Del"), K("Ctrl+Del")},
    };
    auto& ctrl = window->Registry().Get<TCheckAction>("caCTRLShortcuts");
    ASSERT_FALSE(ctrl.Checked()) << "off when the window opens";
    // On first, then off: the second pass is what proves that the plain keys come back. Checking
    // off alone would prove nothing, as that is the state the window opens in.
    for (const bool on : {true, false}) {
        ctrl.SetChecked(on);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.id) + (on ? " on" : " off"));
            EXPECT_EQ(KeyTexts(window->Action(c.id)->shortcuts()), KeyTexts(WithTypedForms({on ? c.on : c.off})));
        }
    }
    window->close();
}

// ---- the switches --------------------------------------------------------------------------------

namespace {

// Declared ahead of its definition because the switch test below prepares clips with it. Both
// blocks are the same unnamed namespace of this source, so they name one function.
QString Cli(const QStringList& arguments);

// The value a valued command takes from its switch, and the parameter line its command is given
// (a number as the dialog writes it, with a decimal comma).
struct CommandValue {
    const char* id;
    // The text put after "=" in the switch, so ccDecalerHoraire is run as "/e=0,5".
    const char* value;
    // What the engine must report when the command starts, compared as a whole list.
    QStringList params;
};
// Each command row whose kind is not None needs an entry. Without one the test would take the
// general value for its kind from SwitchValue() and still expect an empty parameter list.
const CommandValue kCommandValues[] = {
    {"ccDecalerHoraire", "0,5", {"0,5"}},
    {"ccDecalageHoraire", "0,5", {"0,5"}},
    {"ccIntroduireDatecode", "38000,5", {"38000,5"}},
    {"ccFrequenceVideo", "25", {"25"}},
    {"ccModifierCodec", "dvsd", {"dvsd"}},
    {"ccCreerScnByIntervalle", "10", {"10"}},
};

// The value a setting takes from its switch, by kind.
const char* SwitchValue(Kind kind)
{
    // A null result means that the switch is given without "=". Commands with a value are looked
    // up in kCommandValues first, so among the present rows this function supplies a value just
    // for iaVue, which is run as "/vu=3".
    switch (kind) {
    case Kind::Integer: return "3";
    case Kind::Float: return "1,5";
    case Kind::Boolean: return "vrai";
    case Kind::Text: return "abc";
    default: return nullptr;
    }
}

// What the script window recorded while a macro ran: the lines between "begin" and "end.".
QStringList Recorded(TUIForm& window)
{
    auto* editor = window.ScriptWindow().findChild<QPlainTextEdit*>("scriptEditor");
    // No editor gives an empty list, which the caller reports as a line that was not recorded.
    if (!editor) return {};
    QStringList lines;
    // The order of the three steps in the loop keeps both markers out of the result: "end." is
    // tested before a line is taken, and "begin" switches the flag on only after its own line has
    // passed. From "begin", "  SelectAll;" and "end." the result is the single line "SelectAll;".
    bool in = false;
    for (const QString& line : editor->toPlainText().split('\n')) {
        if (line.trimmed() == "end.") break;
        if (in && !line.trimmed().isEmpty()) lines << line.trimmed();
        if (line.trimmed() == "begin") in = true;
    }
    return lines;
}

} // namespace

// Every switch of the rows, given to the switch dispatcher of a window with a clip listed, reaches
// its action: the action records its script line, a check action is set and cleared, a command
// starts on the clip with the parameter line of the switch's value.
TEST_F(ActionTable, EverySwitchReachesItsAction)
{
    // Every question answered yes (an existing file replaced, a file to the recording trash).
    answers.answer = TAnswer::Yes;
    // Declared before the guard and the window, so it is destroyed after both. The window is gone
    // first, then the guard takes the pointer back, and only then does the object it pointed to
    // disappear.
    TRecordingShellServices shell;
    SetShellServices(&shell);
    // A guard and not a call at the end of the test, because a failing ASSERT returns from the
    // middle and would leave the services pointing at a dead local object.
    struct Restore {
        ~Restore() { SetShellServices(nullptr); }
    } restore;
    ASSERT_TRUE(WriteDVClip(dir.filePath("clip.avi"), ClipSpec{}));
    auto window = OpenWindow(dir, {dir.filePath("clip.avi")}, answers);
    ASSERT_TRUE(window);
    TCommandSession& session = window->Session();
    // Opening the clip goes on after OpenWindow returns. Both conditions are needed: the clip must
    // be in the list, and the list must have finished working on it.
    ASSERT_TRUE(WaitFor([&] { return session.List().Count() == 1 && !session.List().Busy(); }));

    // F2, F3 and F4 start a program that exists (the recording services only note it).
    for (const char* program : {"waFichierClipvue", "waFichierF3", "waFichierF4"})
        window->Action(program)->ApplyText("/bin/true");
    std::map<QString, QString> owners; // switch → the row that keeps it
    for (const Shared& s : SharedKeys()) owners[s.what] = s.owner;
    // Guards started, which the callback fills while the test's own code clears and reads it.
    // Every access takes the lock, so that the callback may run on another thread.
    std::mutex mutex;
    QList<QStringList> started;
    TConnection startFile = session.Engine().OnStartFichier.Connect([&](TEntry*, const QStringList& params, int pass) {
        std::lock_guard lock(mutex);
        // Passes after the first are left out, so a command that goes over its file several times
        // is noted once.
        if (pass <= 1) started << params;
    });

    // Clips of each kind a command may ask for, written anew for each command: type 2 PAL 4:3 with
    // its scene and subtitle files, type 1, type 2 NTSC 16:9 named as a conversion names it.
    int round = 0;
    // Lists a clip on which the action is enabled and leaves it listed, or returns false if none
    // fits. It tries the dated type 2 clip, then type 1, then NTSC 16:9, then a Motion JPEG video,
    // and stops at the first match, so later ones are not even written. Each call uses a new
    // folder, since the previous command may have renamed, changed or deleted its clip.
    const auto listAClipFor = [&](QAction* action) {
        window->Action("naVider")->trigger();
        const QString folder = dir.filePath(QString("round%1").arg(++round));
        QDir().mkpath(folder);
        ClipSpec dated;
        dated.jumps = {{12, QDateTime(QDate(2024, 7, 9), QTime(10, 0, 0))}};
        ClipSpec type1;
        type1.dvType = 1;
        ClipSpec ntsc;
        ntsc.pal = false;
        ntsc.wide = true;
        const std::pair<const char*, ClipSpec> clips[] = {
            {"dated.avi", dated}, {"type1.avi", type1}, {"ntsc_type2.avi", ntsc}};
        const auto tryClip = [&](const QString& clip) {
            window->Action("naVider")->trigger();
            session.List().OpenPaths({clip});
            if (!WaitFor([&] { return session.List().Count() == 1 && !session.List().Busy(); })) return false;
            // The enabled state has to be worked out again for the clip just listed; read straight
            // away, it could still be the one for the emptied list.
            window->RefreshActions();
            return action->isEnabled();
        };
        for (const auto& [name, kind] : clips) {
            const QString clip = folder + "/" + name;
            if (!WriteDVClip(clip, kind)) return false;
            // True for the dated clip alone. Its scene and subtitle files must exist before it is
            // listed, so that commands which need them, such as deleting or exporting them, find
            // their conditions met.
            if (!kind.jumps.empty()) {
                Cli({"createscnbydate", clip});
                Cli({"createsrt", clip});
            }
            if (tryClip(clip)) return true;
        }
        // Video of another kind than DV (for the recompression).
        const QString mjpeg = folder + "/mjpeg.avi";
        QProcess ffmpeg;
        // Needs ffmpeg on the search path. It writes one second of test picture, 320 by 240 at 25
        // frames a second. If the program cannot be started or does not finish in sixty seconds,
        // the lambda returns false and the test reports that no clip fits.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1",
                                "-c:v", "mjpeg", mjpeg});
        return ffmpeg.waitForFinished(60000) && tryClip(mjpeg);
    };

    int checked = 0;
    for (const Row& row : Rows()) {
        if (!*row.switchName || row.kind == Kind::MenuItem) continue;
        const QString name = QString::fromLatin1(row.switchName).toLower();
        // A row that lost its switch is passed over, since the dispatcher would reach the owner
        // instead: "/dt" is run for ccSupprimerSrt and skipped for naDureeTotale.
        if (owners.count("/" + name) && owners["/" + name] != QLatin1String(row.id)) continue;
        SCOPED_TRACE(std::string(row.id) + " /" + row.switchName);
        TCustomAbstractAction* action = window->Action(row.id);
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(window->Switches().FindSwitch(name), action) << "the switch names another action";
        // Null for actions that are not catalogue commands. It decides whether a suitable clip is
        // prepared and whether the start on the engine is awaited.
        const tCustomCmd* command = window->Registry().Find(row.id)->command;
        {
            std::lock_guard lock(mutex);
            // Emptied for each row, so that started.first() below can only come from this row's
            // command.
            started.clear();
        }

        // A command runs on the first of the clips that meets its conditions; the scene
        // editor's actions act in the open editor, on a clip with scenes.
        if (command) ASSERT_TRUE(listAClipFor(action)) << "no clip meets the command's conditions";
        // caEditerScenes belongs to the same category but is the switch that opens the editor, so
        // it is tried with the editor closed. A row without a category is read as an empty string.
        const bool inEditor = QLatin1String(row.category ? row.category : "") == QLatin1String("Scenes")
                              && QLatin1String(row.id) != QLatin1String("caEditerScenes");
        auto& editor = window->Registry().Get<TCheckAction>("caEditerScenes");
        if (inEditor) {
            ASSERT_TRUE(listAClipFor(&editor));
            editor.SetChecked(true);
            ASSERT_TRUE(WaitFor([&] { return action->isEnabled(); }, 20000)) << "the editor opened";
        }
        // Recording starts after the clip is listed and the editor opened, so the actions
        // triggered for that preparation do not appear among the recorded lines.
        window->ScriptWindow().StartMacro();
        if (row.kind == Kind::Check) {
            auto* check = dynamic_cast<TCheckAction*>(action);
            ASSERT_NE(check, nullptr);
            // "+" sets the action whatever its state was, and "-" clears it. Giving both in this
            // order also leaves the check action off for the rows that follow.
            window->Switches().ProcessCommandLine({"+" + name});
            EXPECT_TRUE(check->Checked());
            window->Switches().ProcessCommandLine({"-" + name});
            EXPECT_FALSE(check->Checked());
        } else {
            QString value;
            const CommandValue* commandValue = nullptr;
            for (const CommandValue& c : kCommandValues)
                if (QLatin1String(c.id) == QLatin1String(row.id)) commandValue = &c;
            if (commandValue)
                value = commandValue->value;
            else if (const char* v = SwitchValue(row.kind))
                value = v;
            // Yields "/e=0,5" for a switch with a value and plain "/a" for one without; no "=" is
            // written when there is no value.
            window->Switches().ProcessCommandLine({"/" + name + (value.isEmpty() ? QString() : "=" + value)});
            if (command) {
                // Ends on either event: the start was noted, or the engine is no longer running.
                // The second keeps a command that never starts from using up the whole wait; the
                // assertion below then reports it.
                EXPECT_TRUE(WaitFor([&] {
                    std::lock_guard lock(mutex);
                    return !started.isEmpty() || !session.Engine().Running();
                }));
                // The command has to be over before the recording is read and the next row
                // replaces the clip under it. It runs without the lock held, as the callback may
                // still need it.
                session.WaitForEnd();
                std::lock_guard lock(mutex);
                ASSERT_FALSE(started.isEmpty()) << "the command did not start";
                EXPECT_EQ(started.first(), commandValue ? commandValue->params : QStringList());
            }
        }
        // Handles the events still queued while the macro is recording; a line recorded by such an
        // event after StopMacro() would be missed.
        QApplication::processEvents();
        window->ScriptWindow().StopMacro();
        const QStringList recorded = Recorded(*window);
        // A check action records "set" + its script name with its state.
        const QString script = QString::fromLatin1(row.script);
        // Three shapes are accepted: "setplay(True);" for a check action, a call such as
        // "settimedifference(" with any argument for one with a value, and "SelectAll;" for one
        // without. The opening bracket and the semicolon keep a script name from matching a longer
        // one that begins with it.
        const bool found = std::any_of(recorded.begin(), recorded.end(), [&](const QString& line) {
            return row.kind == Kind::Check ? line == "set" + script + "(True);"
                                           : line.startsWith(script + "(") || line == script + ";";
        });
        EXPECT_TRUE(found) << "recorded: " << recorded.join(" | ").toStdString();
        // The editor is closed before the list is touched, and the next row again starts without
        // it.
        if (inEditor) editor.SetChecked(false);
        // Whatever the action did to the list, the clip is listed again for the next one.
        if (session.List().Count() != 1 || session.List().SelectedCount() != 1) {
            // The clip comes from the top of the test's folder, not from the round folders, whose
            // clips belong to a single command. Asking for one selected clip as well covers the
            // switches that merely change the selection.
            window->Action("naVider")->trigger();
            const QStringList clips = QDir(dir.path()).entryList({"*.avi"}, QDir::Files);
            ASSERT_FALSE(clips.isEmpty());
            session.List().OpenPaths({dir.filePath(clips.first())});
            ASSERT_TRUE(WaitFor([&] { return session.List().Count() == 1 && !session.List().Busy(); }));
        }
        ++checked;
    }
    // Guards against a loop that skips nearly everything and so passes without testing. The rows
    // now declare 77 switches, five of them lost to another row, which leaves 72 to run.
    EXPECT_GT(checked, 60) << "every switch of the rows";
    window->close();
}

namespace {

// What kalvio-cli prints for these arguments.
QString Cli(const QStringList& arguments)
{
    QProcess cli;
    // KALVIO_CLI is the program's path, defined by the build. Arguments go as a list without a
    // shell, so clip paths with spaces and switches with special characters need no quoting.
    cli.start(QStringLiteral(KALVIO_CLI), arguments);
    // A program that does not start or takes more than two minutes gives an empty string, in which
    // the callers do not find the text they look for.
    if (!cli.waitForFinished(120000)) return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

} // namespace

// A few switches run to the end on a generated clip, the files they write read back.
TEST_F(ActionTable, SwitchesRunTheirCommandsToTheEnd)
{
    answers.answer = TAnswer::Yes;
    struct Case {
        const char* name;
        ClipSpec clip;
        const char* codecBefore; // the clip's codec set first, if any
        QStringList switches;
        // Called once the engine is idle, with the source clip's path. An ASSERT inside returns
        // from this function alone, so the window is still closed and the next case still runs.
        std::function<void(const QString& clip)> check;
    };
    ClipSpec jump;
    // Fifty frames with the recording date jumping at frame 25 leave one cut, and so two scenes of
    // 25 frames each.
    jump.frames = 50;
    jump.jumps = {{25, QDateTime(QDate(2024, 7, 9), QTime(10, 0, 0))}};
    ClipSpec type1;
    type1.dvType = 1;
    const Case cases[] = {
        {"/cd",
         jump,
         nullptr,
         {"/cd"},
         [](const QString& clip) {
             const QString scn = QFileInfo(clip).path() + "/clip.scn";
             ASSERT_TRUE(QFile::exists(scn));
             // Each scene is one printed line. Without trimmed(), the newline at the end would add
             // an empty third part to the split.
             EXPECT_EQ(Cli({"scenes", clip}).trimmed().split('\n').size(), 2) << "two scenes, cut at the jump";
         }},
        {"/2",
         type1,
         nullptr,
         {"/2"},
         [](const QString& clip) {
             const QString out = QFileInfo(clip).path() + "/clip_type2.avi";
             ASSERT_TRUE(QFile::exists(out));
             // In a type 1 file the sound lies inside the DV stream, so the file has no "auds"
             // stream; type 2 adds one. Looking for it in both files proves that the new one was
             // converted and that the source was left as it was.
             EXPECT_TRUE(Cli({"avi", out}).contains("\"type\":\"auds\"")) << "type 2: its own audio stream";
             EXPECT_FALSE(Cli({"avi", clip}).contains("\"type\":\"auds\"")) << "the source stays type 1";
         }},
        {"/e=0,5",
         ClipSpec{},
         nullptr,
         {"/e=0,5"},
         [](const QString& clip) {
             // The value counts in days: 0,5 is twelve hours, which the output's name shows as
             // "+12h". The expected 2024-07-09T07:55:58 is twelve hours after 2024-07-08T19:55:58,
             // so it also depends on the date that a default ClipSpec gives its first frame.
             const QString out = QFileInfo(clip).path() + "/clip_(+12h).avi";
             ASSERT_TRUE(QFile::exists(out));
             EXPECT_TRUE(Cli({"frames", out, "--count", "1"}).contains("\"datecode\":\"2024-07-09T07:55:58\""))
                 << "twelve hours later";
         }},
        {"/k=dvsd",
         ClipSpec{},
         "CDVC",
         {"/k=dvsd"},
         [](const QString& clip) {
             // This command changes the clip itself, so the source path is read and no second file
             // is looked for.
             EXPECT_TRUE(Cli({"avi", clip}).contains("\"codec\":\"dvsd\""));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because every clip is called clip.avi and the files written
        // beside it would otherwise be mistaken for those of the next case. It is declared before
        // the window and so removed after it.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString clip = folder.filePath("clip.avi");
        ASSERT_TRUE(WriteDVClip(clip, c.clip));
        // The clip is first given another codec, and that change is confirmed by reading it back.
        // Otherwise finding "dvsd" at the end could just mean that the clip had it from the start.
        if (c.codecBefore) {
            Cli({"codec", "--value", c.codecBefore, "--yes", clip});
            ASSERT_TRUE(Cli({"avi", clip}).contains(QString("\"codec\":\"%1\"").arg(c.codecBefore)));
        }
        // The switches follow the clip as start arguments, as on a command line, so this also
        // covers their handling while the window opens. The test above gives them to the
        // dispatcher of a window already open.
        auto window = OpenWindow(dir, QStringList{clip} + c.switches, answers);
        ASSERT_TRUE(window);
        // The list must be done with loading as well as the engine with its work. Reading the
        // written files any earlier could find them missing or half written.
        ASSERT_TRUE(WaitFor([&] { return !window->Session().Engine().Running() && !window->Session().List().Busy(); }));
        window->Session().WaitForEnd();
        c.check(clip);
        window->close();
    }
}
