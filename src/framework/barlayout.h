// The automatic layout of a button bar, without any widget: where each child of the bar goes,
// how wide the separators become and, for a bar that sizes itself, the bar's size.
#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace kalvio {

enum class TBarAlignment { Left, Right, Centre };

struct TBarOptions {
    int ButtonHeight = 28;
    int ButtonMargin = 0;
    int ButtonTop = 4;
    int ButtonSpacing = 0;
    int ButtonMinWidth = 0;
    TBarAlignment Alignment = TBarAlignment::Left;
    bool Autosize = false;       // the bar takes the size of its row of buttons
    bool AutoSeparation = false; // the separators share the width the other children leave
};

// A child of the bar as it stands before the layout.
struct TBarChild {
    int left = 0; // its present left: the children are placed in the order of their lefts
    int width = 0;
    bool visible = true;
    bool separator = false;
};

// Where a child goes. A visible child gets its whole rectangle; an invisible one only its left
// (and, for a separator shared out, its width): rect's top and height are 0 then.
struct TBarPlace {
    bool visible = false;
    QRect rect;
};

struct TBarLayout {
    // The children's indexes in the order of their lefts, equal lefts in their given order.
    std::vector<int> order;
    // One place per child, indexed as the children given.
    std::vector<TBarPlace> places;
    // With Autosize, the bar's new size.
    std::optional<QSize> size;
};

// The children's indexes sorted by left position; equal lefts keep their order.
std::vector<int> BarOrder(const std::vector<TBarChild>& children);

// Lays the children out in a bar of that width, in the order of their lefts.
TBarLayout LayoutBar(int barWidth, const TBarOptions& options, const std::vector<TBarChild>& children);

} // namespace kalvio
