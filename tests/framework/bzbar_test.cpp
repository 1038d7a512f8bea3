// The button bar as a widget: it lays its children out when they are added, hidden, shown or
// resized and when it is resized; its image buttons follow their actions, the caption only
// when it is linked.
#include "framework/bzbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "../text/qstringprint.h"
#include "framework/bzimgspeedbutton.h"
#include "framework/bzseparator.h"
#include "widgetwait.h"

using namespace kalvio;
using kalvio::widgettesting::WaitFor;

namespace {

// The child belongs to the bar, which deletes it. It is not shown here: children made before
// bar.show() appear with the bar, while one added later needs its own show().
QWidget* FixedChild(QWidget* bar, int width)
{
    auto* child = new QWidget(bar);
    child->setFixedWidth(width);
    return child;
}

// Reads the current positions, so inside a wait it has to be called again at each try.
std::vector<int> Lefts(const QList<QWidget*>& children)
{
    std::vector<int> lefts;
    for (const QWidget* child : children) lefts.push_back(child->x());
    return lefts;
}

} // namespace

TEST(BzBar, LaysItsChildrenOutWhenTheyChange)
{
    TBzBar bar;
    bar.resize(300, 40);
    QWidget* a = FixedChild(&bar, 30);
    QWidget* b = FixedChild(&bar, 40);
    QWidget* c = FixedChild(&bar, 50);
    bar.show();
    // The layout may come after the change that caused it, so the test waits for the result. It
    // stops on failure because the later steps start from this row.
    ASSERT_TRUE(WaitFor([&] {
        return Lefts({a, b, c}) == std::vector<int>{0, 30, 70};
    })) << "added children are placed in a row";
    // A top of 4 and a height of 28 are what the bar uses when neither is set.
    EXPECT_EQ(b->geometry(), QRect(30, 4, 40, 28));
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, b, c}));

    b->hide();
    ASSERT_TRUE(WaitFor([&] { return c->x() == 30; })) << "the hidden child leaves its room to the next one";
    EXPECT_EQ(a->x(), 0);

    // While hidden, b shares the left of 30 with c; it must still come back before c.
    b->show();
    ASSERT_TRUE(WaitFor([&] {
        return Lefts({a, b, c}) == std::vector<int>{0, 30, 70};
    })) << "shown again, at its place";
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, b, c}));

    a->setFixedWidth(10);
    ASSERT_TRUE(WaitFor([&] { return Lefts({a, b, c}) == std::vector<int>{0, 10, 50}; })) << "a child resized";

    // Made after the bar was shown, so it needs the explicit show() below. Its left of 5 lies
    // between a at 0 and b at 10, and that is what puts it second in the row.
    auto* separator = new TBzSeparator(&bar);
    separator->move(5, 0); // between a and b
    separator->show();
    bar.SetAutoSeparation(true);
    // The three children take 10 + 40 + 50 = 100 of the 300 pixels.
    ASSERT_TRUE(WaitFor([&] { return separator->width() == 300 - 100; })) << "the separator takes the free width";
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, separator, b, c})) << "ordered by left";
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge.
    EXPECT_EQ(c->geometry().right() + 1, 300);

    bar.resize(400, 40);
    ASSERT_TRUE(WaitFor([&] { return c->geometry().right() + 1 == 400; })) << "the bar resized";
    EXPECT_EQ(separator->width(), 300);

    // Deleting a child gives its 40 pixels to the separator: 400 - 10 - 50 = 340.
    delete b;
    ASSERT_TRUE(WaitFor([&] { return separator->width() == 340; })) << "a child removed";
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, separator, c}));
}

TEST(BzBar, SettingsLayTheBarOutAgain)
{
    TBzBar bar;
    bar.resize(200, 40);
    QWidget* a = FixedChild(&bar, 30);
    QWidget* b = FixedChild(&bar, 20);
    bar.show();
    // Lets the first layout finish. The settings below are then checked without waiting, so their
    // setters have to lay the bar out before they return.
    ASSERT_TRUE(WaitFor([&] { return b->x() == 30; }));

    // The row is 50 wide in a bar of 200, so it starts at 150.
    bar.SetAlignment(TBarAlignment::Right);
    EXPECT_EQ(Lefts({a, b}), (std::vector<int>{150, 180}));
    bar.SetButtonTop(2);
    bar.SetButtonHeight(30);
    EXPECT_EQ(a->geometry(), QRect(150, 2, 30, 30));
    // Back to the left before the margin and spacing are set: a starts at 5 and b at 5 + 30 + 4 =
    // 39.
    bar.SetAlignment(TBarAlignment::Left);
    bar.SetButtonMargin(5);
    bar.SetButtonSpacing(4);
    EXPECT_EQ(Lefts({a, b}), (std::vector<int>{5, 39}));
    bar.SetAutosize(true);
    // The sum is margin, a, spacing, b, one more spacing and margin, which is 68; the height is
    // two tops and a button, 34.
    EXPECT_EQ(bar.size(), QSize(5 + 30 + 4 + 20 + 4 + 5, 2 * 2 + 30));
}

TEST(BzImgSpeedButton, FollowsItsActionAndItsCaptionOnlyWhenLinked)
{
    TBzImgSpeedButton alone;
    alone.setText("Seul");
    alone.SetLinkCaption(true);
    EXPECT_EQ(alone.text(), "Seul") << "linked without an action: its own caption";
    EXPECT_TRUE(alone.isHidden()) << "a button without a parent is not opened as a window";

    TBzBar bar;
    bar.resize(300, 40);
    auto* button = new TBzImgSpeedButton(&bar);
    button->setText("Propre");
    // Declared after the bar, so it is destroyed first and the button outlives the action it
    // follows.
    QAction action("Ouvrir");
    action.setToolTip("Ouvre un fichier");
    // An icon made from an empty pixmap would be null, and the icon check below could not tell
    // whether it was taken over.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    action.setIcon(QIcon(pixmap));
    bar.show();

    button->SetAction(&action);
    EXPECT_EQ(button->text(), "Propre") << "not linked: the button's own caption";
    EXPECT_EQ(button->toolTip(), "Ouvre un fichier");
    EXPECT_FALSE(button->icon().isNull());
    action.setText("Fermer");
    EXPECT_EQ(button->text(), "Propre");
    // The action's current text, changed while the caption was not linked, is taken at once
    // without waiting for another change.
    button->SetLinkCaption(true);
    EXPECT_EQ(button->text(), "Fermer") << "linked: the action's caption at once";
    action.setText("Autre");
    EXPECT_EQ(button->text(), "Autre");
    // The button keeps its own caption apart from the one on show, so linking does not lose it.
    button->SetLinkCaption(false);
    EXPECT_EQ(button->text(), "Propre") << "unlinked: its own caption back";

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    // The rows run in order and build on each other: unchecked needs the row before it, and
    // enabled and shown put the button back in a state in which it can be clicked. The results are
    // read without waiting. The shown row also relies on the bar being visible, since isVisible()
    // is false inside a hidden parent.
    const Case cases[] = {
        {"disabled", [&] { action.setEnabled(false); }, [&] { return !button->isEnabled(); }},
        {"enabled", [&] { action.setEnabled(true); }, [&] { return button->isEnabled(); }},
        {"hint", [&] { action.setToolTip("Autre aide"); }, [&] { return button->toolTip() == "Autre aide"; }},
        {"checked",
         [&] {
             action.setCheckable(true);
             action.setChecked(true);
         },
         [&] { return button->isChecked(); }},
        {"unchecked", [&] { action.setChecked(false); }, [&] { return !button->isChecked(); }},
        {"hidden", [&] { action.setVisible(false); }, [&] { return button->isHidden(); }},
        {"shown", [&] { action.setVisible(true); }, [&] { return button->isVisible(); }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(c.seen()) << c.name;
    }

    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    // Must trigger the action exactly once, even though the button and the action both have a
    // checked state to keep in step.
    button->click();
    EXPECT_EQ(triggered, 1) << "the button runs its action";

    QAction other("Autre action");
    button->SetLinkCaption(true);
    // Replacing the action has to drop the connection to the old one; otherwise the text set on it
    // below would overwrite the caption.
    button->SetAction(&other);
    EXPECT_EQ(button->text(), "Autre action") << "a new action, linked";
    action.setText("Plus suivie");
    EXPECT_EQ(button->text(), "Autre action") << "the old action is no longer followed";
}
