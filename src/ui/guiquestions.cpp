/*
 * Asks through a modal box with one button per offered answer and returns the answer tied to the
 * clicked button; plain messages and errors use Qt's ready-made boxes.
 */
#include "ui/guiquestions.h"

#include <QMessageBox>
#include <QPushButton>

namespace kalvio {

TAnswer TGuiQuestions::Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent_);
    std::vector<std::pair<QAbstractButton*, TAnswer>> map;
    for (TAnswer answer : buttons) {
        // The reject role makes Cancel the button that Escape presses.
        const QMessageBox::ButtonRole role = answer == TAnswer::Cancel ? QMessageBox::RejectRole
                                             : answer == TAnswer::Yes || answer == TAnswer::YesToAll ? QMessageBox::YesRole
                                                                                                     : QMessageBox::NoRole;
        map.emplace_back(box.addButton(AnswerCaption(answer), role), answer);
    }
    box.exec();
    for (const auto& [button, answer] : map)
        if (box.clickedButton() == button) return answer;
    // No button of the map was clicked: the answer is Cancel even if the caller did not offer it.
    return TAnswer::Cancel;
}

void TGuiQuestions::ShowMessage(const QString& text) { QMessageBox::information(parent_, QStringLiteral("Kalvio"), text); }

void TGuiQuestions::ShowError(const QString& text) { QMessageBox::critical(parent_, QStringLiteral("Kalvio"), text); }

} // namespace kalvio
