// The list's own actions bound to the list: files, folders and playlists opened through the
// dialog service, playlists saved, the preferred folder and playlist, and the list kept between
// sessions (its files, whether they come back, the active one, made current once the scan that
// brings them back has listed it).
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "text/listeners.h"

namespace kalvio {

class TActionRegistry;
class TCustomFichierListBox2;
class TDialogService;

class TListActions : public QObject {
public:
    // `reopening` is told when the last session's files start to be scanned again.
    TListActions(const TActionRegistry& registry, TCustomFichierListBox2& list, TDialogService& dialogs,
                 QString homePage, std::function<void()> reopening, QObject* parent = nullptr);

    // "Coller" is enabled while the clipboard holds files.
    void UpdatePaste();

private:
    void BindOpening();
    void BindPlaylists();
    void BindKeptList();

    const TActionRegistry& registry_;
    TCustomFichierListBox2& list_;
    TDialogService& dialogs_;
    QString titre_, slogan_;
    std::function<void()> reopening_;
    bool reopen_ = true;    // the last session's files are reopened at start
    QString pendingActive_; // made current when the reopening scan ends
    TConnections connections_;
};

} // namespace kalvio
