// The command-line switches: "+name" checks, "-name" unchecks, "/name" toggles a check action or
// applies another, "/name=value" applies a value, a plain parameter goes to the default action
// (the files to open), "/quit" closes the program once the others are applied.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace kalvio {

class TCustomAbstractAction;
class TCustomBzActionList;

struct TActionEx {
    enum Kind { Set = 0, Clear = 1, Apply = 2, Plain = 3 };
    TCustomAbstractAction* action = nullptr;
    QString value;
    int kind = Plain;
};

class TBzSwitch : public QObject {
public:
    explicit TBzSwitch(QObject* parent = nullptr);

    std::function<void()> OnActivate;
    std::function<void()> OnNoCommandLine;
    // Closes the main window: the quit switch was given.
    std::function<void()> OnQuit;
    TCustomAbstractAction* DefaultAction = nullptr;
    bool Executing() const { return executing_; }

    // The persistent actions of these lists answer to their Switch texts.
    void AddList(TCustomBzActionList* list);
    void RemoveList(TCustomBzActionList* list);

    // The program's parameters: QCoreApplication::arguments() without the program's path; the
    // options Qt takes for itself ("-platform offscreen" …) are already gone from it.
    static QStringList CommandLineParameters();

    // The first activation of the application: OnActivate, then the command line, once.
    void Activate(const QStringList& parameters);
    // Parses then applies; OnNoCommandLine when nothing was to be applied.
    void ProcessCommandLine(const QStringList& parameters);
    // Appends an occurrence for each parameter that names an action. On this system an
    // absolute path starts with "/": a parameter that starts with "/" and holds another "/", or
    // that names an existing file or folder, is a plain parameter ("/" alone is not).
    void ParseSwitch(const QStringList& parameters);
    // The action of a switch name (lower case): the default action for an empty or unknown
    // name, none for "quit" (which is noted) or when no list is registered.
    TCustomAbstractAction* FindSwitch(const QString& name);
    // Applies the occurrences in order, skipping disabled actions, then empties them.
    void RunSwitches();

    const QList<TActionEx>& Occurrences() const { return occurrences_; }
    bool QuitRequested() const { return quit_; }

private:
    QList<QPointer<TCustomBzActionList>> lists_;
    QList<TActionEx> occurrences_;
    bool quit_ = false;
    bool executing_ = false;
    bool activated_ = false;
};

} // namespace kalvio
