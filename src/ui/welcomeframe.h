// The welcome text shown while the list is empty.
#pragma once

#include <QTextBrowser>

namespace kalvio {

class TVideFrame : public QTextBrowser {
public:
    explicit TVideFrame(QWidget* parent = nullptr);
    // The text, in the markup the program's texts are written in.
    static QString WelcomeMarkup();
};

} // namespace kalvio
