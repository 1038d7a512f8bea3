/*
 * Holds the menus and the button bar as constant tables of ids and turns them into Qt widgets.
 * Each table is a function-local static, built on its first call and then shared, which lets one
 * menu point to another as its sub-menu. BuildMenu walks a table recursively and BuildBar walks
 * the bar's groups; both resolve ids through Find, so the registry must already hold every action
 * a table names. Menus and buttons use the registered actions themselves, not copies, so one
 * action can appear in several places.
 */
#include "ui/actions/menus.h"

#include <QMenu>
#include "framework/bzbar.h"
#include "framework/bzimgspeedbutton.h"
#include "framework/bzseparator.h"

#include <cstring>
#include <stdexcept>

#include "framework/abstractaction.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionregistry.h"

namespace kalvio {

namespace {

using namespace ids;
// Copied into the tables wherever a line is wanted. It is recognised by its id's text, so no
// action may have the id "-".
const TMenuItem Sep{kSeparator};

// One list serves both sort menus, so an item added here appears in the main menu and in the
// list's pop-up.
const QList<TMenuItem>& SortItems()
{
    static const QList<TMenuItem> items = {{naOrdreAlpha},  {naTriTaille},   {naTrierModify},
                                           {naTriDatecode}, {naTriTimecode}, {naTriDuree}};
    return items;
}

// MainMenus stores the address of this result, so it must refer to a static and never to a
// temporary.
const TMenuSpec& SortMenu()
{
    static const TMenuSpec list{"MenuTrier", "Trier la liste", SortItems()};
    return list;
}

// Has its own object name and a shorter title, so the two sort menus can be told apart as widgets
// although their items are the same.
const TMenuSpec& PopupSortMenu()
{
    static const TMenuSpec list{"PopupTrier", "Trier", SortItems()};
    return list;
}

// Turns an id missing from the registry into an exception while the menus or the bar are being
// built, instead of passing a null action to Qt. The message carries the id to look for.
QAction* Find(const TActionRegistry& registry, const char* id)
{
    const TRegisteredAction* entry = registry.Find(QString::fromLatin1(id));
    if (!entry) throw std::logic_error(std::string("a menu names an unknown action: ") + id);
    return entry->action;
}

} // namespace

// The video view's, the scene editor's and the pages' actions join these lists with their windows.
// clang-format off
const QList<TMenuSpec>& MainMenus()
{
    // Sub-menus are held by address: &SortMenu() builds that table while this one is being
    // initialised. "DossierParent" is the one item given by command name, so it goes through the
    // command item maker and not through the registry.
    static const QList<TMenuSpec> menus = {
        {"MenuFichiers",
         "Fichiers",
         {{saOpenFiles}, {naPasteFiles}, {waOpenFolder}, {naOpenPreferredFolder}, {naOpenAll}, Sep, {waOpenPlayList},
          {naOpenPreferredPlayList}, {waSavePlayList}, Sep, {.submenu = &SortMenu()}, {naVider}, {naOterSelection},
          {ccSupprimerFichier}, {naDureeTotale}, {naParentFolder}, Sep, {naQuit}}},
        {"MenuAffichage", "Affichage", {{caVideoSeule}, {caListeGauche}, {caFullscreen}, {caVueReduite}}},
        {"MenuVideo",
         "Vidéo",
         {{caPlayPause}, {caMute}, {caDeinterlace}, Sep, {ccClipvue}, {ccOpenFichierF3}, {ccOpenFichierF4}, {ccDefaultPlayer}, Sep,
          {naRiffHeader}, {ccRapportDommages}, {ccFrequenceVideo}, {ccModifierCodec}, {ccDateFichier}, Sep, {.command = "DossierParent"},
          {ccSupprimerFichier}}},
        {"MenuRenommer", "Renommer", {{ccAjouterDatecode}, {ccAjouterTimecode}, {ccRenommer}, Sep, {ccPurgerNom}}},
        {"MenuConvertir",
         "Convertir",
         {{ccConvertirDV1}, {ccConvertirDV2}, {ccRecompresserDV2}, {ccCorrigerType2}, Sep, {ccConvertirNTSC},
          {ccConvertirPal}, {ccConvertir4x3}, {ccConvertir16x9}, Sep, {ccDecalerHoraire}, {ccIntroduireDatecode},
          {ccExtraireAudio}}},
        {"MenuIncruster", "Incruster", {{caAfficherIncrustation}, {caEditerIncrust}, {ccIncruster}, Sep, {ccCreerSrt}, {ccSupprimerSrt}}},
        {"MenuScenes",
         "Scènes",
         {{caEditerScenes}, Sep, {ccCreerScnByContenu}, {naCreerScnByDate}, {ccCreerScnByIntervalle}, {ccSupprimerScn}, Sep,
          {ccExporterScenesTexte}, {ccExporterScenesWriter}, {ccExporterScenesCalc}, {ccExporterScenesExcel},
          {ccExporterScenesWord}, Sep, {ccCutScenes}}},
        {"MenuAide", "?", {{caHelp}, {caOptions}, {caAbout}}},
    };
    return menus;
}
// clang-format on

const TMenuSpec& ListPopupMenu()
{
    // The title is empty because this menu opens by itself; its sort sub-menu does carry one.
    static const TMenuSpec list{"PopupListe",
                                "",
                                {{saOpenFiles},
                                 {naPasteFiles},
                                 {waOpenFolder},
                                 {naOpenPreferredFolder},
                                 {waOpenPlayList},
                                 Sep,
                                 {naVider},
                                 {waSavePlayList},
                                 {naSelectionnerTout},
                                 {.submenu = &PopupSortMenu()},
                                 Sep,
                                 {caHelp},
                                 {caOptions},
                                 {caAbout},
                                 {naQuit}}};
    return list;
}

const TMenuSpec& VideoPopupMenu()
{
    static const TMenuSpec list{
        "PopupVideo", "", {{caFullscreen}, Sep, {caPlayPause}, {caMute}, Sep, {caListeGauche}, {caVideoSeule}}};
    return list;
}

const QList<TBarGroup>& MainBarGroups()
{
    // Each group ends with its own separator, so hiding a group's widgets hides its gap too and
    // leaves no double space. Items here may only be action ids or separators, since BuildBar
    // reads the id without looking at submenu or command.
    static const QList<TBarGroup> groups = {
        {kSceneGroup, {{saInsererScene}, {saSupprimerScene}, {caEditerTitres}, {saEnregistrerScn}, Sep}},
        {kListGroup,
         {{naVider},
          {.id = waSavePlayList, .hint = "Enregistrer la liste des fichiers dans un fichier texte"},
          {naSelectionnerTout},
          Sep}},
        {kVideoGroup,
         {{caMute},
          {caAfficherIncrustation},
          {caDeinterlace},
          {caFullscreen},
          {.id = naParentFolder, .hint = "Ouvrir le dossier parent du fichier sélectionné"},
          {daDecalageDisplay},
          {caEditerScenes},
          {caEditerIncrust},
          Sep}},
        {"fixed",
         {{saOpenFiles},
          {waOpenPlayList},
          {naOpenPreferredFolder},
          {naPasteFiles},
          {caScript},
          {caOptions},
          {caHelp},
          {caAbout},
          {naQuit},
          Sep}},
    };
    return groups;
}

// Appends to the menu without clearing it, so a second call on the same menu would double its
// items. If an id is unknown, the exception leaves the items added so far in place.
void BuildMenu(QMenu& menu, const TMenuSpec& list, const TActionRegistry& registry,
               const TCommandItemMaker& commandItem)
{
    menu.setObjectName(QString::fromLatin1(list.objectName));
    menu.setTitle(QString::fromUtf8(list.title));
    for (const TMenuItem& item : list.items) {
        // Sub-menus and commands must be tested first: their id is null, and strcmp may not be
        // given a null pointer.
        if (item.submenu) {
            // The sub-menu is created untitled because the recursive call sets its title and
            // object name from its own table.
            BuildMenu(*menu.addMenu(QString()), *item.submenu, registry, commandItem);
        } else if (item.command) {
            // QMenu does not take ownership of an action added this way, so whoever makes it must
            // keep it alive as long as the menu needs it.
            menu.addAction(commandItem(item.command));
        } else if (std::strcmp(item.id, kSeparator) == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(Find(registry, item.id));
        }
    }
}

TBarButtons BuildBar(TBzBar& bar, const QList<TBarGroup>& groups, const TActionRegistry& registry)
{
    TBarButtons buttons;
    for (const TBarGroup& group : groups) {
        // The entry is created even for a group without items. The reference stays valid through
        // the inner loop because nothing else is inserted into the hash until the next group.
        QList<QWidget*>& mine = buttons[QString::fromLatin1(group.name)];
        for (const TMenuItem& item : group.items) {
            if (std::strcmp(item.id, kSeparator) == 0) {
                // The bar is the parent of the gaps and buttons and deletes them; the returned
                // lists only point to them.
                auto* gap = new TBzSeparator(&bar);
                gap->setFixedWidth(kBarSeparatorWidth);
                mine << gap;
                continue;
            }
            auto* button = new TBzImgSpeedButton(&bar);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setAutoRaise(true);
            button->setIconSize(QSize(22, 22));
            button->SetAction(Find(registry, item.id));
            // The hint is set on this button alone, so the shared action keeps its own hint in the
            // menus.
            if (item.hint) button->SetOwnHint(QString::fromUtf8(item.hint));
            button->setFixedSize(kBarButtonWidth, bar.ButtonHeight());
            mine << button;
        }
    }
    // Called once, when the widgets of all the groups exist.
    bar.LayoutButtons();
    return buttons;
}

} // namespace kalvio
