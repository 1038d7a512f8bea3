// TDialogFichierManUi.
#include "ui/windows/dialogfichiermanui.h"

#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "commands/shellservices.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {

// The manager's texts break their lines the Windows way; a message box wants one line end.
QString Lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Gives the service's empty path the form TFichierManUi promises: no value at all, so that callers
// test the optional and never handle an empty file name.
std::optional<QString> Chosen(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace

TDialogFichierManUi::TDialogFichierManUi(TDialogService& dialogs, QWidget* dragSource)
    : dialogs_(dialogs), dragSource_(dragSource)
{
}

// A description that contains "(" is taken as it stands; the others get their patterns joined by
// spaces. "Fichiers textes (*.txt)" is unchanged, while "Textes" with *.txt and *.log becomes
// "Textes (*.txt *.log)". An empty list gives an empty filter.
QString TDialogFichierManUi::DialogFilter(const QList<TFileFilter>& filters)
{
    QStringList entries;
    for (const TFileFilter& f : filters) {
        if (f.description.contains(QLatin1Char('(')))
            entries << f.description;
        else
            entries << f.description + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> TDialogFichierManUi::AskOpenFile(const TFileDialogRequest& request)
{
    return Chosen(dialogs_.ChooseOpenFile(request.title, DialogFilter(request.filters), request.folder));
}

std::optional<QString> TDialogFichierManUi::AskSaveFile(const TFileDialogRequest& request)
{
    // The dialog starts on the proposed name when there is one.
    const QString start = request.fileName.isEmpty() ? request.folder : request.fileName;
    QString path = dialogs_.ChooseSaveFile(request.title, DialogFilter(request.filters), start);
    // The empty path is tested first, so that a suffix is not added to it and taken for a name.
    // The dot is added here: "notes" with the suffix "txt" becomes "notes.txt", while "notes.md"
    // is kept.
    if (!path.isEmpty() && !request.defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + request.defaultSuffix;
    return Chosen(path);
}

std::optional<QString> TDialogFichierManUi::AskFolder(const QString& title, const QString& folder)
{
    return Chosen(dialogs_.ChooseFolder(title, folder));
}

TAnswer TDialogFichierManUi::Confirm(const QString& text, const std::vector<TAnswer>& buttons)
{
    return dialogs_.Confirm(QStringLiteral("Kalvio"), Lines(text), buttons);
}

void TDialogFichierManUi::ShowError(const QString& text) { dialogs_.ShowError(Lines(text), QString()); }

QStringList TDialogFichierManUi::ClipboardFiles()
{
    QStringList files;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have no data object to give; that counts as no files.
    if (!data) return files;
    // Web links are passed over, and the local files keep their order.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

void TDialogFichierManUi::ShowInFolder(const QString& path) { ShellServices().ShowInExplorer(path); }

void TDialogFichierManUi::StartDrag(const QString& path)
{
    // The QPointer turns null when the widget is destroyed, so a late call does nothing.
    if (!dragSource_) return;
    // Allocated with new because Qt deletes the drag object itself once the drag is over; the drag
    // in turn owns its mime data.
    auto* drag = new QDrag(dragSource_);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    drag->setMimeData(data);
    // The target may copy, move or link; a copy is what it gets by default.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

} // namespace kalvio
