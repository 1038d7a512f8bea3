// THelpForm: "Aide pour Raccourcis, Script et Macros". Every persistent action of the lists it
// is given, one tab per group, sorted by name, shortcut or switch (the pop-up menu of the lists);
// for the chosen action its name and shortcut, its hint, its script declaration, its switch and
// its comments. A double click on an action runs it as its menu item would. Closing the window
// only hides it.
#pragma once

#include <QWidget>

#include "files/listedfile.h"
#include "text/listeners.h"

class QActionGroup;
class QMenu;
class QTabWidget;
class QTextBrowser;

namespace kalvio {

class TCustomBzActionList;
class TLinkEdit;
class TObjetListBox;

class THelpForm : public QWidget {
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Adds the list's persistent actions to the tab of that name (made when there is none),
    // sorts the tab by name and chooses its first action.
    void AddList(const QString& groupName, TCustomBzActionList& list);

    // The list of that tab; none when there is no such tab.
    TObjetListBox* Box(const QString& groupName) const;
    // The details of the box's active action (nothing shown when it has none).
    void ShowDetails(TObjetListBox* box);
    // Every list takes that order and is sorted again.
    void SortAll(const TSortIndex& index);
    // The pop-up menu of the lists: alphabetical, by shortcut, by switch.
    QMenu* SortMenu() const { return sortMenu_; }

    // The user closed the window (it is hidden, not destroyed).
    TListeners<> OnClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TObjetListBox* MakeBox(const QString& groupName);
    TObjetListBox* CurrentBox() const;
    // Runs the action of that item of the box, as its menu item would.
    void RunObjet(TObjetListBox* box, int row);

    QTabWidget* tabs_;
    TLinkEdit* name_;
    TLinkEdit* hint_;
    QTextBrowser* declaration_;
    TLinkEdit* switch_;
    TLinkEdit* comments_;
    QMenu* sortMenu_;
    QActionGroup* sortGroup_;
};

} // namespace kalvio
