// Runs a compiled script: its variables, its statements, the host's procedures and functions,
// and the language's own small library (Length, Copy, Pos, IntToStr, Inc …). A fault while
// running throws EScriptRuntime with its place; the stop question is asked at every loop turn
// and every call.
#pragma once

#include <QHash>

#include <functional>
#include <stdexcept>

#include "framework/scriptast.h"

namespace kalvio {

struct EScriptRuntime : std::runtime_error {
    EScriptRuntime(const QString& message, int line, int column)
        : std::runtime_error(message.toStdString()), message(message), line(line), column(column)
    {
    }
    QString message;
    int line, column;
};

// A procedure or function of the host, called with its arguments converted to the declared
// types (see TScriptValue::ToVariant); a function's result is converted back.
struct TScriptHostRoutine {
    TScriptSignature signature;
    std::function<QVariant(const QVariantList&)> call;
};

struct TScriptEnvironment {
    QHash<QString, TScriptHostRoutine> routines; // lower-case names
    QHash<QString, TScriptValue> constants;      // lower-case names
    std::function<bool()> stopRequested;
};

class TScriptRunner {
public:
    TScriptRunner(const TScriptProgram& program, const TScriptEnvironment& environment);
    ~TScriptRunner();
    void Run();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace kalvio
