/*
 * Supplies the French button captions for confirmation questions and picks which buttons to offer;
 * the two answers that apply to all files appear from two files up.
 */
#include "commands/userquestions.h"

namespace kalvio {

QString AnswerCaption(TAnswer answer)
{
    switch (answer) {
    case TAnswer::Yes: return QStringLiteral("&Oui");
    case TAnswer::No: return QStringLiteral("&Non");
    case TAnswer::Cancel: return QStringLiteral("Annuler");
    case TAnswer::NoToAll: return QStringLiteral("N&on à Tous");
    case TAnswer::YesToAll: return QStringLiteral("Oui à &Tous");
    }
    // A value with no case above gets an empty caption.
    return {};
}

std::vector<TAnswer> ConfirmationButtons(int fileCount)
{
    if (fileCount < 2) return {TAnswer::Yes, TAnswer::No, TAnswer::Cancel};
    return {TAnswer::Yes, TAnswer::No, TAnswer::Cancel, TAnswer::NoToAll, TAnswer::YesToAll};
}

} // namespace kalvio
