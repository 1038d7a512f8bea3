// The script engine as the program uses it: compiles the script text with the host's
// declarations (the file functions, the types and constants, then whoever listens to the
// compilation: the action lists bound to it), runs it, and keeps the messages of both steps.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "framework/scriptprocedures.h"

namespace kalvio {

struct TScriptEngineState;

class TBzScript : public QObject, public TScriptProcedures {
public:
    // Creating the engine clears MacroBusy.
    explicit TBzScript(QObject* parent = nullptr);
    ~TBzScript() override;

    QStringList Script;   // the script text, line by line
    QStringList Messages; // of the last Compile or Execute

    // Called while compiling, after the program's own declarations.
    std::function<void(TBzScript&)> OnCompile;
    // showmessage(z): the desktop shows a message box, the command-line tool prints it.
    std::function<void(const QString&)> OnShowMessage;
    // Asked at every loop turn and call, and while sleep waits: true stops the script with a
    // run-time error.
    std::function<bool()> StopRequested;

    // Compiler messages, then "*** Compilation succeeded ***" or "### Compilation Failed".
    bool Compile();
    // "*** Exécution réussie ***", "### Erreur pendant l'exécution: " and the error, or
    // "### Compilation non prête" when the last compilation failed.
    bool Execute();
    bool Compiled() const;
    bool Running() const;

    // Declarations, valid during a compilation (OnCompile and the registrations it makes).
    bool AddProcedure(const QString& declaration, TCall call) override;
    bool AddFunction(const QString& declaration, std::function<QVariant(const QVariantList&)> call);
    // A type by its definition text; an enumeration's names become constants.
    bool AddType(const QString& name, const QString& definition);
    bool AddConstant(const QString& name, const QString& typeName, const QVariant& value);

    // The one file search of findfirst/findnext (folder with its "/", names left).
    QString searchFolder;
    QStringList searchNames;

private:
    bool Add(const QString& declaration, bool function, std::function<QVariant(const QVariantList&)> call);

    std::unique_ptr<TScriptEngineState> d;
};

// The lines of a new script.
QStringList NewScriptTemplate();

} // namespace kalvio
