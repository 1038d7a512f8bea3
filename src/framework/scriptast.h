// A compiled script: declarations and statements as the parser reads them.
#pragma once

#include <QHash>

#include <memory>
#include <vector>

#include "framework/scriptvalue.h"

namespace kalvio {

struct TScriptExpr {
    enum Kind { Literal, Name, Call, Unary, Binary, Index, Field, ArrayCtor };
    Kind kind = Literal;
    int line = 0, column = 0;
    TScriptValue literal; // Literal
    QString name;         // Name and Call: the identifier; Field: the field; Unary, Binary: the operator (lower case)
    // Call: the arguments; ArrayCtor: the items; Unary: the operand; Binary: left, right;
    // Index: the indexed value, then the indexes; Field: the record.
    std::vector<std::unique_ptr<TScriptExpr>> args;
};
using TScriptExprPtr = std::unique_ptr<TScriptExpr>;

struct TScriptStmt {
    enum Kind { Empty, Compound, Assign, Call, If, While, Repeat, For, Exit, Break, Continue };
    Kind kind = Empty;
    int line = 0, column = 0;
    std::vector<std::unique_ptr<TScriptStmt>> body; // Compound, Repeat
    TScriptExprPtr target;                          // Assign, For (the loop variable)
    TScriptExprPtr value;                           // Assign, Call, For (the start)
    TScriptExprPtr cond;                            // If, While, Repeat, For (the end)
    std::unique_ptr<TScriptStmt> then, other;       // If; While and For: the body in then
    bool down = false;                              // For … downto
};
using TScriptStmtPtr = std::unique_ptr<TScriptStmt>;

struct TScriptVarDecl {
    QString name;
    TScriptTypePtr type;
    int line = 0, column = 0;
};

struct TScriptProgram {
    std::vector<TScriptVarDecl> vars;
    std::vector<std::pair<QString, TScriptExprPtr>> consts;   // in declaration order
    std::vector<std::pair<QString, TScriptValue>> enumValues; // the names of the enumerations declared
    TScriptStmtPtr main;
};

// A host procedure or function as its header declares it.
struct TScriptParam {
    QString name;
    TScriptTypePtr type;
    bool byReference = false; // "var" or "out"
};
struct TScriptSignature {
    QString name;
    bool isFunction = false;
    std::vector<TScriptParam> params;
    TScriptTypePtr result;
};

// The named types known to a compilation (lower-case names).
using TScriptTypes = QHash<QString, TScriptTypePtr>;
// The language's own types: integer, cardinal, double, boolean, string, widestring, TColor …
TScriptTypes BaseScriptTypes();

} // namespace kalvio
