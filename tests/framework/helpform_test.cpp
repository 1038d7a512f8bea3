// The command help window and its list boxes: the tabs of the groups, the three sort orders,
// an action replaced by a later one of the same name, the details of the chosen action, running
// an action by a double click, the counts in the list's hint, and closing the window.
#include "framework/helpform.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest/QTest>

#include "../text/qstringprint.h"
#include "framework/actionlist.h"
#include "framework/actionobjet.h"
#include "framework/checkaction.h"
#include "framework/linkedit.h"
#include "framework/nopeaction.h"
#include "framework/objetlistbox.h"
#include "framework/valueactions.h"
#include "widgetwait.h"

using namespace kalvio;
using kalvio::widgettesting::WaitFor;

namespace {

// The script name, shortcut and switch are set before AddAction, so the list receives a complete
// action. An empty shortcut leaves SetShortCut uncalled, while an empty switch is still handed to
// SetSwitch. The pointer returned lets a test change the action or watch it afterwards.
template <class A> A* Make(TCustomBzActionList& list, const char* script, const char* shortcut, const char* sw)
{
    auto* action = new A(&list);
    action->SetScriptName(script);
    if (*shortcut) action->SetShortCut(QKeySequence(QString::fromLatin1(shortcut)));
    action->SetSwitch(sw);
    list.AddAction(action);
    return action;
}

// Two groups of actions: the commands (with and without shortcut and switch, one of them a
// check action) and the files.
struct Actions {
    // The lists must stay declared above the action pointers: members are initialised in
    // declaration order, and each Make call below adds to a list that has to exist by then.
    TBzActionList commands, files;
    // The commands go in as Ouvrir, Aide, Boucle, Quitter, Volume, which matches none of the three
    // sort orders, so a list box that merely kept the order of arrival would fail the tests.
    TNopeAction* ouvrir = Make<TNopeAction>(commands, "Ouvrir", "Ctrl+O", "o");
    TNopeAction* aide = Make<TNopeAction>(commands, "Aide", "F1", "");
    TCheckAction* boucle = Make<TCheckAction>(commands, "Boucle", "", "loop");
    TNopeAction* quitter = Make<TNopeAction>(commands, "Quitter", "", "");
    TIntegerAction* volume = Make<TIntegerAction>(commands, "Volume", "Ctrl+U", "v");
    TNopeAction* renommer = Make<TNopeAction>(files, "Renommer", "F2", "ren");
    TNopeAction* supprimer = Make<TNopeAction>(files, "Supprimer", "", "");

    Actions()
    {
        // The hint carries markup. The details test expects the plain text "Ouvre un fichier", so
        // the tags have to end up as formatting and not as visible characters.
        ouvrir->SetHint("Ouvre un <b>fichier</b>");
        ouvrir->SetComments({"Première ligne", "Deuxième ligne"});
        // Boucle starts unchecked, so this hint for the unchecked state is the one the details are
        // expected to show.
        boucle->SetFalseHint("Lit en boucle");
        volume->SetHint("Le volume");
    }
};

// The texts come in row order, which is what the sorting tests compare. A null box gives an empty
// list, because the loop tests the pointer before it asks for the count; a missing tab then fails
// a comparison instead of crashing.
QStringList Items(const QListWidget* box)
{
    QStringList texts;
    for (int i = 0; box && i < box->count(); ++i) texts << box->item(i)->text();
    return texts;
}

// The field is looked up by its object name and read as plain text, so markup has already been
// turned into formatting. A missing field gives a text that no test expects, so the comparison
// fails with a readable reason.
QString Shown(const THelpForm& form, const char* field)
{
    if (const auto* edit = form.findChild<QTextBrowser*>(field)) return edit->document()->toPlainText();
    return "<no field>";
}

// The whole text has to match, so "Extra" does not find a longer name that contains it. With
// several matches the first one found is taken, with none the result is null, which callers check
// before use.
QListWidgetItem* ItemNamed(QListWidget* box, const QString& text)
{
    const QList<QListWidgetItem*> found = box->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The item's rectangle is in viewport coordinates, so the click has to be sent to the viewport and
// not to the box itself. The assertion only leaves this helper: the calling test goes on after a
// missing item.
void Click(QListWidget* box, const QString& text)
{
    QListWidgetItem* item = ItemNamed(box, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(item).center());
}

// What the system sends for a double click: a click, then a second press as a double click,
// then its release.
void DoubleClick(QListWidget* box, const QString& text)
{
    QListWidgetItem* item = ItemNamed(box, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // One point serves all the events, so the second press hits the same place as the first.
    const QPoint at = box->visualItemRect(item).center();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at);
}

// The actions are declared before the form, so the form is destroyed first, while the actions it
// lists still exist. The box pointers can only be filled in the constructor's body, after AddList
// has made the tabs they are looked up by.
struct OpenForm {
    Actions actions;
    THelpForm form;
    TObjetListBox* commands = nullptr;
    TObjetListBox* files = nullptr;

    OpenForm()
    {
        // The order of these two calls fixes the order of the tabs: Commandes at index 0, Fichiers
        // at index 1.
        form.AddList("Commandes", actions.commands);
        form.AddList("Fichiers", actions.files);
        commands = form.Box("Commandes");
        files = form.Box("Fichiers");
        form.show();
    }
};

} // namespace

TEST(HelpForm, OneTabPerGroupEachSortedByNameWithItsFirstActionShown)
{
    OpenForm open;
    EXPECT_EQ(open.form.windowTitle(), "Aide pour Raccourcis, Script et Macros");
    auto* tabs = open.form.findChild<QTabWidget*>("helpTabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Commandes");
    EXPECT_EQ(tabs->tabText(1), "Fichiers");
    EXPECT_EQ(Items(open.commands), (QStringList{"Aide", "Boucle", "Ouvrir", "Quitter", "Volume"}));
    EXPECT_EQ(Items(open.files), (QStringList{"Renommer", "Supprimer"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The name field holds the name, four spaces and the shortcut. Aide was the second action
    // added, so its appearance here comes from the sorting and not from the order of arrival.
    EXPECT_EQ(Shown(open.form, "helpName"), "Aide    F1") << "the tab shown shows its first action";

    // No item is clicked in the second tab. The change of tab alone has to bring that list's own
    // active action into the shared detail fields.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Shown(open.form, "helpName"), "Renommer    F2") << "another tab shows its own chosen action";
}

TEST(HelpForm, TheSortMenuSortsEveryListAndKeepsTheChosenAction)
{
    OpenForm open;
    QStringList captions;
    for (const QAction* a : open.form.SortMenu()->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Ordre alphabétique", "Trier par Raccourcis", "Trier par Switch"}));

    // Quitter has neither shortcut nor switch, so it moves: row 3 in the order of names, row 4 by
    // shortcut and by switch, then row 3 again. A choice remembered by row instead of by item
    // would end on another action.
    open.commands->SelectIndex(open.commands->row(ItemNamed(open.commands, "Quitter")));
    struct Case {
        const char* menu;
        QStringList commands, files;
    };
    // Without a shortcut (a switch) an action sorts as "zzz", then by its name.
    const Case cases[] = {
        {"sortShortcut", {"Ouvrir", "Volume", "Aide", "Boucle", "Quitter"}, {"Renommer", "Supprimer"}},
        {"sortSwitch", {"Boucle", "Ouvrir", "Volume", "Aide", "Quitter"}, {"Renommer", "Supprimer"}},
        {"sortAlpha", {"Aide", "Boucle", "Ouvrir", "Quitter", "Volume"}, {"Renommer", "Supprimer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        QAction* sort = nullptr;
        for (QAction* a : open.form.SortMenu()->actions())
            if (a->objectName() == c.menu) sort = a;
        // The menu entries are found by object name, so a renamed entry stops the test here
        // instead of triggering a null action.
        ASSERT_NE(sort, nullptr);
        sort->trigger();
        EXPECT_TRUE(sort->isChecked());
        EXPECT_EQ(Items(open.commands), c.commands);
        EXPECT_EQ(Items(open.files), c.files);
        ASSERT_NE(open.commands->currentItem(), nullptr);
        EXPECT_EQ(open.commands->currentItem()->text(), "Quitter") << "the chosen action stays chosen";
        EXPECT_TRUE(open.commands->currentItem()->isSelected());
    }
}

TEST(HelpForm, ALaterActionOfTheSameNameReplacesTheEarlierInItsTab)
{
    OpenForm open;
    TBzActionList more;
    // The second list brings three actions under two names. Ouvrir takes the place of the entry
    // already there and the two called Extra share one entry, so five items become six.
    TNopeAction* second = Make<TNopeAction>(more, "Ouvrir", "Ctrl+Shift+O", "");
    second->SetHint("La seconde");
    TNopeAction* third = Make<TNopeAction>(more, "Extra", "", "");
    TNopeAction* fourth = Make<TNopeAction>(more, "Extra", "", "x");
    third->SetHint("Extra un");
    fourth->SetHint("Extra deux");
    open.form.AddList("Commandes", more);

    EXPECT_EQ(open.form.findChild<QTabWidget*>("helpTabs")->count(), 2) << "the same group, the same tab";
    EXPECT_EQ(Items(open.commands), (QStringList{"Aide", "Boucle", "Extra", "Ouvrir", "Quitter", "Volume"}));
    struct Case {
        const char* item;
        const char* name;
        const char* hint;
    };
    // The name in the list looks the same before and after a replacement. Only the shortcut and
    // the hint tell which action the entry now stands for, so both are compared. Extra has no
    // shortcut, which leaves the four spaces at the end of its name field.
    const Case cases[] = {
        {"Ouvrir", "Ouvrir    Ctrl+Shift+O", "La seconde"}, // from another list
        {"Extra", "Extra    ", "Extra deux"},               // twice in one list
    };
    for (const Case& c : cases) {
        Click(open.commands, c.item);
        EXPECT_EQ(Shown(open.form, "helpName"), c.name);
        EXPECT_EQ(Shown(open.form, "helpHint"), c.hint);
    }
}

TEST(HelpForm, TheDetailsOfTheClickedAction)
{
    OpenForm open;
    // The clicks go to the Commandes list, so its tab is put in front whichever tab the form
    // opened on.
    open.form.findChild<QTabWidget*>("helpTabs")->setCurrentIndex(0);
    struct Case {
        const char* item;
        const char *name, *hint, *declaration, *switchText, *comments;
    };
    // Each kind of action composes its own texts. A plain one declares a procedure without
    // parameters. The check action declares a setter and a toggle, and offers three forms of its
    // switch. The integer action names its parameter both in the declaration and after the switch.
    // An empty switch reads "N/A", and an empty hint or comment leaves its field empty.
    const Case cases[] = {
        {"Ouvrir", "Ouvrir    Ctrl+O", "Ouvre un fichier", "procedure Ouvrir;", "Switch:    /o",
         "Première ligne\nDeuxième ligne"},
        {"Boucle", "Boucle    ", "Lit en boucle", "procedure setBoucle(const fisTrue:Boolean);\nprocedure Boucle;",
         "Switch:    /loop +loop -loop", ""},
        {"Quitter", "Quitter    ", "", "procedure Quitter;", "Switch:    N/A", ""},
        {"Volume", "Volume    Ctrl+U", "Le volume", "procedure Volume(const aInteger:integer);",
         "Switch:    /v=aInteger", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Click(open.commands, c.item);
        EXPECT_EQ(Shown(open.form, "helpName"), c.name);
        EXPECT_EQ(Shown(open.form, "helpHint"), c.hint);
        EXPECT_EQ(Shown(open.form, "helpDeclaration"), c.declaration);
        EXPECT_EQ(Shown(open.form, "helpSwitch"), c.switchText);
        EXPECT_EQ(Shown(open.form, "helpComments"), c.comments);
    }

    // The markups as composed: the shortcut small and black after the name, the switch bold
    // navy after its italic label.
    Click(open.commands, "Quitter");
    // RichText gives the markup itself, while Shown reads the document built from it, so only
    // these comparisons notice a changed tag. With no shortcut the size and colour tags are still
    // written, around nothing.
    EXPECT_EQ(open.form.findChild<TLinkEdit*>("helpName")->RichText(),
              "Quitter    <size 12><color Black></color></size>");
    EXPECT_EQ(open.form.findChild<TLinkEdit*>("helpSwitch")->RichText(),
              "<i>Switch:    </i><B><color Navy><size 10>N/A</size></color></B>");
    Click(open.commands, "Boucle");
    EXPECT_EQ(open.form.findChild<TLinkEdit*>("helpSwitch")->RichText(),
              "<i>Switch:    </i><B><color Navy><size 10>/loop +loop -loop</size></color></B>");
    EXPECT_TRUE(open.form.findChild<QTextBrowser*>("helpDeclaration")->isReadOnly());

    // Boucle was clicked last and stands in row 1, so Down moves to row 2, Ouvrir. The details
    // therefore have to follow the current item and not only mouse clicks.
    open.commands->setFocus();
    QTest::keyClick(open.commands, Qt::Key_Down);
    EXPECT_EQ(Shown(open.form, "helpName"), "Ouvrir    Ctrl+O") << "a navigation key shows the next action";
}

TEST(HelpForm, ADoubleClickRunsTheActionAsItsMenuItemWould)
{
    OpenForm open;
    open.form.findChild<QTabWidget*>("helpTabs")->setCurrentIndex(0);
    int aide = 0, quitter = 0;
    open.actions.aide->OnAfterApply = [&] { ++aide; };
    open.actions.quitter->OnAfterApply = [&] { ++quitter; };
    // A disabled action keeps its item in the list and can still be double-clicked; only its
    // execution has to be held back.
    open.actions.quitter->setEnabled(false);

    struct Case {
        const char* item;
        // The check is a function because it must be evaluated after the double click. Its
        // captures are references, so it reads the counters as they stand then and not as they
        // were when the table was built.
        std::function<bool()> ran;
    };
    // Each row also proves a single run. Aide must be counted exactly once although the gesture
    // holds several presses, and Boucle would be back to unchecked if it were toggled twice.
    const Case cases[] = {
        {"Aide", [&] { return aide == 1; }},
        {"Boucle", [&] { return open.actions.boucle->Checked(); }}, // a check action toggles
        {"Quitter", [&] { return quitter == 0; }},                  // disabled: nothing runs
    };
    for (const Case& c : cases) {
        DoubleClick(open.commands, c.item);
        EXPECT_TRUE(c.ran()) << c.item;
    }

    // The last double click left Quitter chosen, so Aide is selected again before Enter is
    // pressed. This adds one run to the one from the double click, hence 2.
    open.commands->SelectIndex(open.commands->row(ItemNamed(open.commands, "Aide")));
    QTest::keyClick(open.commands, Qt::Key_Return);
    EXPECT_EQ(aide, 2) << "Enter runs the chosen action too";
}

TEST(HelpForm, TheListHintCountsTheSelectedItems)
{
    OpenForm open;
    std::vector<std::pair<int, int>> told;
    open.commands->OnCountsChange = [&](int selected, int count) { told.emplace_back(selected, count); };
    struct Case {
        std::vector<int> rows;
        const char* counts;
    };
    // The wording stays singular for zero and for one selected item and turns plural from two on.
    // The callback gives the real number, so the empty case expects the pair 0 and 5 although its
    // text says "un item".
    const Case cases[] = {
        {{}, "un item sélectionné sur 5"},
        {{2}, "un item sélectionné sur 5"},
        {{1, 3}, "2 items sélectionnés sur 5"},
        {{0, 1, 2, 3, 4}, "5 items sélectionnés sur 5"},
    };
    for (const Case& c : cases) {
        // In the first case no row is selected afterwards, so the report checked below has to come
        // from clearing the selection that the list opened with.
        open.commands->clearSelection();
        for (int row : c.rows) open.commands->item(row)->setSelected(true);
        EXPECT_EQ(open.commands->CountsHint(), c.counts);
        EXPECT_EQ(open.commands->toolTip(), QString("Cliquez avec le bouton droit pour trier\n") + c.counts);
        ASSERT_FALSE(told.empty());
        // Rows are selected one by one and may be reported one by one, so only the last pair is
        // compared.
        EXPECT_EQ(told.back(), std::make_pair(int(c.rows.size()), 5));
    }
}

TEST(HelpForm, ClosingHidesTheWindowAndTellsIt)
{
    OpenForm open;
    // The window has to be visible first, otherwise being hidden after close() would prove
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return open.form.isVisible(); }));
    int closed = 0;
    const TConnection connection = open.form.OnClosed.Connect([&] { ++closed; });
    EXPECT_TRUE(open.form.close());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(open.form.isHidden());
    // The form is a member of OpenForm and not a heap object, so Qt must not delete it on closing.
    // It also has to survive because it is shown again below.
    EXPECT_FALSE(open.form.testAttribute(Qt::WA_DeleteOnClose));
    open.form.show();
    EXPECT_EQ(Items(open.form.Box("Commandes")).size(), 5) << "shown again as it was";
}

TEST(ObjetListBox, DeleteKeyRemovesTheSelectedItems)
{
    struct Case {
        const char* name;
        bool keyDelete;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selected;
        QStringList left;
        const char* chosen;
    };
    // The items sort to a, b, c, d, e in rows 0 to 4. Removing rows 2 and 3 leaves a, b, e and
    // chooses row 1, "b". Removing rows 0 and 4 leaves b, c, d; nothing stood before row 0, so the
    // new first item is chosen. When nothing is removed, "c" stays chosen.
    const Case cases[] = {
        {"the item before the first removed one is chosen", true, {}, {2, 3}, {"a", "b", "e"}, "b"},
        {"the first one removed: the first item is chosen", true, {}, {0, 4}, {"b", "c", "d"}, "b"},
        {"Shift+Delete removes nothing", true, Qt::ShiftModifier, {2}, {"a", "b", "c", "d", "e"}, "c"},
        {"without KeyDelete nothing goes", false, {}, {2}, {"a", "b", "c", "d", "e"}, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjetListBox box;
        box.KeyDelete = c.keyDelete;
        for (const char* text : {"e", "c", "a", "d", "b"})
            box.AddObjet(std::make_unique<TAbstractListObjet>(text, text));
        // SelectIndex makes the first listed row the current one, and the loop then adds the other
        // rows to the selection.
        box.SelectIndex(c.selected.front());
        for (int row : c.selected) box.item(row)->setSelected(true);
        QTest::keyClick(&box, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(Items(&box), c.left);
        ASSERT_NE(box.Active(), nullptr);
        EXPECT_EQ(box.Active()->DisplayText(), c.chosen);
        // The total follows the removal: 3 after two of five items went, still 5 where the key had
        // no effect.
        EXPECT_EQ(box.CountsHint(), QString("un item sélectionné sur %1").arg(c.left.size()));
    }
}

TEST(ObjetListBox, AnObjectWithTheKeyOfAnotherReplacesItAndTakesItsPlaceAsActive)
{
    TObjetListBox box;
    std::vector<QString> told;
    box.OnActiveChange = [&](TAbstractListObjet* active) { told.push_back(active ? active->DisplayText() : "none"); };
    // The first argument is the text shown and the second the key. The key alone decides on
    // replacement, which is why "Remplaçant" with "B" ousts "Premier" with "b".
    box.AddObjet(std::make_unique<TAbstractListObjet>("Premier", "b"));
    box.AddObjet(std::make_unique<TAbstractListObjet>("Autre", "a"));
    EXPECT_EQ(Items(&box), (QStringList{"Autre", "Premier"}));
    EXPECT_EQ(box.Active()->DisplayText(), "Premier") << "the first object added is the active one";

    box.AddObjet(std::make_unique<TAbstractListObjet>("Remplaçant", "B"));
    EXPECT_EQ(Items(&box), (QStringList{"Autre", "Remplaçant"})) << "keys compared without letter case";
    EXPECT_EQ(box.Active()->DisplayText(), "Remplaçant");
    // Only two reports are expected. Adding "Autre" leaves the active object as it was and is not
    // told, whereas replacing the active object is, since a listener would otherwise go on showing
    // the old one.
    EXPECT_EQ(told, (std::vector<QString>{"Premier", "Remplaçant"}));

    box.Clear();
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(box.Active(), nullptr);
    // Emptying the list is reported with a null pointer, so a handler has to accept null.
    EXPECT_EQ(told.back(), "none");
}
