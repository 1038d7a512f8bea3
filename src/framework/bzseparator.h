// TBzSeparator: an empty gap between the buttons of a bar; with the bar's AutoSeparation, the
// separators share the width the buttons leave.
#pragma once

#include <QWidget>

namespace kalvio {

class TBzSeparator : public QWidget {
public:
    explicit TBzSeparator(QWidget* parent = nullptr);
};

} // namespace kalvio
