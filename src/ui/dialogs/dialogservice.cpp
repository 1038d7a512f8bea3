// TWidgetDialogService.
#include "ui/dialogs/dialogservice.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui/dialogs/saveprefsform.h"

namespace kalvio {

void TWidgetDialogService::ShowError(const QString& text, const QString& cause)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalvio"), text, QMessageBox::Ok, parent_);
    // The one-argument ShowError passes an empty cause, so such an error shows without a details
    // part.
    if (!cause.isEmpty()) box.setDetailedText(cause);
    box.exec();
}

void TWidgetDialogService::ShowInformation(const QString& text)
{
    QMessageBox::information(parent_, QStringLiteral("Kalvio"), text);
}

TAnswer TWidgetDialogService::Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent_);
    // The buttons added here are custom ones, for which exec() returns an opaque value; the pairs
    // turn the clicked button back into its answer.
    std::vector<std::pair<QAbstractButton*, TAnswer>> map;
    for (TAnswer answer : buttons) {
        // The role, not the caption, lets Qt find the button that Escape stands for: a single
        // RejectRole button, else a single NoRole one. With Yes and No alone, Escape therefore
        // answers No.
        const QMessageBox::ButtonRole role = answer == TAnswer::Cancel ? QMessageBox::RejectRole
                                             : answer == TAnswer::Yes || answer == TAnswer::YesToAll
                                                 ? QMessageBox::YesRole
                                                 : QMessageBox::NoRole;
        map.emplace_back(box.addButton(AnswerCaption(answer), role), answer);
    }
    box.exec();
    for (const auto& [button, answer] : map)
        if (box.clickedButton() == button) return answer;
    // Reached when no button of the map was clicked: an unanswered question counts as Cancel.
    return TAnswer::Cancel;
}

std::optional<TSavePreferences> TWidgetDialogService::AskSaveMode(const QString& caption)
{
    TSavePrefsForm form(parent_);
    form.setWindowTitle(caption);
    // The result code is dropped: Choice() alone tells whether a choice was made.
    form.exec();
    return form.Choice();
}

QStringList TWidgetDialogService::ChooseFiles(const QString& folder)
{
    return QFileDialog::getOpenFileNames(
        parent_, QStringLiteral("Sélectionnez les fichiers à ouvrir"), folder,
        QStringLiteral("Fichiers vidéo (*.avi *.AVI *.dv *.DV *.dif *.DIF);;Tous fichiers (*)"));
}

QString TWidgetDialogService::ChooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent_, title, folder);
}

QString TWidgetDialogService::ChooseOpenFile(const QString& title, const QString& filter, const QString& folder)
{
    // Qt takes the folder before the filter, the reverse of this method's own order; both are
    // QString, so a swap would compile unnoticed.
    return QFileDialog::getOpenFileName(parent_, title, folder, filter);
}

QString TWidgetDialogService::ChooseSaveFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getSaveFileName(parent_, title, folder, filter);
}

bool TWidgetDialogService::RunDialog(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

std::optional<QColor> TWidgetDialogService::ChooseColor(const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent_);
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

} // namespace kalvio
