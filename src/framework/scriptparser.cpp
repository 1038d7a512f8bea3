/*
 * Turns script text into a syntax tree by recursive descent, with no second attempt at a rule that
 * fails. The text is split into tokens once, at construction; a single position then moves through
 * them, and the grammar rules consume tokens and return owned nodes or shared, immutable types.
 * Declarations fill a private table of types in which later declarations look names up, and sizes
 * are counted as types are built, so that oversized variables are refused before anything runs.
 * The first fault throws and ends the parse. Operand types are not checked here; that is left to
 * execution.
 */
#include "framework/scriptparser.h"

#include <QSet>

#include <algorithm>

namespace kalvio {

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

// Held in lower case, because the lookup lowers the token first. The words true, false, exit,
// break and continue are not in the set, so code that reads them must test for them before it
// tries a name.
const QSet<QString>& ReservedWords()
{
    static const QSet<QString> words = {
        "and",      "array", "begin", "case", "const", "div",   "do",        "downto",  "else",   "end",    "for",
        "function", "if",    "mod",   "not",  "of",    "or",    "procedure", "program", "record", "repeat", "set",
        "shl",      "shr",   "then",  "to",   "type",  "until", "uses",      "var",     "while",  "with",   "xor"};
    return words;
}

// Types are shared and const once made, so a change, such as giving one a name, has to be done on
// a copy.
TScriptTypePtr Make(TScriptType t) { return std::make_shared<const TScriptType>(std::move(t)); }

// Counts of values, held just past the limit so that they never overflow.
quint64 AddValues(quint64 a, quint64 b) { return std::min(kMaxScriptValues + 1, a + b); }
// Divides before it multiplies, so that the product cannot wrap. With a limit of 10 the cap is 11:
// for 4 times 3, 11 / 4 is 2, which 3 exceeds, so the result is 11, while 4 times 2 passes and
// gives 8. A zero first factor is tested ahead of the division.
quint64 MultiplyValues(quint64 a, quint64 b)
{
    return a != 0 && b > (kMaxScriptValues + 1) / a ? kMaxScriptValues + 1 : std::min(kMaxScriptValues + 1, a * b);
}

// One parser serves one text: the position, the depth and the count of values are not reset. The
// methods hold references to tokens while they call each other, which works because tokens_ does
// not change after construction.
class TParser {
public:
    TParser(const QString& source, const TScriptTypes& types) : tokens_(ScriptTokens(source)), types_(types) {}

    // Gathered by Type in the order of the text, wherever an enumeration stands, also inside a
    // record or a variable's declaration.
    std::vector<std::pair<QString, TScriptValue>> enumValues;

    // Sections may repeat and come in any order, since each turn of the loop looks at the next
    // word afresh. Within a section, entries go on while a plain name follows; a reserved word
    // ends it. The names after "program" and "uses" are read and dropped.
    TScriptProgram Program()
    {
        TScriptProgram program;
        if (Word("program")) {
            Next();
            Name();
            Expect(";");
        }
        if (Word("uses")) {
            Next();
            Name();
            while (Accept(",")) Name();
            Expect(";");
        }
        for (;;) {
            if (Word("var")) {
                Next();
                // Read before the first test, so that "var" with nothing declared after it is a
                // fault.
                do VarGroup(program);
                while (Peek().kind == TScriptToken::Identifier && !Reserved(Peek()));
            } else if (Word("const")) {
                Next();
                do {
                    const QString name = Name();
                    Expect("=");
                    // Kept as an expression, not a value: the runner evaluates it before the main
                    // block, in the order written.
                    program.consts.emplace_back(name, Expression());
                    Expect(";");
                } while (Peek().kind == TScriptToken::Identifier && !Reserved(Peek()));
            } else if (Word("type")) {
                Next();
                do {
                    const QString name = Name();
                    Expect("=");
                    // Copied because the parsed type is const and may be an existing one that
                    // keeps its own name. The new entry is added only afterwards, so a record
                    // cannot contain itself and its size stays finite.
                    TScriptType t = *Type(true);
                    t.name = name;
                    types_.insert(name.toLower(), Make(t));
                    Expect(";");
                } while (Peek().kind == TScriptToken::Identifier && !Reserved(Peek()));
            } else if (Word("procedure") || Word("function")) {
                Fail(QStringLiteral("les procédures et fonctions du script ne sont pas prises en charge"));
            } else {
                break;
            }
        }
        if (!Word("begin")) Fail(QStringLiteral("« begin » attendu au lieu de %1").arg(Shown(Peek())));
        program.main = Compound();
        // What follows the final dot is not parsed, though the lexer has already split it into
        // tokens.
        Expect(".");
        program.enumValues = std::move(enumValues);
        return program;
    }

    // A group shares its type and its passing mode: "const A, B: string; var N: Integer" gives
    // three parameters, of which only N is by reference. "const" is read and dropped. A procedure
    // keeps an empty result type.
    TScriptSignature Declaration()
    {
        TScriptSignature sig;
        if (Word("function"))
            sig.isFunction = true;
        else if (!Word("procedure"))
            Fail(QStringLiteral("« procedure » ou « function » attendu"));
        Next();
        sig.name = Name();
        if (Accept("(")) {
            if (!Accept(")")) {
                do {
                    bool byRef = false;
                    if (Word("const"))
                        Next();
                    else if (Word("var") || Word("out")) {
                        Next();
                        byRef = true;
                    }
                    QStringList names{Name()};
                    while (Accept(",")) names << Name();
                    Expect(":");
                    const TScriptTypePtr type = Type(false);
                    for (const QString& n : names) sig.params.push_back({n, type, byRef});
                } while (Accept(";"));
                Expect(")");
            }
        }
        if (sig.isFunction) {
            Expect(":");
            sig.result = Type(false);
        }
        // The closing semicolon may be left out, but nothing may follow it.
        Accept(";");
        ExpectEnd();
        return sig;
    }

    TScriptTypePtr WholeType()
    {
        TScriptTypePtr t = Type(true);
        Accept(";");
        ExpectEnd();
        return t;
    }

private:
    // Past the end it goes on giving the last token, so looking ahead needs no test. The list must
    // hold at least one token, or size() - 1 would wrap.
    const TScriptToken& Peek(int ahead = 0) const
    {
        const size_t k = std::min(pos_ + size_t(ahead), tokens_.size() - 1);
        return tokens_[k];
    }
    // Stays on the last token once there, so a loop that waits for some token must itself fail at
    // the end of the text, as the record loop does through Name().
    const TScriptToken& Next()
    {
        const TScriptToken& t = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return t;
    }
    bool Word(const char* w) const { return Peek().IsWord(w); }
    bool Accept(const char* symbol)
    {
        if (!Peek().Is(symbol)) return false;
        Next();
        return true;
    }
    static bool Reserved(const TScriptToken& t)
    {
        return t.kind == TScriptToken::Identifier && ReservedWords().contains(t.text.toLower());
    }
    static QString Shown(const TScriptToken& t)
    {
        switch (t.kind) {
        case TScriptToken::End: return QStringLiteral("la fin du texte");
        case TScriptToken::Text: return QStringLiteral("un texte");
        default: return QStringLiteral("« %1 »").arg(t.text);
        }
    }
    // The fault is placed at the next unread token, so a caller has to fail before it consumes the
    // token it complains of.
    [[noreturn]] void Fail(const QString& message) const { throw EScriptSyntax(message, Peek().line, Peek().column); }
    void Expect(const char* symbol)
    {
        if (!Accept(symbol))
            Fail(QStringLiteral("« %1 » attendu au lieu de %2").arg(QLatin1String(symbol), Shown(Peek())));
    }
    void ExpectWord(const char* w)
    {
        if (!Word(w)) Fail(QStringLiteral("« %1 » attendu au lieu de %2").arg(QLatin1String(w), Shown(Peek())));
        Next();
    }
    void ExpectEnd()
    {
        if (Peek().kind != TScriptToken::End)
            Fail(QStringLiteral("fin de déclaration attendue au lieu de %1").arg(Shown(Peek())));
    }
    QString Name()
    {
        const TScriptToken& t = Peek();
        if (t.kind != TScriptToken::Identifier || Reserved(t))
            Fail(QStringLiteral("identificateur attendu au lieu de %1").arg(Shown(t)));
        return Next().text;
    }

    // Counts nesting for as long as it is in scope. A pair of parentheses costs two levels, one in
    // Expression and one in Factor. The statement x := 1 in the main block reaches 3, so 98 pairs
    // around the 1 reach 199 and pass, while 99 would reach 201 and are refused.
    struct TDepth {
        explicit TDepth(TParser& p) : p(p)
        {
            // When this throws, the destructor does not run and the count stays one too high,
            // which no longer matters because the parse ends there.
            if (++p.depth_ > kMaxDepth) p.Fail(QStringLiteral("imbrication trop profonde"));
        }
        ~TDepth() { --p.depth_; }
        TParser& p;
    };

    // ---- types ---------------------------------------------------------------------------

    qint64 Bound()
    {
        const bool negative = Accept("-");
        const TScriptToken& t = Peek();
        if (t.kind != TScriptToken::Integer) Fail(QStringLiteral("borne entière attendue au lieu de %1").arg(Shown(t)));
        Next();
        return negative ? -t.integer : t.integer;
    }

    TScriptTypePtr Type(bool declaring)
    {
        TDepth depth(*this);
        const TScriptToken& t = Peek();
        if (t.Is("(")) {
            Next();
            TScriptType e;
            e.kind = TScriptType::Enum;
            do e.enumNames << Name();
            while (Accept(","));
            Expect(")");
            TScriptTypePtr type = Make(e);
            // Values are numbered from 0 in the order written: (a, b, c) gives 0, 1 and 2.
            for (int k = 0; k < e.enumNames.size(); ++k) {
                TScriptValue v = TScriptValue::Integer(k);
                v.type = type;
                enumValues.emplace_back(e.enumNames[k], v);
            }
            return type;
        }
        if (t.IsWord("set")) {
            Next();
            ExpectWord("of");
            TScriptType s;
            s.kind = TScriptType::Set;
            s.element = Type(declaring);
            return Make(s);
        }
        if (t.IsWord("record")) {
            Next();
            TScriptType r;
            r.kind = TScriptType::Record;
            // Starts from zero because the groups of fields are added up below.
            r.values = 0;
            while (!Word("end")) {
                QStringList names{Name()};
                while (Accept(",")) names << Name();
                Expect(":");
                const TScriptTypePtr ft = Type(declaring);
                for (const QString& n : names) r.fields.emplace_back(n, ft);
                // A group counts once for each name: "x, y: array[1..3] of T" adds 2 times 3 times
                // the values of T.
                r.values = AddValues(r.values, MultiplyValues(quint64(names.size()), ft->values));
                if (r.values > kMaxScriptValues)
                    Fail(QStringLiteral("enregistrement trop grand : plus de %1 valeurs").arg(kMaxScriptValues));
                // The semicolon after the last field may be left out.
                if (!Accept(";") && !Word("end"))
                    Fail(QStringLiteral("« ; » attendu au lieu de %1").arg(Shown(Peek())));
            }
            Next();
            r.values = std::max<quint64>(r.values, 1); // a record without fields is still one value
            return Make(r);
        }
        if (t.IsWord("array")) {
            Next();
            TScriptType a;
            if (Accept("[")) {
                a.kind = TScriptType::Array;
                a.low = Bound();
                Expect("..");
                a.high = Bound();
                Expect("]");
                // The difference taken unsigned: bounds may be any 64-bit numbers.
                if (a.high < a.low || quint64(a.high) - quint64(a.low) > kMaxScriptValues - 1)
                    Fail(QStringLiteral("bornes de tableau invalides"));
            } else {
                a.kind = TScriptType::OpenArray;
            }
            ExpectWord("of");
            a.element = Type(declaring);
            if (a.kind == TScriptType::Array) {
                // For -2..2 the unsigned difference is 4, and one more makes 5 elements; the check
                // on the bounds keeps that addition from wrapping. Nested arrays multiply: 10
                // arrays of 20 count 200 times the innermost element.
                a.values = MultiplyValues(quint64(a.high) - quint64(a.low) + 1, a.element->values);
                if (a.values > kMaxScriptValues)
                    Fail(QStringLiteral("tableau trop grand : plus de %1 valeurs").arg(kMaxScriptValues));
            }
            return Make(a);
        }
        const QString name = Name();
        const auto it = types_.find(name.toLower());
        if (it == types_.end()) {
            // Steps back so that the fault points at the unknown name and not at the token after
            // it.
            --pos_;
            Fail(QStringLiteral("type inconnu : %1").arg(name));
        }
        (void)declaring;
        return *it;
    }

    void VarGroup(TScriptProgram& program)
    {
        // Tokens rather than texts, so that each variable keeps its own position for a later
        // fault, such as a name declared twice.
        QList<const TScriptToken*> names;
        names << &Peek();
        Name();
        while (Accept(",")) {
            names << &Peek();
            Name();
        }
        Expect(":");
        const TScriptTypePtr type = Type(true);
        // An open array gets its length from the argument passed to it, which a variable does not
        // have.
        if (type->kind == TScriptType::OpenArray)
            Fail(QStringLiteral("un tableau ouvert n'est permis qu'en paramètre"));
        Expect(";");
        // Summed over all groups, so that many variables, each within the limit, cannot exceed it
        // together.
        variableValues_ = AddValues(variableValues_, MultiplyValues(quint64(names.size()), type->values));
        if (variableValues_ > kMaxScriptValues)
            Fail(QStringLiteral("variables trop grandes : plus de %1 valeurs en tout").arg(kMaxScriptValues));
        for (const TScriptToken* n : names) program.vars.push_back({n->text, type, n->line, n->column});
    }

    // ---- statements ----------------------------------------------------------------------

    TScriptStmtPtr NewStmt(TScriptStmt::Kind kind, const TScriptToken& at)
    {
        auto s = std::make_unique<TScriptStmt>();
        s->kind = kind;
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    TScriptStmtPtr Compound()
    {
        auto s = NewStmt(TScriptStmt::Compound, Peek());
        ExpectWord("begin");
        s->body = StatementList();
        ExpectWord("end");
        return s;
    }

    // Semicolons separate statements rather than end them, so "a; b;" gives three, the last one
    // empty. The list holds at least one statement.
    std::vector<TScriptStmtPtr> StatementList()
    {
        std::vector<TScriptStmtPtr> list;
        list.push_back(Statement());
        while (Accept(";")) list.push_back(Statement());
        return list;
    }

    TScriptStmtPtr Statement()
    {
        TDepth depth(*this);
        const TScriptToken& t = Peek();
        if (t.IsWord("begin")) return Compound();
        if (t.IsWord("if")) {
            auto s = NewStmt(TScriptStmt::If, t);
            Next();
            s->cond = Expression();
            ExpectWord("then");
            s->then = Statement();
            // The innermost open "if" takes the "else": in "if a then if b then x else y", y runs
            // when a holds and b does not.
            if (Word("else")) {
                Next();
                s->other = Statement();
            }
            return s;
        }
        if (t.IsWord("while")) {
            auto s = NewStmt(TScriptStmt::While, t);
            Next();
            s->cond = Expression();
            ExpectWord("do");
            s->then = Statement();
            return s;
        }
        if (t.IsWord("repeat")) {
            auto s = NewStmt(TScriptStmt::Repeat, t);
            Next();
            s->body = StatementList();
            ExpectWord("until");
            s->cond = Expression();
            return s;
        }
        if (t.IsWord("for")) {
            auto s = NewStmt(TScriptStmt::For, t);
            Next();
            // A plain name is required, so an element or a field cannot be the loop variable.
            // Further on, value holds the first bound and cond the last one.
            s->target = NameExpr();
            Expect(":=");
            s->value = Expression();
            if (Word("downto"))
                s->down = true;
            else if (!Word("to"))
                Fail(QStringLiteral("« to » ou « downto » attendu au lieu de %1").arg(Shown(Peek())));
            Next();
            s->cond = Expression();
            ExpectWord("do");
            s->then = Statement();
            return s;
        }
        // These three are tested before names because they are not reserved and would otherwise be
        // read as calls. The reference t is still valid after Next(), which only moves the
        // position.
        if (t.IsWord("exit")) return Next(), NewStmt(TScriptStmt::Exit, t);
        if (t.IsWord("break")) return Next(), NewStmt(TScriptStmt::Break, t);
        if (t.IsWord("continue")) return Next(), NewStmt(TScriptStmt::Continue, t);
        if (t.kind == TScriptToken::Identifier && !Reserved(t)) {
            // Assignments and calls begin alike, so the designator is read first and the next
            // token decides. Without ":=" only a name or a call may stand alone: a bare name is a
            // call without arguments, while a[1] on its own is a fault.
            TScriptExprPtr designator = Designator();
            if (Peek().Is(":=")) {
                if (designator->kind == TScriptExpr::Call) Fail(QStringLiteral("on ne peut pas affecter un appel"));
                auto s = NewStmt(TScriptStmt::Assign, t);
                Next();
                s->target = std::move(designator);
                s->value = Expression();
                return s;
            }
            if (designator->kind != TScriptExpr::Name && designator->kind != TScriptExpr::Call)
                Fail(QStringLiteral("« := » attendu au lieu de %1").arg(Shown(Peek())));
            auto s = NewStmt(TScriptStmt::Call, t);
            s->value = std::move(designator);
            return s;
        }
        // An empty statement: before "end", "until", "else", ";".
        if (t.Is(";") || t.IsWord("end") || t.IsWord("until") || t.IsWord("else"))
            return NewStmt(TScriptStmt::Empty, t);
        Fail(QStringLiteral("instruction attendue au lieu de %1").arg(Shown(t)));
    }

    // ---- expressions ---------------------------------------------------------------------

    TScriptExprPtr NewExpr(TScriptExpr::Kind kind, const TScriptToken& at)
    {
        auto e = std::make_unique<TScriptExpr>();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }

    // The node takes the position of the operator's token, so a runtime fault such as a division
    // by zero points at the operator.
    TScriptExprPtr Binary(const TScriptToken& at, const QString& op, TScriptExprPtr left, TScriptExprPtr right)
    {
        auto e = NewExpr(TScriptExpr::Binary, at);
        e->name = op;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return e;
    }

    // op receives the spelling of the list, not that of the script, so the runner can compare it
    // exactly.
    static bool IsOperator(const TScriptToken& t, std::initializer_list<const char*> ops, QString& op)
    {
        for (const char* o : ops) {
            if (t.Is(o) || t.IsWord(o)) {
                op = QString::fromLatin1(o);
                return true;
            }
        }
        return false;
    }

    // The loosest level, with at most one relation: in "a < b < c" the second "<" is left over and
    // faults in the caller. As "and" binds tighter, "a < 1 and b > 2" reads as a < (1 and b) and
    // faults too; each comparison needs its parentheses.
    TScriptExprPtr Expression()
    {
        TDepth depth(*this);
        TScriptExprPtr left = Simple();
        QString op;
        if (IsOperator(Peek(), {"=", "<>", "<", ">", "<=", ">=", "in"}, op)) {
            const TScriptToken& at = Next();
            left = Binary(at, op, std::move(left), Simple());
        }
        return left;
    }

    // Groups to the left, so 10 - 3 - 2 is (10 - 3) - 2, which is 5.
    TScriptExprPtr Simple()
    {
        TScriptExprPtr left = Term();
        QString op;
        while (IsOperator(Peek(), {"+", "-", "or", "xor"}, op)) {
            const TScriptToken& at = Next();
            left = Binary(at, op, std::move(left), Term());
        }
        return left;
    }

    // Binds tighter than Simple, shifts included: 1 shl 2 + 1 is 5, not 8.
    TScriptExprPtr Term()
    {
        TScriptExprPtr left = Factor();
        QString op;
        while (IsOperator(Peek(), {"*", "/", "div", "mod", "and", "shl", "shr"}, op)) {
            const TScriptToken& at = Next();
            left = Binary(at, op, std::move(left), Factor());
        }
        return left;
    }

    TScriptExprPtr Factor()
    {
        TDepth depth(*this);
        const TScriptToken& t = Peek();
        switch (t.kind) {
        case TScriptToken::Integer: {
            auto e = NewExpr(TScriptExpr::Literal, Next());
            e->literal = TScriptValue::Integer(t.integer);
            return e;
        }
        case TScriptToken::Float: {
            auto e = NewExpr(TScriptExpr::Literal, Next());
            e->literal = TScriptValue::Real(t.number);
            return e;
        }
        case TScriptToken::Text: {
            auto e = NewExpr(TScriptExpr::Literal, Next());
            e->literal = TScriptValue::Text(t.text);
            return e;
        }
        case TScriptToken::End: Fail(QStringLiteral("expression attendue au lieu de la fin du texte"));
        default: break;
        }
        // Must come before the designator below, which would take these words for names.
        if (t.IsWord("true") || t.IsWord("false")) {
            auto e = NewExpr(TScriptExpr::Literal, Next());
            e->literal = TScriptValue::Boolean(t.IsWord("true"));
            return e;
        }
        if (t.IsWord("not") || t.Is("-") || t.Is("+")) {
            auto e = NewExpr(TScriptExpr::Unary, Next());
            // Lowered because the runner compares the operator with "not" exactly.
            e->name = t.text.toLower();
            // The operator takes only the next factor: "not a = b" means (not a) = b.
            e->args.push_back(Factor());
            return e;
        }
        if (t.Is("(")) {
            Next();
            TScriptExprPtr inner = Expression();
            Expect(")");
            return inner;
        }
        if (t.Is("[")) {
            // The same node serves for sets and arrays. No type is given here; the runner adds
            // that of the destination.
            auto e = NewExpr(TScriptExpr::ArrayCtor, Next());
            if (!Accept("]")) {
                do e->args.push_back(Expression());
                while (Accept(","));
                Expect("]");
            }
            return e;
        }
        if (t.kind == TScriptToken::Identifier && !Reserved(t)) return Designator();
        Fail(QStringLiteral("expression attendue au lieu de %1").arg(Shown(t)));
    }

    TScriptExprPtr NameExpr()
    {
        const TScriptToken& t = Peek();
        auto e = NewExpr(TScriptExpr::Name, t);
        e->name = Name();
        return e;
    }

    // Each suffix wraps what was read before it, so f(1)[2].x becomes the field x of the element 2
    // of the call f(1). Parentheses are accepted only right after the name.
    TScriptExprPtr Designator()
    {
        TScriptExprPtr e = NameExpr();
        if (Peek().Is("(")) {
            e->kind = TScriptExpr::Call;
            Next();
            if (!Accept(")")) {
                do e->args.push_back(Expression());
                while (Accept(","));
                Expect(")");
            }
        }
        for (;;) {
            TDepth depth(*this);
            const TScriptToken& t = Peek();
            if (t.Is("[")) {
                Next();
                auto index = NewExpr(TScriptExpr::Index, t);
                // The first argument is what is indexed and the rest are the indexes: a[i, j] is
                // one node with three arguments, a[i][j] is two nested nodes.
                index->args.push_back(std::move(e));
                do index->args.push_back(Expression());
                while (Accept(","));
                Expect("]");
                e = std::move(index);
            } else if (t.Is(".") && Peek(1).kind == TScriptToken::Identifier) {
                Next();
                auto field = NewExpr(TScriptExpr::Field, t);
                field->args.push_back(std::move(e));
                field->name = Name();
                e = std::move(field);
            } else {
                return e;
            }
        }
    }

    std::vector<TScriptToken> tokens_;
    // The parser's own copy, which grows with the type sections.
    TScriptTypes types_;
    size_t pos_ = 0;
    int depth_ = 0;
    quint64 variableValues_ = 0; // of the variables declared so far

    friend TScriptProgram kalvio::ParseScript(const QString&, TScriptTypes&);
};

} // namespace

TScriptProgram ParseScript(const QString& source, TScriptTypes& types)
{
    TParser parser(source, types);
    TScriptProgram program = parser.Program();
    // Reached only when the whole parse has succeeded, so a fault leaves the caller's types as
    // they were.
    types = parser.types_;
    return program;
}

TScriptSignature ParseScriptDeclaration(const QString& header, const TScriptTypes& types)
{
    return TParser(header, types).Declaration();
}

TScriptTypePtr ParseScriptType(const QString& text, const TScriptTypes& types,
                               std::vector<std::pair<QString, TScriptValue>>* enumValues)
{
    TParser parser(text, types);
    TScriptTypePtr type = parser.WholeType();
    // Replaces what the vector held, so a caller that gathers names from several texts must use a
    // fresh vector for each.
    if (enumValues) *enumValues = std::move(parser.enumValues);
    return type;
}

// The names of a group differ only in spelling: no width or range is kept. A Byte variable can
// hold 300, and a Char variable more than one character.
TScriptTypes BaseScriptTypes()
{
    TScriptTypes types;
    auto add = [&](TScriptType::Kind kind, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            TScriptType t;
            t.kind = kind;
            t.name = QString::fromLatin1(n);
            types.insert(t.name.toLower(), Make(t));
        }
    };
    add(TScriptType::Integer, {"Integer", "LongInt", "Cardinal", "LongWord", "Word", "Byte", "SmallInt", "ShortInt",
                               "Int64", "TColor", "DWORD"});
    add(TScriptType::Float, {"Double", "Extended", "Real", "Single", "Currency", "TDateTime"});
    add(TScriptType::Boolean, {"Boolean"});
    add(TScriptType::String, {"string", "widestring", "AnsiString", "UnicodeString", "Char", "WideChar"});
    return types;
}

} // namespace kalvio
