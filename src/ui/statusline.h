// TStatusLine: the status bar's text. The running command's message wins, on light green; else
// the list's ("En train d'analyser …"), on sky blue; else "Prêt".
#pragma once

#include <QString>

#include "text/listeners.h"

class QLabel;
class QStatusBar;

namespace kalvio {

class TCommandEngine;
class TCustomFichierListBox2;

class TStatusLine {
public:
    TStatusLine(QStatusBar& bar, TCommandEngine& engine, TCustomFichierListBox2& list);

    // A text of the window's own, shown until the next message.
    void Show(const QString& text);
    // How many commands wait for the running one, at the bar's right ("" for none).
    void ShowWaiting(int count);

private:
    void Refresh();
    void Set(const QString& text, const QString& colour);

    QLabel* label_;
    QLabel* waiting_;
    QString commandMessage_, listMessage_;
    TConnections connections_;
};

} // namespace kalvio
