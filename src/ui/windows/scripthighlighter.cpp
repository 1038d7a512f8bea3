// TScriptHighlighter.
#include "ui/windows/scripthighlighter.h"

#include <QSet>

namespace kalvio {

namespace {

// Where the previous line ended: in plain script, or inside a comment still open.
enum TBlockState { InScript = 0, InBraceComment = 1, InParenComment = 2 };

// Letters are Unicode ones, so accented letters belong to words, while a digit may continue a word
// but not start one.
bool IsWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
// Only ASCII digits count. A digit from another script cannot begin a number and stays in the
// editor's default colour unless it stands inside a word.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

} // namespace

TScriptHighlighter::TScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

// Plain gives a format with nothing set, which leaves the text in the editor's own colours.
QTextCharFormat TScriptHighlighter::Format(TKind kind)
{
    QTextCharFormat f;
    switch (kind) {
    case Comment:
        f.setForeground(QColor(0x00, 0x80, 0x00));
        f.setFontItalic(true);
        break;
    case Number: f.setForeground(QColor(0x00, 0x00, 0x80)); break;
    case Text: f.setForeground(QColor(0x80, 0x00, 0x80)); break;
    case Symbol: f.setForeground(QColor(0x00, 0x00, 0xFF)); break;
    case Reserved:
        f.setForeground(QColor(0x80, 0x00, 0x00));
        f.setFontWeight(QFont::Bold);
        break;
    case Plain: break;
    }
    return f;
}

// The set is built on the first call and kept for later ones. Its entries are lower case, and the
// word is lowered before the lookup, so "Begin" and "BEGIN" both match; a new entry containing a
// capital would never be found.
bool TScriptHighlighter::IsReserved(const QString& word)
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w : {"and",
                              "array",
                              "as",
                              "asm",
                              "begin",
                              "break",
                              "case",
                              "class",
                              "const",
                              "constructor",
                              "continue",
                              "destructor",
                              "div",
                              "do",
                              "downto",
                              "else",
                              "end",
                              "except",
                              "exit",
                              "exports",
                              "file",
                              "finalization",
                              "finally",
                              "for",
                              "function",
                              "goto",
                              "if",
                              "implementation",
                              "in",
                              "inherited",
                              "initialization",
                              "inline",
                              "interface",
                              "is",
                              "label",
                              "library",
                              "mod",
                              "nil",
                              "not",
                              "object",
                              "of",
                              "or",
                              "out",
                              "packed",
                              "procedure",
                              "program",
                              "property",
                              "raise",
                              "record",
                              "repeat",
                              "resourcestring",
                              "set",
                              "shl",
                              "shr",
                              "string",
                              "then",
                              "threadvar",
                              "to",
                              "try",
                              "type",
                              "unit",
                              "until",
                              "uses",
                              "var",
                              "while",
                              "with",
                              "xor"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(word.toLower());
}

// Colours one line in a single pass from left to right. Each branch of the loop consumes one token
// and moves `i` past it, so the order of the tests decides what a character means: the comment
// openings must come before the symbols, which also contain "/" and "(".
void TScriptHighlighter::highlightBlock(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Qt gives -1 when there is no previous line or it has no state yet; both count as plain
    // script.
    int state = previousBlockState() < 0 ? InScript : previousBlockState();
    // The range is half-open, from `from` up to but not including `to`, whereas setFormat takes a
    // start and a length. Empty ranges are skipped.
    const auto mark = [this](qsizetype from, qsizetype to, TKind kind) {
        if (kind != Plain && to > from) setFormat(int(from), int(to - from), Format(kind));
    };
    // A comment opened before `i` (its opening at `from`): up to its end, or to the end of the
    // line, which then continues it.
    const auto comment = [&](qsizetype from, const QString& close, int open) {
        // The search starts at `i`, after the opening, so the two cannot share a character: in
        // "(*)" the star belongs to the opening and the comment stays open. On an empty line
        // inside a comment nothing is found and the open state passes on.
        const qsizetype end = text.indexOf(close, i);
        if (end < 0) {
            mark(from, n, Comment);
            state = open;
            i = n;
            return;
        }
        i = end + close.size();
        mark(from, i, Comment);
        state = InScript;
    };

    // A line that begins inside a comment has no opening to skip, so colouring starts at 0. Each
    // kind is closed only by its own mark: a "}" does not end a "(*" comment. With "a } b" the
    // first three characters are coloured and the loop below resumes at 3.
    if (state == InBraceComment)
        comment(0, QStringLiteral("}"), InBraceComment);
    else if (state == InParenComment)
        comment(0, QStringLiteral("*)"), InParenComment);

    while (i < n) {
        const QChar c = text[i];
        // At the last character this is a null QChar, so the two-character tests fail without
        // reading past the end.
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        const qsizetype start = i;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && next == u'/') {
            mark(i, n, Comment);
            i = n;
        } else if (c == u'{') {
            ++i;
            comment(start, QStringLiteral("}"), InBraceComment);
        } else if (c == u'(' && next == u'*') {
            i += 2;
            comment(start, QStringLiteral("*)"), InParenComment);
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(text[i])) ++i;
            // The whole word is looked up, so "end" is coloured but "ending" or "end1" is not.
            if (IsReserved(text.mid(start, i - start))) mark(start, i, Reserved);
        } else if (IsDigit(c)) {
            while (i < n && IsDigit(text[i])) ++i;
            // A decimal point needs a digit after it: "1..3" is a range.
            if (i + 1 < n && text[i] == u'.' && IsDigit(text[i + 1])) {
                ++i;
                while (i < n && IsDigit(text[i])) ++i;
            }
            // The exponent is tried with `k`, and `i` moves only when a digit is found. "1e-5" is
            // one number, but in "2end" the "e" is followed by "n", so the number stops at "2" and
            // "end" is then read as a reserved word.
            if (i < n && (text[i] == u'e' || text[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (text[k] == u'+' || text[k] == u'-')) ++k;
                if (k < n && IsDigit(text[k])) {
                    i = k;
                    while (i < n && IsDigit(text[i])) ++i;
                }
            }
            // A "$" with no hexadecimal digit after it does not come here; it is coloured as a
            // symbol by the last branch.
            mark(start, i, Number);
        } else if (c == u'$' && IsHexDigit(next)) {
            ++i;
            while (i < n && IsHexDigit(text[i])) ++i;
            mark(start, i, Number);
        } else if (c == u'\'' || c == u'#') {
            // Quoted pieces and character codes, joined into one text: 'l''été'#13#$0A.
            while (i < n) {
                if (text[i] == u'\'') {
                    ++i;
                    while (i < n) {
                        // A doubled quote stands for a quote inside the text and must be tested
                        // before the closing one. In '''' the scan starts at 1, skips the pair at
                        // 1 and 2, and finds the closing quote at 3.
                        if (text[i] == u'\'' && i + 1 < n && text[i + 1] == u'\'')
                            i += 2;
                        else if (text[i] == u'\'')
                            break;
                        else
                            ++i;
                    }
                    if (i < n) ++i; // the closing quote; an unclosed text runs to the line's end
                } else if (text[i] == u'#') {
                    // The "#" is consumed even when no digits follow, so the loop always advances.
                    ++i;
                    if (i < n && text[i] == u'$') {
                        ++i;
                        while (i < n && IsHexDigit(text[i])) ++i;
                    } else {
                        while (i < n && IsDigit(text[i])) ++i;
                    }
                } else {
                    // Anything else ends the text, a space included: 'a' + 'b' gives two texts
                    // with a symbol between them.
                    break;
                }
            }
            mark(start, i, Text);
        } else {
            // Moving on before the lookup keeps the loop from stalling on an unknown character.
            // One outside the list, such as a stray "}", stays uncoloured.
            ++i;
            static const QString symbols = QStringLiteral("+-*/=<>()[],;:.^@$");
            if (symbols.contains(c)) mark(start, i, Symbol);
        }
    }
    // Qt colours the next line again when this value changes, which is how opening or closing a
    // comment spreads down the document.
    setCurrentBlockState(state);
}

} // namespace kalvio
