#include "framework/bzseparator.h"

namespace kalvio {

// No caption, no frame: the bar's own background shows through.
TBzSeparator::TBzSeparator(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

} // namespace kalvio
