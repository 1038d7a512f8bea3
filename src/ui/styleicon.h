// The style's own icon for a use (QStyle::standardIcon), made when it is first drawn or sized:
// the style reads and decodes its pictures for each icon it makes, which a window that builds
// many actions before it shows would otherwise wait for. It is not null until made (the style has
// a picture for each of its standard uses), so asking does not make it either.
#pragma once

#include <QIcon>
#include <QStyle>

namespace kalvio {

QIcon LazyStyleIcon(QStyle::StandardPixmap which);

} // namespace kalvio
