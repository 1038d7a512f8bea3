// TOptionsFrame: the options page. Five tabs of controls over the main window's settings, each
// bound both ways to its setting's action: changing a control applies the action (which stores
// the setting), and a setting applied from anywhere (a script, a switch, the preferences, a menu)
// shows on its control. The examples of the name formats show the present moment.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "text/listeners.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace kalvio {

class TActionRegistry;
class TBrezacPreferences;
class TDialogService;
class TSettingActions;

// A name template filled with sample values: %F "Vidéo", %E ".avi", %D the present moment in
// `dateFormat`, %T "0.54.32.10", %C "dvsd", %I "640x480", %A "48000Hz 16bits stéréo", %U "30s 12fr"
// (any letter case); then "<", ">", '"', "/", "\" and "|" become "_" and ":" becomes ".".
QString ExpandSample(const QString& tmpl, const QString& dateFormat);

class TOptionsFrame : public QWidget {
public:
    TOptionsFrame(const TActionRegistry& registry, TSettingActions& settings, TBrezacPreferences& prefs,
                  TDialogService& dialogs, QWidget* parent = nullptr);

    // Every control from its setting, the examples from the present moment.
    void ShowSettings();
    QTabWidget* Tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakePreferences();
    QWidget* MakeFormats();
    QWidget* MakeFolders();
    QWidget* MakeFiles();
    QWidget* MakeDV();

    // Controls bound to the setting action of that id.
    QCheckBox* Check(const QString& caption, const char* id, QWidget* parent);
    QComboBox* Combo(const QStringList& items, const char* id, QWidget* parent);
    QLineEdit* Edit(const char* id, QWidget* parent);
    QWidget* PathEdit(const char* id, bool folder, const QString& title, QWidget* parent);
    QButtonGroup* Radio(const QStringList& items, const char* id, QWidget* box);
    void ShowExamples();
    void SetDefaultFormats();

    const TActionRegistry& registry_;
    TBrezacPreferences& prefs_;
    TDialogService& dialogs_;
    QTabWidget* tabs_;
    QButtonGroup* saveMode_ = nullptr;
    QLabel* exampleDisplay_ = nullptr;
    QLabel* exampleAdd_ = nullptr;
    QLabel* exampleTimecode_ = nullptr;
    QLabel* exampleRename_ = nullptr;
    QLineEdit* saveFolder_ = nullptr;
    std::vector<std::function<void()>> shows_; // each control from its setting
    bool updating_ = false;
    TConnection applied_;
};

} // namespace kalvio
