// TSavePrefsForm: where to keep the preferences.
// The question asked at exit when no preferences store exists yet: keep them in the user's
// settings (normal), in Kalvio.ini beside the program (portable), or nowhere.
#pragma once

#include <QDialog>

#include <optional>

#include "framework/preferencesman.h"

namespace kalvio {

class TSavePrefsForm : public QDialog {
public:
    explicit TSavePrefsForm(QWidget* parent = nullptr);
    // None when the dialog was closed without a choice.
    std::optional<TSavePreferences> Choice() const { return choice_; }

private:
    std::optional<TSavePreferences> choice_;
};

} // namespace kalvio
