// The bar's automatic layout without widgets: shared separators, alignments, invisible children,
// the minimum width, a bar that sizes itself, and the order of the children by their lefts.
#include "framework/barlayout.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kalvio;

// The printer has to be in the namespace of QRect, because GoogleTest finds it through the
// argument's type. The macro opens Qt's namespace when Qt was built with one and is empty
// otherwise. Without the printer a failed comparison would show raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// The four values are left, width, visible and separator, in that order; the helpers name the
// combinations so that the two flags cannot be swapped unnoticed in a table row.
TBarChild Button(int left, int width) { return {left, width, true, false}; }
TBarChild Hidden(int left, int width) { return {left, width, false, false}; }
TBarChild Separator(int left, int width, bool visible = true) { return {left, width, visible, true}; }

TBarOptions With(TBarAlignment alignment, int margin = 0, int spacing = 0)
{
    TBarOptions options;
    options.Alignment = alignment;
    options.ButtonMargin = margin;
    options.ButtonSpacing = spacing;
    return options;
}

// Separators share the free width; the other settings keep their defaults.
TBarOptions Shared()
{
    TBarOptions options;
    options.AutoSeparation = true;
    return options;
}

TBarOptions MinWidth(int width)
{
    TBarOptions options;
    options.ButtonMinWidth = width;
    return options;
}

// Starts from a left-aligned bar, so the width is worked out from the row and not from the width
// passed in.
TBarOptions Autosized(int margin, int spacing)
{
    TBarOptions options = With(TBarAlignment::Left, margin, spacing);
    options.Autosize = true;
    return options;
}

// A visible child's place: top 4 and height 28 unless the case says otherwise.
QRect At(int left, int width) { return QRect(left, 4, width, 28); }
// An invisible child's place: its left and width only.
QRect Left(int left, int width) { return QRect(left, 0, width, 0); }

} // namespace

TEST(BarLayout, PlacesChildrenInTheOrderOfTheirLefts)
{
    // The order lists indexes into the children, sorted by left, while the places keep the
    // children's own positions. For lefts 100, 0, 50 the order is 1, 2, 0 and the first place is
    // still that of the child at 100.
    struct Case {
        const char* name;
        int barWidth;
        TBarOptions options;
        std::vector<TBarChild> children;
        std::vector<int> order;
        std::vector<QRect> places; // one per child, as given
        // Left empty unless the bar sizes itself.
        std::optional<QSize> size = std::nullopt;
    };
    // Free width is the bar less its visible buttons: 400 - 5 * 37 = 215 for one separator, or 200
    // shared by two visible ones at 100 each. When the buttons need 74 of 60 pixels, the share
    // stops at 0. Right-aligned with a margin of 4, the total is 4 + 70 + 4 = 78, so the row
    // starts at 122. Autosize adds a last spacing before the margin: 3 + 20 + 2 + 30 + 2 + 3 = 60
    // wide, and 4 + 28 + 4 = 36 high, whatever the width passed in.
    const Case cases[] = {
        {"the separator takes the width the 37-pixel buttons leave; the last ones end at the edge",
         400,
         Shared(),
         {Button(0, 37), Button(37, 37), Button(74, 37), Separator(111, 8), Button(119, 37), Button(156, 37)},
         {0, 1, 2, 3, 4, 5},
         {At(0, 37), At(37, 37), At(74, 37), At(111, 215), At(326, 37), At(363, 37)}},
        {"visible separators share the free width; a hidden one gets the share but takes no room",
         300,
         Shared(),
         {Button(0, 50), Separator(50, 5), Separator(55, 5, false), Button(60, 50), Separator(110, 5)},
         {0, 1, 2, 3, 4},
         {At(0, 50), At(50, 100), Left(150, 100), At(150, 50), At(200, 100)}},
        {"without AutoSeparation a separator keeps its width",
         400,
         TBarOptions(),
         {Button(0, 37), Separator(37, 8), Button(45, 37)},
         {0, 1, 2},
         {At(0, 37), At(37, 8), At(45, 37)}},
        {"a bar too narrow leaves its separator no width",
         60,
         Shared(),
         {Button(0, 37), Separator(37, 8), Button(45, 37)},
         {0, 1, 2},
         {At(0, 37), At(37, 0), At(37, 37)}},
        {"centred, a row of 100 in a bar of 300 starts at 100",
         300,
         With(TBarAlignment::Centre),
         {Button(0, 60), Button(60, 40)},
         {0, 1},
         {At(100, 60), At(160, 40)}},
        {"right-aligned, the row ends at the edge",
         200,
         With(TBarAlignment::Right, 0, 5),
         {Button(0, 30), Button(30, 40)},
         {0, 1},
         {At(125, 30), At(160, 40)}},
        {"right-aligned, the total counts both margins",
         200,
         With(TBarAlignment::Right, 4, 0),
         {Button(0, 30), Button(30, 40)},
         {0, 1},
         {At(122, 30), At(152, 40)}},
        {"left-aligned, the first child after the margin, the others after the spacing",
         500,
         With(TBarAlignment::Left, 6, 3),
         {Button(0, 30), Button(30, 40), Button(70, 20)},
         {0, 1, 2},
         {At(6, 30), At(39, 40), At(82, 20)}},
        {"an invisible button takes no room; it gets its left only",
         400,
         TBarOptions(),
         {Button(0, 30), Hidden(30, 30), Button(60, 30)},
         {0, 1, 2},
         {At(0, 30), Left(30, 30), At(30, 30)}},
        {"ButtonMinWidth 40 widens a 28-pixel button and the next one follows it",
         400,
         MinWidth(40),
         {Button(0, 28), Button(28, 50)},
         {0, 1},
         {At(0, 40), At(40, 50)}},
        {"Autosize: the final position and the margin wide, two tops and a button high",
         999,
         Autosized(3, 2),
         {Button(0, 20), Button(20, 30)},
         {0, 1},
         {At(3, 20), At(25, 30)},
         QSize(60, 36)},
        {"the children go in the order of their lefts, whatever their order in the list",
         400,
         TBarOptions(),
         {Button(100, 10), Button(0, 20), Button(50, 30)},
         {1, 2, 0},
         {At(50, 10), At(0, 20), At(20, 30)}},
        {"equal lefts keep the list order",
         400,
         TBarOptions(),
         {Button(5, 10), Button(0, 20), Button(5, 30)},
         {1, 0, 2},
         {At(20, 10), At(0, 20), At(30, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBarLayout layout = LayoutBar(c.barWidth, c.options, c.children);
        EXPECT_EQ(layout.order, c.order);
        // Stops here on a wrong count, since the loop below indexes both vectors.
        ASSERT_EQ(layout.places.size(), c.places.size());
        for (size_t i = 0; i < c.places.size(); ++i) {
            // The layout reports visibility as it was given; it does not hide a separator that has
            // no width left.
            EXPECT_EQ(layout.places[i].visible, c.children[i].visible) << "child " << i;
            EXPECT_EQ(layout.places[i].rect, c.places[i]) << "child " << i;
        }
        // Compares two optionals, so a bar without Autosize must give no size at all, not just an
        // unchanged one.
        EXPECT_EQ(layout.size, c.size);
    }
}

TEST(BarLayout, ButtonTopAndHeightPlaceEveryVisibleChild)
{
    // The alignment, margin and spacing keep their defaults, so the row starts at 0 with no gaps:
    // 30 + 6 gives the width of 36, and 2 + 40 + 2 the height of 44.
    TBarOptions options;
    options.ButtonTop = 2;
    options.ButtonHeight = 40;
    options.Autosize = true;
    const TBarLayout layout = LayoutBar(100, options, {Button(0, 30), Separator(30, 6)});
    EXPECT_EQ(layout.places[0].rect, QRect(0, 2, 30, 40));
    // A separator gets the same top and height as a button, and keeps its width of 6 because
    // AutoSeparation is off.
    EXPECT_EQ(layout.places[1].rect, QRect(30, 2, 6, 40));
    EXPECT_EQ(layout.size, QSize(36, 44));
}

// Laid out again with the lefts it gave, a hidden child stays where it was in the row, so it
// comes back at its place when shown.
TEST(BarLayout, AHiddenChildKeepsItsPlaceInTheRow)
{
    std::vector<TBarChild> children = {Button(0, 30), Button(30, 30), Button(60, 30), Button(90, 30)};
    children[1].visible = false;
    // The first pass starts from distinct lefts. It gives the hidden child and the next one the
    // same left, 30, so the second pass is the one that tests how a tie is settled.
    for (int pass = 0; pass < 2; ++pass) {
        const TBarLayout layout = LayoutBar(400, TBarOptions(), children);
        EXPECT_EQ(layout.order, (std::vector<int>{0, 1, 2, 3})) << "pass " << pass;
        // Feeds the result back as the next input, as a bar does when it reads the lefts of its
        // children again.
        for (size_t i = 0; i < children.size(); ++i) children[i].left = layout.places[i].rect.left();
    }
    // Confirms that the tie is there, without which the check of the order would prove little.
    EXPECT_EQ(children[1].left, children[2].left) << "the hidden child sits where the next one starts";
    children[1].visible = true;
    // With equal lefts the list order decides, so the child shown again takes 30 and pushes the
    // next one from 30 to 60. A sort that did not keep equal items in order could exchange the
    // two.
    const TBarLayout shown = LayoutBar(400, TBarOptions(), children);
    EXPECT_EQ(shown.places[1].rect, At(30, 30));
    EXPECT_EQ(shown.places[2].rect, At(60, 30));
}
