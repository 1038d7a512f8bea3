#include "framework/barlayout.h"

#include <algorithm>
#include <numeric>

namespace kalvio {

std::vector<int> BarOrder(const std::vector<TBarChild>& children)
{
    std::vector<int> order(children.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return children[size_t(a)].left < children[size_t(b)].left; });
    return order;
}

TBarLayout LayoutBar(int barWidth, const TBarOptions& options, const std::vector<TBarChild>& children)
{
    TBarLayout layout;
    layout.order = BarOrder(children);
    layout.places.resize(children.size());

    std::vector<int> widths(children.size());
    int total = 2 * options.ButtonMargin - options.ButtonSpacing;
    int fixed = total;
    int separators = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const TBarChild& child = children[i];
        widths[i] = child.width;
        if (!child.visible) continue;
        total += child.width + options.ButtonSpacing;
        if (child.separator)
            ++separators;
        else
            fixed += child.width + options.ButtonSpacing;
    }

    // The separators, visible or not, share what the other children leave; a bar too narrow
    // leaves them no width rather than a negative one.
    if (options.AutoSeparation && separators > 0) {
        const int shared = std::max(0, (barWidth - fixed) / separators);
        for (size_t i = 0; i < children.size(); ++i) {
            if (!children[i].separator) continue;
            if (children[i].visible) total += shared - children[i].width;
            widths[i] = shared;
        }
    }

    // The total counts both margins: a right-aligned row ends two margins short of the edge, a
    // centred one is centred with its margins.
    int position = options.ButtonMargin;
    if (options.Alignment == TBarAlignment::Right)
        position = barWidth - total;
    else if (options.Alignment == TBarAlignment::Centre)
        position = (barWidth - total) / 2;

    for (int index : layout.order) {
        TBarPlace& place = layout.places[size_t(index)];
        place.visible = children[size_t(index)].visible;
        if (place.visible) {
            const int width = std::max(widths[size_t(index)], options.ButtonMinWidth);
            place.rect = QRect(position, options.ButtonTop, width, options.ButtonHeight);
            position += width + options.ButtonSpacing;
        } else {
            place.rect = QRect(position, 0, widths[size_t(index)], 0);
        }
    }

    if (options.Autosize)
        layout.size = QSize(position + options.ButtonMargin, 2 * options.ButtonTop + options.ButtonHeight);
    return layout;
}

} // namespace kalvio
