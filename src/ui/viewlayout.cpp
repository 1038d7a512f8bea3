/*
 * Computes frame rectangles from sizes alone, without touching a widget. Rectangles that a mode
 * does not use stay null, apart from the welcome one, which is set in every mode. Heights and
 * widths left over are kept from going below zero in small windows.
 */
#include "ui/viewlayout.h"

#include <algorithm>

namespace kalvio {

TFrameLayout LayOutFrames(TViewMode mode, QSize client, QSize panel, bool listLeft)
{
    const int w = client.width(), h = client.height();
    TFrameLayout l;
    l.welcome = QRect(0, 0, w, h);
    switch (mode) {
    case TViewMode::VideoOnly: l.video = QRect(0, 0, w, h); break;
    case TViewMode::Reduced:
        // The panel is centred in the column: a width of 280 gives (296 - 280) / 2 = 8.
        l.panel = QRect(QPoint((kColumnWidth - panel.width()) / 2, 0), panel);
        l.video = QRect(0, panel.height(), kColumnWidth, std::max(0, h - panel.height()));
        break;
    case TViewMode::Normal:
    case TViewMode::Welcome: {
        const int column = listLeft ? 0 : std::max(0, w - kColumnWidth);
        l.panel = QRect(QPoint(column + (kColumnWidth - panel.width()) / 2, 0), panel);
        l.listFrame = QRect(column, panel.height(), kColumnWidth, std::max(0, h - panel.height()));
        // The list and its label are placed relative to the list frame, not the window. A frame
        // 500 high gives a list of 444 and a label at 452.
        const int listHeight = std::max(0, l.listFrame.height() - kListBottomMargin);
        l.list = QRect(0, 0, kColumnWidth, listHeight);
        l.selectLabel = QRect(4, listHeight + 8, kColumnWidth - 8, 20);
        l.video = QRect(listLeft ? kColumnWidth : 0, 0, std::max(0, w - kColumnWidth), h);
        break;
    }
    }
    return l;
}

QSize MinimumSize(TViewMode mode)
{
    switch (mode) {
    case TViewMode::Normal: return {740, 550};
    case TViewMode::VideoOnly: return {300, 200};
    case TViewMode::Reduced: return {kColumnWidth, 550};
    case TViewMode::Welcome: break;
    }
    return {400, 300};
}

} // namespace kalvio
