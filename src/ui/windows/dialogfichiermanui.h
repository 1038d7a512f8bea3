// The document file manager's questions answered on the desktop: its dialogs and questions
// through the window's dialog service (so the window tests answer them from their script), the
// clipboard's files, the file manager of the desktop, and a drag of the file out of a widget.
#pragma once

#include <QPointer>
#include <QWidget>

#include "framework/fichiermanui.h"

namespace kalvio {

class TDialogService;

class TDialogFichierManUi : public TFichierManUi {
public:
    // `dialogs` must outlive this object; `dragSource` is the widget a drag starts from.
    TDialogFichierManUi(TDialogService& dialogs, QWidget* dragSource);

    std::optional<QString> AskOpenFile(const TFileDialogRequest& request) override;
    // A name typed without an extension gets the request's default one.
    std::optional<QString> AskSaveFile(const TFileDialogRequest& request) override;
    std::optional<QString> AskFolder(const QString& title, const QString& folder) override;
    TAnswer Confirm(const QString& text, const std::vector<TAnswer>& buttons) override;
    void ShowError(const QString& text) override;
    QStringList ClipboardFiles() override;
    void ShowInFolder(const QString& path) override;
    void StartDrag(const QString& path) override;

    // The dialog's filter text: "description (patterns)" entries separated by ";;", the
    // patterns written out when the description does not show them.
    static QString DialogFilter(const QList<TFileFilter>& filters);

private:
    TDialogService& dialogs_;
    QPointer<QWidget> dragSource_;
};

} // namespace kalvio
