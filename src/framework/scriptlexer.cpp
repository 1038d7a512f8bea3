/*
 * Splits a script's source into tokens in a single pass from left to right. Run skips blanks and
 * comments, notes the place, and lets the first character choose the method that reads the token;
 * that method leaves the cursor i_ just past what it took. Line ends are counted only while
 * skipping blanks and comments, since no token can span lines. The first fault throws, so a caller
 * gets the whole list or none.
 */
#include "framework/scriptlexer.h"

#include <limits>

namespace kalvio {

namespace {

// Keeps a reference to the source, which must outlive the object; ScriptTokens uses a temporary
// within one call.
class TLexer {
public:
    explicit TLexer(const QString& s) : s_(s) {}

    std::vector<TScriptToken> Run()
    {
        std::vector<TScriptToken> tokens;
        for (;;) {
            SkipBlanksAndComments();
            TScriptToken t;
            t.line = line_;
            t.column = Column();
            // t is still of kind End and holds the place where the source stops, so even an empty
            // source gives one token.
            if (i_ >= s_.size()) {
                tokens.push_back(t);
                return tokens;
            }
            const QChar c = s_[i_];
            if (c.isLetter() || c == u'_')
                Identifier(t);
            else if (c.isDigit())
                Number(t);
            else if (c == u'$')
                Hex(t);
            else if (c == u'\'' || c == u'#')
                Text(t);
            else
                Symbol(t);
            tokens.push_back(t);
        }
    }

private:
    int Column() const { return int(i_ - lineStart_) + 1; }
    // Past the end gives a null character, which is neither a digit nor a character tested for, so
    // lookahead needs no bounds check.
    QChar At(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }

    [[noreturn]] void Fail(const QString& message, int line, int column) const
    {
        throw EScriptSyntax(message, line, column);
    }

    void NewLine()
    {
        // i_ must already be past the line end, as it becomes the start of the new line.
        ++line_;
        lineStart_ = i_;
    }

    // Moves past one character, counting lines (CR LF, LF or CR end one).
    void Advance()
    {
        const QChar c = s_[i_++];
        // In CR LF the CR is passed over and the LF counts, so the pair makes one line.
        if (c == u'\n' || (c == u'\r' && At(i_) != u'\n')) NewLine();
    }

    void SkipBlanksAndComments()
    {
        for (;;) {
            while (i_ < s_.size() && s_[i_].unicode() <= 32) Advance();
            if (i_ >= s_.size()) return;
            // Kept so that an unclosed comment is reported where it opens, not at the end of the
            // source.
            const int line = line_, column = Column();
            if (s_[i_] == u'/' && At(i_ + 1) == u'/') {
                while (i_ < s_.size() && s_[i_] != u'\n' && s_[i_] != u'\r') ++i_;
            } else if (s_[i_] == u'{') {
                while (i_ < s_.size() && s_[i_] != u'}') Advance();
                if (i_ >= s_.size()) Fail(QStringLiteral("commentaire « { » non fermé"), line, column);
                ++i_;
            } else if (s_[i_] == u'(' && At(i_ + 1) == u'*') {
                // Both characters are passed first, so the star of "(*)" cannot also close the
                // comment.
                i_ += 2;
                while (i_ < s_.size() && !(s_[i_] == u'*' && At(i_ + 1) == u')')) Advance();
                if (i_ >= s_.size()) Fail(QStringLiteral("commentaire « (* » non fermé"), line, column);
                i_ += 2;
            } else {
                return;
            }
        }
    }

    void Identifier(TScriptToken& t)
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_')) ++i_;
        t.kind = TScriptToken::Identifier;
        t.text = s_.mid(start, i_ - start);
    }

    void Number(TScriptToken& t)
    {
        const qsizetype start = i_;
        while (At(i_).isDigit()) ++i_;
        bool real = false;
        // "1..5" is a range, not a decimal.
        if (At(i_) == u'.' && At(i_ + 1).isDigit()) {
            real = true;
            ++i_;
            while (At(i_).isDigit()) ++i_;
        }
        // An exponent needs a digit after it or after its sign: "3.5e-2" is one Float, while "2e"
        // is the Integer 2 followed by the identifier "e".
        if ((At(i_) == u'e' || At(i_) == u'E')
            && (At(i_ + 1).isDigit() || ((At(i_ + 1) == u'+' || At(i_ + 1) == u'-') && At(i_ + 2).isDigit()))) {
            real = true;
            i_ += 2;
            while (At(i_).isDigit()) ++i_;
        }
        const QString text = s_.mid(start, i_ - start);
        bool ok = false;
        if (real) {
            t.kind = TScriptToken::Float;
            t.number = text.toDouble(&ok);
        } else {
            t.kind = TScriptToken::Integer;
            t.integer = text.toLongLong(&ok);
        }
        if (!ok) Fail(QStringLiteral("nombre invalide : %1").arg(text), t.line, t.column);
        t.text = text;
    }

    void Hex(TScriptToken& t)
    {
        const qsizetype start = ++i_;
        while (At(i_).isDigit() || (At(i_).toLower() >= u'a' && At(i_).toLower() <= u'f')) ++i_;
        bool ok = false;
        const qulonglong v = s_.mid(start, i_ - start).toULongLong(&ok, 16);
        // Read unsigned, then held to the signed range, so a large value is refused instead of
        // turning negative. A bare "$" fails as well, having no digits.
        if (!ok || v > qulonglong(std::numeric_limits<qint64>::max()))
            Fail(QStringLiteral("nombre hexadécimal invalide"), t.line, t.column);
        t.kind = TScriptToken::Integer;
        t.integer = qint64(v);
        t.text = s_.mid(start - 1, i_ - start + 1);
    }

    // 'it''s' and #13#10 codes, joined: 'a'#13'b'.
    void Text(TScriptToken& t)
    {
        t.kind = TScriptToken::Text;
        // Quoted parts and codes join only when they touch: 'a' 'b' with a blank between gives two
        // tokens.
        for (;;) {
            if (At(i_) == u'\'') {
                ++i_;
                for (;;) {
                    // A quoted part must end on its own line; line breaks are written as codes.
                    if (i_ >= s_.size() || s_[i_] == u'\n' || s_[i_] == u'\r')
                        Fail(QStringLiteral("texte non fermé"), t.line, t.column);
                    if (s_[i_] == u'\'') {
                        if (At(i_ + 1) == u'\'') {
                            t.text += u'\'';
                            i_ += 2;
                            continue;
                        }
                        ++i_;
                        break;
                    }
                    t.text += s_[i_++];
                }
            } else if (At(i_) == u'#') {
                const int column = Column();
                ++i_;
                qulonglong code = 0;
                bool ok = false;
                if (At(i_) == u'$') {
                    const qsizetype start = ++i_;
                    while (At(i_).isDigit() || (At(i_).toLower() >= u'a' && At(i_).toLower() <= u'f')) ++i_;
                    code = s_.mid(start, i_ - start).toULongLong(&ok, 16);
                } else {
                    const qsizetype start = i_;
                    while (At(i_).isDigit()) ++i_;
                    code = s_.mid(start, i_ - start).toULongLong(&ok, 10);
                }
                // The limit is one UTF-16 unit, and a "#" without digits fails too. The fault
                // points at this code, not at the start of the text.
                if (!ok || code > 0xFFFF) Fail(QStringLiteral("code de caractère invalide"), line_, column);
                t.text += QChar(char16_t(code));
            } else {
                return;
            }
        }
    }

    void Symbol(TScriptToken& t)
    {
        static const char* const pairs[] = {":=", "<=", ">=", "<>", ".."};
        // Pairs are tried first, or ":=" would come out as ":" and "=".
        for (const char* p : pairs) {
            if (s_[i_] == QLatin1Char(p[0]) && At(i_ + 1) == QLatin1Char(p[1])) {
                t.kind = TScriptToken::Symbol;
                t.text = QString::fromLatin1(p);
                i_ += 2;
                return;
            }
        }
        static const QString singles = QStringLiteral("+-*/=<>()[],;:.^@");
        if (!singles.contains(s_[i_])) Fail(QStringLiteral("caractère inattendu « %1 »").arg(s_[i_]), t.line, t.column);
        t.kind = TScriptToken::Symbol;
        t.text = s_[i_++];
    }

    const QString& s_;
    qsizetype i_ = 0;
    qsizetype lineStart_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<TScriptToken> ScriptTokens(const QString& source) { return TLexer(source).Run(); }

} // namespace kalvio
