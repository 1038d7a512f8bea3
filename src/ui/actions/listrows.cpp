// The list's own actions. Those that ask for a file or a folder take it from a dialog when the
// user runs them and from their argument in scripts.
#include "ui/actions/actionids.h"
#include "ui/actions/actionrows.h"

namespace kalvio {

namespace {
// Qt parses the text into a key sequence that holds its own data, so the text need not outlive the
// call. The order of the modifiers does not matter: "Shift+Ctrl+L" and "Ctrl+Shift+L" give equal
// sequences, and the rows below use both orders. A comma in the text would mean keys struck one
// after the other, so a second shortcut for an action goes into .keys as another entry, not into
// the same text. Latin-1 is enough because the key names are plain ASCII; accented text such as
// the captions must not be converted this way.
QKeySequence Keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }
} // namespace

// clang-format off
const TActionRows& ListActionRows()
{
    using namespace ids;
    using K = TActionKind;
    // Kept with the preferences: the preferred playlist's name and the list between sessions.
    static const TActionRows rows = {
        {.id = saOpenFiles, .kind = K::Strings, .caption = "Ouvrir...", .hint = "Ouvrir des fichiers",
         .script = "OpenFiles", .keys = {Keys("Ctrl+O")}, .icon = "document-open", .saved = false},
        {.id = waOpenFolder, .kind = K::Text, .caption = "Dossier", .hint = "Ouvrir un dossier", .script = "OpenFolder",
         .keys = {Keys("Ctrl+F")}, .icon = "folder-open", .saved = false},
        {.id = naOpenPreferredFolder, .caption = "Dossier Préféré", .hint = "Ouvrir le dossier préféré",
         .script = "OpenPreferredFolder", .keys = {Keys("F7")}, .icon = "folder-videos", .saved = false},
        {.id = naPasteFiles, .caption = "Coller", .hint = "Coller des fichiers", .script = "PasteFiles",
         .keys = {Keys("Ctrl+V")}, .icon = "edit-paste", .saved = false},
        {.id = naVider, .caption = "Vider", .hint = "Vider la Liste", .script = "Vider", .keys = {Keys("Shift+Ctrl+X")},
         .icon = "edit-clear", .saved = false},
        {.id = naParentFolder, .caption = "Dossier parent", .hint = "Ouvrir le dossier parent du fichier sélectionné",
         .script = "ParentFolder", .keys = {Keys("F9")}, .icon = "folder", .saved = false},
        {.id = waOpenPlayList, .kind = K::Text, .caption = "Playlist", .hint = "Ouvrir une playlist",
         .script = "OpenPlayList", .keys = {Keys("Ctrl+U")}, .icon = "document-open-recent", .saved = false},
        {.id = naOpenPreferredPlayList, .caption = "Playlist préférée", .hint = "Ouvrir la playlist préférée",
         .script = "OpenPreferredPlayList", .keys = {Keys("F8")}, .saved = false},
        {.id = naOpenAll, .caption = "Tout", .hint = "Ouvrir tous les fichiers", .script = "OpenAll",
         .keys = {Keys("Ctrl+Shift+F7")}, .saved = false},
        {.id = naClearSelected, .caption = "Oter", .hint = "Oter les fichiers sélectionnés, sans les détruire",
         .script = "ClearSelected", .keys = {Keys("Ctrl+X")}, .saved = false},
        {.id = naAbort, .caption = "Interrompre", .hint = "Interrompre les opérations en cours", .script = "Abort",
         .keys = {Keys("Esc")}, .saved = false},
        {.id = waSavePlayList, .kind = K::Text, .caption = "Enregistrer sous...",
         .hint = "Enregistrer la liste des fichiers dans un fichier texte", .script = "SavePlayList",
         .keys = {Keys("Shift+Ctrl+S")}, .icon = "document-save-as", .saved = false},
        {.id = naSavePreferredPlayList, .caption = "Enregistrer", .hint = "Enregistrer la playlist",
         .script = "SavePreferredPlayList", .keys = {Keys("Ctrl+S")}, .saved = false},
        {.id = waPreferredFolderName, .kind = K::Text, .caption = "Dossier Préféré",
         .hint = "Changer le nom du dossier préféré", .script = "PreferredFolderName", .keys = {Keys("Ctrl+Shift+F")},
         .saved = false},
        {.id = waPreferredPlayListName, .kind = K::Text, .caption = "Playlist préférée",
         .hint = "Changer le nom de la playlist préférée", .script = "PreferredPlayListName",
         .keys = {Keys("Shift+Ctrl+L")}},
        {.id = saFileNames, .kind = K::Strings, .script = "FileNames"},
        {.id = baOpenlastFiles, .kind = K::Boolean, .caption = "RéOuvrir", .hint = "RéOuvrir les fichiers",
         .script = "OpenlastFiles"},
        {.id = waActiveFile, .kind = K::Text, .caption = "Fichier actif", .hint = "Changer le fichier actif",
         .script = "ActiveFile"},
    };
    // The table is built on the first call and lives until the program ends, so callers may keep
    // references into it. The menus and the bar name many of these ids, and their lookup throws
    // for an id the registry lacks: a row that is removed or renamed has to go from those lists
    // too. A row's kind must fit the value it carries: saOpenFiles is Strings for several names,
    // waOpenFolder is Text for one. saFileNames has no caption, hint or keys, as it only carries a
    // list under its script name.
    return rows;
}
// clang-format on

} // namespace kalvio
