// Questions to the user and messages for the user, without any widget: the desktop program
// answers with message boxes, kalvio-cli from its flags or the terminal, tests from a script.
#pragma once

#include <vector>

#include <QString>

namespace kalvio {

// The answers of a confirmation, one per button.
enum class TAnswer { Yes, No, Cancel, NoToAll, YesToAll };

// "&Oui", "&Non", "Annuler", "N&on à Tous", "Oui à &Tous".
QString AnswerCaption(TAnswer answer);

// The buttons of a confirmation about `fileCount` files: "&Oui", "&Non", "Annuler", and with two
// files or more also "N&on à Tous" and "Oui à &Tous", in that order.
std::vector<TAnswer> ConfirmationButtons(int fileCount);

class IUserQuestions {
public:
    virtual ~IUserQuestions() = default;
    // Asks `text` under `caption` with those buttons; the answer is one of them (Cancel when
    // the question is dismissed).
    virtual TAnswer Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons) = 0;
    // An information for the user.
    virtual void ShowMessage(const QString& text) = 0;
    // An error for the user.
    virtual void ShowError(const QString& text) = 0;
};

} // namespace kalvio
