// TVideFrame: the welcome frame.
// The welcome text shown while the list is empty.
#pragma once

#include "framework/linkedit.h"

namespace kalvio {

class TVideFrame : public TLinkEdit {
public:
    explicit TVideFrame(QWidget* parent = nullptr);
    // The text, in the markup the program's texts are written in.
    static QString WelcomeMarkup();
};

} // namespace kalvio
