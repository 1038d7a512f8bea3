// The commands' confirmations and messages as message boxes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "commands/userquestions.h"

namespace kalvio {

class TGuiQuestions : public IUserQuestions {
public:
    explicit TGuiQuestions(QWidget* parent) : parent_(parent) {}
    TAnswer Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons) override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;

private:
    // A QPointer becomes null by itself when the parent window is destroyed, so a later box opens
    // without a parent instead of using a dangling pointer.
    QPointer<QWidget> parent_;
};

} // namespace kalvio
