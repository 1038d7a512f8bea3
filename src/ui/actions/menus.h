// The main menu, the pop-up menus and the button bar as data: each an ordered list of action ids,
// separators and sub-menus, built into widgets by BuildMenu and BuildBar. An item may also be a
// catalogue command that has no action of its own ("Dossier parent").
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kalvio {

class TBzBar;
class TActionRegistry;
struct TMenuSpec;

struct TMenuItem {
    const char* id = nullptr;      // an action's id, or "-" for a separator
    const char* command = nullptr; // a catalogue command's name, for an item without an action
    const TMenuSpec* submenu = nullptr;
    const char* hint = nullptr; // a bar button's own hint, instead of its action's
};

inline constexpr char kSeparator[] = "-";

struct TMenuSpec {
    const char* objectName;
    const char* title;
    QList<TMenuItem> items;
};

// A group of the button bar, which the window shows or hides as a whole.
struct TBarGroup {
    const char* name;
    QList<TMenuItem> items;
};

// "Fichiers", "Affichage", "Vidéo", "Renommer", "Convertir", "Incruster", "Scènes", "?", in order.
const QList<TMenuSpec>& MainMenus();
// The pop-up menu of the file list, of the welcome frame and of the window.
const TMenuSpec& ListPopupMenu();
// The pop-up menu of the video picture.
const TMenuSpec& VideoPopupMenu();
// The bar's groups: the scene editor's, the list's, the video's, then the ones always shown.
inline constexpr char kSceneGroup[] = "scene";
inline constexpr char kListGroup[] = "list";
inline constexpr char kVideoGroup[] = "video";
const QList<TBarGroup>& MainBarGroups();

// Makes a menu item for a catalogue command (the window runs and refreshes it).
using TCommandItemMaker = std::function<QAction*(const char* command)>;

// Fills `menu` with the list's items, looked up in `registry`; throws for an unknown id.
void BuildMenu(QMenu& menu, const TMenuSpec& list, const TActionRegistry& registry,
               const TCommandItemMaker& commandItem);
// The bar's buttons, one per action, and its separators, in the lists' order.
inline constexpr int kBarButtonWidth = 32;
inline constexpr int kBarSeparatorWidth = 8;
class TBzImgSpeedButton;
// Returns each group's buttons under its name (separators go with the group they end).
using TBarButtons = QHash<QString, QList<QWidget*>>;
TBarButtons BuildBar(TBzBar& bar, const QList<TBarGroup>& groups, const TActionRegistry& registry);

} // namespace kalvio
