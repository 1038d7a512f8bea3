// The parser of the script language: a main block with its declarations, host declarations and
// type texts. Every fault throws EScriptSyntax with its line and column.
#pragma once

#include "framework/scriptast.h"
#include "framework/scriptlexer.h"

namespace kalvio {

// The program of a script ("begin … end." with optional "program", "uses", "var", "const" and
// "type" sections before it). Type sections add to `types`.
TScriptProgram ParseScript(const QString& source, TScriptTypes& types);
// "procedure Name(params);" or "function Name(params): Type;".
TScriptSignature ParseScriptDeclaration(const QString& header, const TScriptTypes& types);
// A type text: a name, "(a, b, c)", "set of T", "record … end;", "array[l..h] of T", "array of T".
// The names of the enumerations it declares are added to enumValues when given.
TScriptTypePtr ParseScriptType(const QString& text, const TScriptTypes& types,
                               std::vector<std::pair<QString, TScriptValue>>* enumValues = nullptr);

} // namespace kalvio
