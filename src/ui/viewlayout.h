// The main window's view modes and where each frame goes in each, as plain arithmetic over the
// client area: the 296-pixel column (information panel, list) on the left or the right and the
// video beside it; the video alone; the reduced view, the panel above a 296-pixel-wide video.
#pragma once

#include <QRect>
#include <QSize>

namespace kalvio {

// The values of the setting "Vue", and the welcome text of an empty list.
enum class TViewMode { Normal = 0, Welcome = 1, VideoOnly = 2, Reduced = 3 };

inline constexpr int kColumnWidth = 296;
inline constexpr int kListBottomMargin = 56; // below the list: the selection label

struct TFrameLayout {
    QRect panel, listFrame, list, selectLabel, video, welcome;
};

// `panel` is the information panel's own size.
TFrameLayout LayOutFrames(TViewMode mode, QSize client, QSize panel, bool listLeft);
// The smallest window of each mode.
QSize MinimumSize(TViewMode mode);

} // namespace kalvio
