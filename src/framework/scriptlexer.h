// The words of the script language: identifiers, numbers, texts, symbols, with their place in
// the source. Comments ("//" to the end of the line, "{ }", "(* *)") and directives ("{$ }") are
// skipped.
#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace kalvio {

struct TScriptToken {
    enum Kind { Identifier, Integer, Float, Text, Symbol, End };
    Kind kind = End;
    QString text; // identifier as written, symbol, or the text's value
    qint64 integer = 0;
    double number = 0;
    int line = 1, column = 1;

    bool Is(const char* symbol) const { return kind == Symbol && text == QLatin1String(symbol); }
    // A word of the language (identifiers compared without letter case).
    bool IsWord(const char* word) const
    {
        return kind == Identifier && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};

// A fault in the source, with where it is.
struct EScriptSyntax : std::runtime_error {
    EScriptSyntax(const QString& message, int line, int column)
        : std::runtime_error(message.toStdString()), message(message), line(line), column(column)
    {
    }
    QString message;
    int line, column;
};

// The tokens of a source; throws EScriptSyntax on an unterminated text or comment, a bad number
// or a character that is no part of the language. The last token is End.
std::vector<TScriptToken> ScriptTokens(const QString& source);

} // namespace kalvio
