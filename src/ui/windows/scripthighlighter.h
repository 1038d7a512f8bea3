// The colours of the script editor: comments green italic, numbers navy, texts purple, symbols
// blue, reserved words bold maroon. Comments in braces or "(* *)" may run over several lines.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace kalvio {

class TScriptHighlighter : public QSyntaxHighlighter {
public:
    explicit TScriptHighlighter(QTextDocument* document);

    // What a piece of script is shown as.
    enum TKind { Comment, Number, Text, Symbol, Reserved, Plain };
    static QTextCharFormat Format(TKind kind);
    // A word of the language that is shown as reserved (any letter case).
    static bool IsReserved(const QString& word);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace kalvio
