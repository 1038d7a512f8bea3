// What the document file manager asks of the window it serves: the file and folder dialogs, the
// questions before losing changes or overwriting a file, an error, the files on the clipboard,
// the system's file manager showing a document, and a drag of the document out of the program.
// The desktop program answers with its dialogs, message boxes and clipboard; tests from a script.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "commands/userquestions.h"

namespace kalvio {

// One entry of a file dialog's list of types: the text the user reads and the name patterns the
// dialog shows for it ("*.txt").
struct TFileFilter {
    QString description;
    QStringList patterns;
    bool operator==(const TFileFilter&) const = default;
};

struct TFileDialogRequest {
    QString title;
    QString folder;   // where the dialog starts; empty for the dialog's own choice
    QString fileName; // the name proposed (a full path), or empty
    QList<TFileFilter> filters;
    int selectedFilter = 0;
    QString defaultSuffix; // without its dot; added to a typed name that has no extension
};

class TFichierManUi {
public:
    virtual ~TFichierManUi() = default;

    // The file chosen to open (to save to); none when the user cancels.
    virtual std::optional<QString> AskOpenFile(const TFileDialogRequest& request) = 0;
    virtual std::optional<QString> AskSaveFile(const TFileDialogRequest& request) = 0;
    // The folder chosen; none when the user cancels.
    virtual std::optional<QString> AskFolder(const QString& title, const QString& folder) = 0;
    // Asks `text` with those buttons ("&Oui", "&Non", "Annuler" …); the answer is one of them,
    // Cancel when the question is dismissed.
    virtual TAnswer Confirm(const QString& text, const std::vector<TAnswer>& buttons) = 0;
    // An error for the user.
    virtual void ShowError(const QString& text) = 0;
    // The local files the clipboard holds, in order; empty when it holds none.
    virtual QStringList ClipboardFiles() = 0;
    // Shows the file selected in the system's file manager; a folder is opened.
    virtual void ShowInFolder(const QString& path) = 0;
    // Starts dragging the file out of the program (copied, moved or linked by the target).
    virtual void StartDrag(const QString& path) = 0;
};

} // namespace kalvio
