/*
 * Executes a parsed script by walking its tree: statements return how control goes on, expressions
 * return values, and faults are thrown with a position in the script. Run fills the constants,
 * then the variables, then executes the main block. A name is looked up in lower case among
 * variables, constants, host routines and built-in routines, in that order. Assignments go through
 * a pointer into the stored variables, and values are converted to the declared type before they
 * are stored or handed to the host. Loops and calls ask whether to stop, so a long script can be
 * interrupted.
 */
#include "framework/scriptrunner.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

#include "text/floattext.h"
#include "text/frenchlocale.h"

namespace kalvio {

namespace {

// How a statement ended. The nearest loop uses up Break and Continue, while Exit passes through
// the enclosing statements up to Run.
enum class TFlow { Normal, Break, Continue, Exit };

using TValue = TScriptValue;

bool IsNumber(const TValue& v) { return v.kind == TValue::Int || v.kind == TValue::Float; }
// A double cannot hold every integer above 2^53, so two integers are added, multiplied and
// compared without going through here.
double AsDouble(const TValue& v) { return v.kind == TValue::Int ? double(v.i) : v.f; }

struct TVariable {
    QString name;
    TScriptTypePtr type;
    TValue value;
};

} // namespace

// vars is filled before the first statement and gets no new entry afterwards. The pointers that
// Reference hands out depend on this, since a QHash may move its values when one is inserted.
struct TScriptRunner::TImpl {
    const TScriptProgram& program;
    const TScriptEnvironment& env;
    QHash<QString, TVariable> vars;
    QHash<QString, TValue> consts;

    TImpl(const TScriptProgram& p, const TScriptEnvironment& e) : program(p), env(e) {}

    [[noreturn]] static void Fail(const QString& message, int line, int column)
    {
        throw EScriptRuntime(message, line, column);
    }
    [[noreturn]] static void Fail(const QString& message, const TScriptExpr& at) { Fail(message, at.line, at.column); }

    // Without a stopRequested function the script cannot be interrupted. The question is asked at
    // each turn of a loop and at each routine call, but not between plain assignments, nor while a
    // host routine is running.
    void CheckStop(int line, int column) const
    {
        if (env.stopRequested && env.stopRequested()) Fail(QStringLiteral("exécution interrompue"), line, column);
    }

    // ---- conversions ---------------------------------------------------------------------

    [[noreturn]] static void Mismatch(const TScriptType& wanted, const TValue& given, const TScriptExpr& at,
                                      const QString& what = {})
    {
        Fail(QStringLiteral("types incompatibles%1 : %2 attendu, %3 donné")
                 .arg(what.isEmpty() ? QString() : QLatin1Char(' ') + what, wanted.Describe(), given.Describe()),
             at);
    }

    // The value as a value of that type (an integer becomes a real where one is wanted, a list
    // of the right length an array …).
    static TValue Convert(const TValue& v, const TScriptTypePtr& type, const TScriptExpr& at, const QString& what = {})
    {
        // A case that finds the wrong kind leaves the switch and ends in Mismatch. Nothing is
        // narrowed: a real is refused where an integer is wanted, even 2.0.
        switch (type->kind) {
        case TScriptType::Integer:
            if (v.kind == TValue::Int) return TValue::Integer(v.i);
            break;
        case TScriptType::Float:
            if (IsNumber(v)) return TValue::Real(AsDouble(v));
            break;
        case TScriptType::Boolean:
            if (v.kind == TValue::Bool) return v;
            break;
        case TScriptType::String:
            if (v.kind == TValue::Str) return v;
            break;
        case TScriptType::Enum:
            if (v.kind == TValue::Int && (!v.type || v.type == type || v.type->name == type->name)) {
                TValue e = TValue::Integer(v.i);
                e.type = type;
                return e;
            }
            break;
        case TScriptType::Record:
            if (v.kind == TValue::List && v.type
                && (v.type == type || (!type->name.isEmpty() && v.type->name == type->name)))
                return v;
            break;
        case TScriptType::Set:
        case TScriptType::OpenArray: {
            // Records are lists too, so they are told apart by their type and refused. Any length
            // is accepted here, and one item that does not convert faults the whole value.
            if (v.kind != TValue::List || (v.type && v.type->kind == TScriptType::Record)) break;
            TValue out;
            out.kind = TValue::List;
            out.type = type;
            for (const TValue& item : v.items) out.items.push_back(Convert(item, type->element, at, what));
            return out;
        }
        case TScriptType::Array: {
            if (v.kind != TValue::List || (v.type && v.type->kind == TScriptType::Record)) break;
            // array[1..3] takes a list of exactly 3 - 1 + 1 = 3 items. The items are converted as
            // well, so [1, 2, 3] assigned to an array of reals is stored as three reals.
            if (qint64(v.items.size()) != type->high - type->low + 1) break;
            TValue out;
            out.kind = TValue::List;
            out.type = type;
            for (const TValue& item : v.items) out.items.push_back(Convert(item, type->element, at, what));
            return out;
        }
        }
        Mismatch(*type, v, at, what);
    }

    // Expects a value that Convert has already brought to this type, so the items are known to be
    // texts and can be read without a test.
    static QVariant ToHost(const TValue& v, const TScriptTypePtr& type)
    {
        if (type->kind == TScriptType::OpenArray && type->element->kind == TScriptType::String) {
            QStringList list;
            for (const TValue& item : v.items) list << item.s;
            return list;
        }
        return v.ToVariant();
    }

    // QVariant's conversions do not throw: a text that is no number gives 0 where a number is
    // wanted, and the script carries on.
    static TValue FromHost(const QVariant& v, const TScriptTypePtr& type)
    {
        switch (type->kind) {
        case TScriptType::Integer: return TValue::Integer(v.toLongLong());
        case TScriptType::Float: return TValue::Real(v.toDouble());
        case TScriptType::Boolean: return TValue::Boolean(v.toBool());
        case TScriptType::String: return TValue::Text(v.toString());
        case TScriptType::Enum: {
            TValue e = TValue::Integer(v.toLongLong());
            e.type = type;
            return e;
        }
        default: return TValue::Default(type);
        }
    }

    // ---- names ---------------------------------------------------------------------------

    TValue Evaluate(const TScriptExpr& e)
    {
        switch (e.kind) {
        case TScriptExpr::Literal: return e.literal;
        case TScriptExpr::Name: return NameValue(e);
        case TScriptExpr::Call: return CallRoutine(e, true);
        case TScriptExpr::Unary: return UnaryValue(e);
        case TScriptExpr::Binary: return BinaryValue(e);
        case TScriptExpr::Index: return IndexValue(e);
        case TScriptExpr::Field: {
            const TValue record = Evaluate(*e.args[0]);
            return record.items[FieldIndex(record, e)];
        }
        case TScriptExpr::ArrayCtor: {
            // The list has no type yet. Convert gives it one when it is assigned or passed on,
            // while Length and "in" work without it.
            TValue list;
            list.kind = TValue::List;
            for (const auto& item : e.args) list.items.push_back(Evaluate(*item));
            return list;
        }
        }
        Fail(QStringLiteral("expression inconnue"), e);
    }

    // A variable hides a constant of the same name, and both hide a routine. A name that is
    // neither is called without arguments, so a function may be written without parentheses.
    TValue NameValue(const TScriptExpr& e)
    {
        const QString key = e.name.toLower();
        if (auto it = vars.find(key); it != vars.end()) return it->value;
        if (auto it = consts.find(key); it != consts.end()) return *it;
        return CallRoutine(e, true);
    }

    // ---- calls ---------------------------------------------------------------------------

    TValue CallRoutine(const TScriptExpr& e, bool wantResult)
    {
        CheckStop(e.line, e.column);
        const QString key = e.name.toLower();
        // Host routines come before the built-in ones, so a host routine named Length would take
        // the place of the built-in. The keys of env.routines must be in lower case, as the lookup
        // is.
        if (auto it = env.routines.find(key); it != env.routines.end()) return CallHost(*it, e, wantResult);
        TValue result;
        if (Builtin(key, e, result, wantResult)) return result;
        // A bare name in an expression may be a mistyped variable, so the message speaks of an
        // identifier, not of a procedure.
        if (wantResult && e.kind == TScriptExpr::Name)
            Fail(QStringLiteral("identificateur inconnu : %1").arg(e.name), e);
        Fail(QStringLiteral("procédure inconnue : %1").arg(e.name), e);
    }

    // The number of arguments and the use as a value are checked before an argument is evaluated,
    // so such a fault has no side effect. The arguments are then evaluated and converted from left
    // to right, and the host is called only once all of them fit.
    TValue CallHost(const TScriptHostRoutine& routine, const TScriptExpr& e, bool wantResult)
    {
        const TScriptSignature& sig = routine.signature;
        if (e.args.size() != sig.params.size())
            Fail(QStringLiteral("nombre d'arguments incorrect pour %1 : %2 attendu(s), %3 donné(s)")
                     .arg(sig.name)
                     .arg(sig.params.size())
                     .arg(e.args.size()),
                 e);
        if (wantResult && !sig.isFunction)
            Fail(QStringLiteral("%1 est une procédure et ne donne pas de valeur").arg(sig.name), e);
        QVariantList args;
        for (size_t k = 0; k < sig.params.size(); ++k) {
            const TValue v = Convert(Evaluate(*e.args[k]), sig.params[k].type, *e.args[k],
                                     QStringLiteral("pour l'argument %1 de %2").arg(k + 1).arg(sig.name));
            args << ToHost(v, sig.params[k].type);
        }
        const QVariant result = routine.call(args);
        // The empty value is returned only for a procedure called as a statement, where the caller
        // drops it.
        return sig.isFunction ? FromHost(result, sig.result) : TValue();
    }

    void Arity(const TScriptExpr& e, size_t low, size_t high) const
    {
        if (e.args.size() < low || e.args.size() > high)
            Fail(QStringLiteral("nombre d'arguments incorrect pour %1 : %2 donné(s)").arg(e.name).arg(e.args.size()),
                 e);
    }
    // Reals are refused, even whole ones, and so are texts. Enumeration values pass, since they
    // are held as integers.
    qint64 IntArg(const TScriptExpr& e, size_t k)
    {
        const TValue v = Evaluate(*e.args[k]);
        if (v.kind != TValue::Int)
            Mismatch(TScriptType{}, v, *e.args[k], QStringLiteral("pour l'argument %1 de %2").arg(k + 1).arg(e.name));
        return v.i;
    }
    QString TextArg(const TScriptExpr& e, size_t k)
    {
        const TValue v = Evaluate(*e.args[k]);
        if (v.kind != TValue::Str) {
            TScriptType text;
            text.kind = TScriptType::String;
            Mismatch(text, v, *e.args[k], QStringLiteral("pour l'argument %1 de %2").arg(k + 1).arg(e.name));
        }
        return v.s;
    }

    // The language's own routines.
    bool Builtin(const QString& name, const TScriptExpr& e, TValue& result, bool wantResult)
    {
        // Refuses a procedure where a value is wanted, so Inc and Dec cannot stand inside an
        // expression. Evaluating an expression therefore never changes a variable, which Reference
        // relies on when it holds a pointer while an index is evaluated.
        auto function = [&](bool isFunction) {
            if (!isFunction && wantResult)
                Fail(QStringLiteral("%1 est une procédure et ne donne pas de valeur").arg(e.name), e);
        };
        if (name == QLatin1String("inc") || name == QLatin1String("dec")) {
            function(false);
            Arity(e, 1, 2);
            const qint64 step = e.args.size() == 2 ? IntArg(e, 1) : 1;
            // Works on the stored value itself, so Inc(a[2], 5) changes the element, while Inc(5)
            // faults because a literal is not stored anywhere.
            auto [ref, type] = Reference(*e.args[0]);
            if (ref->kind != TValue::Int) Mismatch(TScriptType{}, *ref, *e.args[0]);
            // The result goes to a local variable first, so that an overflow faults with the
            // variable unchanged.
            qint64 out = 0;
            if (name == QLatin1String("inc") ? __builtin_add_overflow(ref->i, step, &out)
                                             : __builtin_sub_overflow(ref->i, step, &out))
                Fail(QStringLiteral("dépassement de capacité"), e);
            ref->i = out;
            return true;
        }
        if (name == QLatin1String("length")) {
            Arity(e, 1, 1);
            const TValue v = Evaluate(*e.args[0]);
            if (v.kind == TValue::Str)
                result = TValue::Integer(v.s.size());
            else if (v.kind == TValue::List)
                result = TValue::Integer(qint64(v.items.size()));
            else
                Fail(QStringLiteral("Length attend une chaîne ou un tableau"), e);
            return true;
        }
        if (name == QLatin1String("copy")) {
            Arity(e, 3, 3);
            const QString s = TextArg(e, 0);
            qint64 from = IntArg(e, 1), count = IntArg(e, 2);
            // Positions count from 1, and what lies outside the text is cut off rather than
            // refused. Copy('bonjour', 6, 10) keeps 7 - 6 + 1 = 2 characters and gives 'ur'. A
            // start below 1 is raised to 1 without shortening the count, so Copy('bonjour', 0, 3)
            // gives 'bon'.
            from = std::max<qint64>(from, 1);
            count = std::max<qint64>(0, std::min<qint64>(count, s.size() - from + 1));
            result = TValue::Text(from > s.size() ? QString() : s.mid(from - 1, count));
            return true;
        }
        if (name == QLatin1String("pos")) {
            Arity(e, 2, 2);
            const QString sub = TextArg(e, 0), s = TextArg(e, 1);
            // indexOf counts from 0 and gives -1 when nothing is found, so adding 1 yields a
            // position from 1, or 0 for no match. An empty text would match at once, hence its
            // separate 0.
            result = TValue::Integer(sub.isEmpty() ? 0 : s.indexOf(sub) + 1);
            return true;
        }
        if (name == QLatin1String("inttostr")) {
            Arity(e, 1, 1);
            result = TValue::Text(QString::number(IntArg(e, 0)));
            return true;
        }
        if (name == QLatin1String("strtoint") || name == QLatin1String("strtointdef")) {
            const bool withDefault = name == QLatin1String("strtointdef");
            Arity(e, withDefault ? 2 : 1, withDefault ? 2 : 1);
            const QString s = TextArg(e, 0);
            bool ok = false;
            const qint64 v = s.trimmed().toLongLong(&ok);
            if (!ok && !withDefault) Fail(QStringLiteral("« %1 » n'est pas un entier valide").arg(s), e);
            // The default is evaluated only when the text is not a number, so a default of the
            // wrong type goes unnoticed until then. Without a default, the fault above has already
            // left.
            result = TValue::Integer(ok ? v : IntArg(e, 1));
            return true;
        }
        if (name == QLatin1String("floattostr")) {
            Arity(e, 1, 1);
            const TValue v = Evaluate(*e.args[0]);
            if (!IsNumber(v)) Fail(QStringLiteral("FloatToStr attend un nombre"), e);
            // An integer is accepted too and is written by way of a double.
            result = TValue::Text(FloatToText(AsDouble(v), fr::DecimalSeparator));
            return true;
        }
        if (name == QLatin1String("uppercase") || name == QLatin1String("lowercase") || name == QLatin1String("trim")) {
            Arity(e, 1, 1);
            const QString s = TextArg(e, 0);
            result = TValue::Text(name == QLatin1String("trim")        ? s.trimmed()
                                  : name == QLatin1String("uppercase") ? s.toUpper()
                                                                       : s.toLower());
            return true;
        }
        if (name == QLatin1String("ord")) {
            Arity(e, 1, 1);
            const TValue v = Evaluate(*e.args[0]);
            // Enumeration values come through here as well, since they are integers: the second
            // name of an enumeration gives 1. A text must be exactly one UTF-16 unit long, so
            // Ord('A') is 65 and Ord('AB') faults.
            if (v.kind == TValue::Int)
                result = TValue::Integer(v.i);
            else if (v.kind == TValue::Bool)
                result = TValue::Integer(v.b ? 1 : 0);
            else if (v.kind == TValue::Str && v.s.size() == 1)
                result = TValue::Integer(v.s[0].unicode());
            else
                Fail(QStringLiteral("Ord attend un ordinal ou un caractère"), e);
            return true;
        }
        if (name == QLatin1String("chr")) {
            Arity(e, 1, 1);
            const qint64 code = IntArg(e, 0);
            // A QChar holds one 16-bit unit; a larger code would be cut to its low bits by the
            // cast.
            if (code < 0 || code > 0xFFFF) Fail(QStringLiteral("code de caractère hors limites : %1").arg(code), e);
            result = TValue::Text(QString(QChar(char16_t(code))));
            return true;
        }
        if (name == QLatin1String("fileexists") || name == QLatin1String("directoryexists")) {
            Arity(e, 1, 1);
            const QFileInfo info(TextArg(e, 0));
            result = TValue::Boolean(name == QLatin1String("fileexists") ? info.isFile() : info.isDir());
            return true;
        }
        return false;
    }

    // ---- operators -----------------------------------------------------------------------

    TValue UnaryValue(const TScriptExpr& e)
    {
        const TValue v = Evaluate(*e.args[0]);
        if (e.name == QLatin1String("not")) {
            if (v.kind == TValue::Bool) return TValue::Boolean(!v.b);
            // Flips all the bits of an integer: not 0 is -1 and not 5 is -6.
            if (v.kind == TValue::Int) return TValue::Integer(~v.i);
        } else if (e.name == QLatin1String("-")) {
            if (v.kind == TValue::Int) {
                // The lowest 64-bit integer has no positive counterpart, and negating it would be
                // undefined in C++.
                if (v.i == std::numeric_limits<qint64>::min()) Fail(QStringLiteral("dépassement de capacité"), e);
                return TValue::Integer(-v.i);
            }
            if (v.kind == TValue::Float) return TValue::Real(-v.f);
        } else if (IsNumber(v)) {
            // Only a unary "+" gets this far, and it leaves the number as it is.
            return v;
        }
        Fail(QStringLiteral("opérateur « %1 » impossible sur %2").arg(e.name, v.Describe()), e);
    }

    // The result is negative, zero or positive. Values that cannot be compared give 0 as well, so
    // a caller has to read comparable before it takes 0 for equality.
    static int Compare(const TValue& a, const TValue& b, bool& comparable)
    {
        comparable = true;
        if (IsNumber(a) && IsNumber(b)) {
            // Two integers are compared as they are, because as doubles 9007199254740993 and
            // 9007199254740992 would be equal.
            if (a.kind == TValue::Int && b.kind == TValue::Int) return a.i < b.i ? -1 : a.i > b.i;
            const double x = AsDouble(a), y = AsDouble(b);
            return x < y ? -1 : x > y;
        }
        // Texts are ordered by character code, not by the rules of a language, so 'Z' comes before
        // 'a'.
        if (a.kind == TValue::Str && b.kind == TValue::Str) return a.s < b.s ? -1 : a.s > b.s;
        if (a.kind == TValue::Bool && b.kind == TValue::Bool) return int(a.b) - int(b.b);
        comparable = false;
        return 0;
    }

    TValue BinaryValue(const TScriptExpr& e)
    {
        const QString& op = e.name;
        const TValue a = Evaluate(*e.args[0]);
        // "and" and "or" of Booleans stop at the first operand that decides.
        if (a.kind == TValue::Bool && (op == QLatin1String("and") || op == QLatin1String("or"))) {
            // The second operand is not evaluated here, so with i = 4, "(i <= 3) and (a[i] = 0)"
            // does not read a[4].
            if (op == QLatin1String("and") && !a.b) return TValue::Boolean(false);
            if (op == QLatin1String("or") && a.b) return TValue::Boolean(true);
            // The first operand did not decide, so the result is simply the second, which must be
            // a Boolean as well.
            const TValue b = Evaluate(*e.args[1]);
            if (b.kind != TValue::Bool)
                Fail(QStringLiteral("opérateur « %1 » impossible entre %2 et %3").arg(op, a.Describe(), b.Describe()),
                     e);
            return b;
        }
        const TValue b = Evaluate(*e.args[1]);
        // It never returns; the declared result only lets it stand in a return statement.
        auto impossible = [&]() -> TValue {
            Fail(QStringLiteral("opérateur « %1 » impossible entre %2 et %3").arg(op, a.Describe(), b.Describe()), e);
        };
        if (op == QLatin1String("in")) {
            if (b.kind != TValue::List) return impossible();
            for (const TValue& item : b.items) {
                bool comparable = false;
                // The flag is tested together with the 0, which Compare also gives for values of
                // different kinds. An item of another kind is thus passed over without a fault:
                // 'a' in [1, 2] is false.
                if (Compare(a, item, comparable) == 0 && comparable) return TValue::Boolean(true);
            }
            return TValue::Boolean(false);
        }
        // The order must match that of results below: "<=" stands at position 4, and results[4] is
        // c <= 0.
        static const QStringList relations = {"=", "<>", "<", ">", "<=", ">="};
        if (const int r = int(relations.indexOf(op)); r >= 0) {
            bool comparable = false;
            const int c = Compare(a, b, comparable);
            if (!comparable) return impossible();
            const bool results[] = {c == 0, c != 0, c<0, c> 0, c <= 0, c >= 0};
            return TValue::Boolean(results[r]);
        }
        if (op == QLatin1String("+") && a.kind == TValue::Str && b.kind == TValue::Str) {
            // Measured before joining, so an oversized text is not built. A script that doubles a
            // text in a loop ends here instead of using up the memory.
            if (a.s.size() + b.s.size() > kMaxScriptText)
                Fail(QStringLiteral("texte trop long : plus de %1 caractères").arg(kMaxScriptText), e);
            return TValue::Text(a.s + b.s);
        }
        if (a.kind == TValue::Bool && b.kind == TValue::Bool && op == QLatin1String("xor"))
            return TValue::Boolean(a.b != b.b);
        if (!IsNumber(a) || !IsNumber(b)) return impossible();
        if (op == QLatin1String("/")) {
            // This division gives a real even for two integers, so 7 / 2 is 3.5. The test covers
            // integer and real zeros alike.
            if (AsDouble(b) == 0) Fail(QStringLiteral("division par zéro"), e);
            return TValue::Real(AsDouble(a) / AsDouble(b));
        }
        if (a.kind == TValue::Int && b.kind == TValue::Int) {
            // Between integers, "and", "or" and "xor" work on the bits. Shift counts are taken
            // modulo 64, because C++ leaves larger ones undefined: 1 shl 65 is 2. "shr" fills with
            // zeros whatever the sign, so -1 shr 63 is 1.
            qint64 out = 0;
            bool overflow = false;
            if (op == QLatin1String("+"))
                overflow = __builtin_add_overflow(a.i, b.i, &out);
            else if (op == QLatin1String("-"))
                overflow = __builtin_sub_overflow(a.i, b.i, &out);
            else if (op == QLatin1String("*"))
                overflow = __builtin_mul_overflow(a.i, b.i, &out);
            else if (op == QLatin1String("div") || op == QLatin1String("mod")) {
                if (b.i == 0) Fail(QStringLiteral("division par zéro"), e);
                // The quotient would be 2^63, one more than the largest 64-bit integer, and C++
                // leaves both the division and the remainder undefined for this pair.
                if (a.i == std::numeric_limits<qint64>::min() && b.i == -1)
                    Fail(QStringLiteral("dépassement de capacité"), e);
                // Rounds toward zero, and the remainder takes the sign of the dividend: -7 div 2
                // is -3 and -7 mod 2 is -1.
                out = op == QLatin1String("div") ? a.i / b.i : a.i % b.i;
            } else if (op == QLatin1String("and"))
                out = a.i & b.i;
            else if (op == QLatin1String("or"))
                out = a.i | b.i;
            else if (op == QLatin1String("xor"))
                out = a.i ^ b.i;
            else if (op == QLatin1String("shl"))
                out = qint64(quint64(a.i) << (b.i & 63));
            else if (op == QLatin1String("shr"))
                out = qint64(quint64(a.i) >> (b.i & 63));
            else
                return impossible();
            if (overflow) Fail(QStringLiteral("dépassement de capacité"), e);
            return TValue::Integer(out);
        }
        // At least one operand is a real from here on, so 1 + 0.5 gives 1.5. "div", "mod", the
        // shifts and the bitwise operators are refused on reals by the last line.
        const double x = AsDouble(a), y = AsDouble(b);
        if (op == QLatin1String("+")) return TValue::Real(x + y);
        if (op == QLatin1String("-")) return TValue::Real(x - y);
        if (op == QLatin1String("*")) return TValue::Real(x * y);
        return impossible();
    }

    // ---- indexes, fields, references -----------------------------------------------------

    static size_t FieldIndex(const TValue& record, const TScriptExpr& e)
    {
        if (record.kind != TValue::List || !record.type || record.type->kind != TScriptType::Record)
            Fail(QStringLiteral("« .%1 » sur une valeur qui n'est pas un enregistrement").arg(e.name), e);
        // The items of a record stand in the order of its fields, so a position found here also
        // serves for the items.
        const auto& fields = record.type->fields;
        for (size_t k = 0; k < fields.size(); ++k)
            if (fields[k].first.compare(e.name, Qt::CaseInsensitive) == 0) return k;
        Fail(QStringLiteral("champ inconnu : %1").arg(e.name), e);
    }

    // Position of `index` in the list, checked against its bounds.
    static size_t Slot(const TValue& list, qint64 index, const TScriptExpr& e)
    {
        // Only a fixed array has a low bound of its own; open arrays, sets and untyped lists start
        // at 0. In array[5..7], index 6 gives slot 1, while index 8 gives 3 and is refused because
        // the count is 3.
        const qint64 low = list.type && list.type->kind == TScriptType::Array ? list.type->low : 0;
        // The distance from the low bound taken unsigned: bounds may be any 64-bit numbers.
        const quint64 count = list.items.size();
        if (index < low || quint64(index) - quint64(low) >= count)
            Fail(QStringLiteral("indice hors limites : %1 (%2..%3)")
                     .arg(index)
                     .arg(low)
                     .arg(qint64(quint64(low) + count - 1)),
                 e);
        return size_t(quint64(index) - quint64(low));
    }

    TValue IndexValue(const TScriptExpr& e)
    {
        TValue v = Evaluate(*e.args[0]);
        // In a[i, j] each turn replaces v by the element chosen, so the next index applies to that
        // element. If the element is a text, the next index picks one of its characters.
        for (size_t k = 1; k < e.args.size(); ++k) {
            const TValue index = Evaluate(*e.args[k]);
            if (index.kind != TValue::Int) Fail(QStringLiteral("indice entier attendu"), *e.args[k]);
            if (v.kind == TValue::Str) {
                // Characters count from 1 in scripts and from 0 in QString, hence the - 1 below.
                if (index.i < 1 || index.i > v.s.size())
                    Fail(QStringLiteral("indice hors limites : %1 (1..%2)").arg(index.i).arg(v.s.size()), e);
                v = TValue::Text(QString(v.s[index.i - 1]));
            } else if (v.kind == TValue::List && !(v.type && v.type->kind == TScriptType::Record)) {
                // Taken into a variable of its own first, because the element lives inside v,
                // which is about to be overwritten.
                TValue item = v.items[Slot(v, index.i, e)];
                v = std::move(item);
            } else {
                Fail(QStringLiteral("%1 ne s'indexe pas").arg(v.Describe()), e);
            }
        }
        return v;
    }

    // Where an assignment stores, and the type it stores.
    std::pair<TValue*, TScriptTypePtr> Reference(const TScriptExpr& e)
    {
        // The pointer leads into vars, or into a list inside one of its values, and is good until
        // that list is replaced, so callers use it at once. Calls, literals and other results are
        // not stored in a variable and fault in the default case.
        switch (e.kind) {
        case TScriptExpr::Name: {
            const QString key = e.name.toLower();
            if (auto it = vars.find(key); it != vars.end()) return {&it->value, it->type};
            if (consts.contains(key)) Fail(QStringLiteral("on ne peut pas affecter la constante %1").arg(e.name), e);
            Fail(QStringLiteral("variable inconnue : %1").arg(e.name), e);
        }
        case TScriptExpr::Index: {
            auto [ref, type] = Reference(*e.args[0]);
            for (size_t k = 1; k < e.args.size(); ++k) {
                // Only fixed arrays can be changed element by element. A character of a text is
                // refused here too, since it is no value of its own; Assign deals with it.
                if (ref->kind != TValue::List || !type || type->kind != TScriptType::Array)
                    Fail(QStringLiteral("%1 ne s'indexe pas ici").arg(ref->Describe()), e);
                const TValue index = Evaluate(*e.args[k]);
                if (index.kind != TValue::Int) Fail(QStringLiteral("indice entier attendu"), *e.args[k]);
                // The pointer and the type move down together, so that the caller converts to the
                // type of the element and not to that of the whole array.
                ref = &ref->items[Slot(*ref, index.i, e)];
                type = type->element;
            }
            return {ref, type};
        }
        case TScriptExpr::Field: {
            auto [ref, type] = Reference(*e.args[0]);
            const size_t k = FieldIndex(*ref, e);
            return {&ref->items[k], ref->type->fields[k].second};
        }
        default: Fail(QStringLiteral("on ne peut pas affecter cette expression"), e);
        }
    }

    void Assign(const TScriptExpr& target, const TValue& value)
    {
        // A character of a text variable: s[i] := 'x'.
        if (target.kind == TScriptExpr::Index && target.args.size() == 2) {
            // The container is located first, since only its kind tells a character from an array
            // element. For an array, the general path below takes over.
            auto [ref, type] = Reference(*target.args[0]);
            if (ref->kind == TValue::Str) {
                const TValue index = Evaluate(*target.args[1]);
                if (index.kind != TValue::Int) Fail(QStringLiteral("indice entier attendu"), *target.args[1]);
                if (index.i < 1 || index.i > ref->s.size())
                    Fail(QStringLiteral("indice hors limites : %1 (1..%2)").arg(index.i).arg(ref->s.size()), target);
                // Exactly one character is required, so that an assignment to s[i] cannot change
                // the length of the text.
                if (value.kind != TValue::Str || value.s.size() != 1) Fail(QStringLiteral("caractère attendu"), target);
                ref->s[index.i - 1] = value.s[0];
                return;
            }
        }
        // The conversion is finished before the store, so a value of the wrong type leaves the
        // variable as it was.
        auto [ref, type] = Reference(target);
        *ref = Convert(value, type, target);
    }

    // ---- statements ----------------------------------------------------------------------

    bool Condition(const TScriptExpr& e)
    {
        const TValue v = Evaluate(e);
        // Numbers do not stand for true or false: "if 1 then" is a fault.
        if (v.kind != TValue::Bool) Fail(QStringLiteral("condition booléenne attendue, %1 donné").arg(v.Describe()), e);
        return v.b;
    }

    TFlow Exec(const TScriptStmt& s)
    {
        switch (s.kind) {
        case TScriptStmt::Empty: return TFlow::Normal;
        // The first child that does not end normally stops the block, and its outcome goes to the
        // caller.
        case TScriptStmt::Compound:
            for (const auto& child : s.body)
                if (const TFlow f = Exec(*child); f != TFlow::Normal) return f;
            return TFlow::Normal;
        // The right side is evaluated before the indexes of the target.
        case TScriptStmt::Assign: Assign(*s.target, Evaluate(*s.value)); return TFlow::Normal;
        // A function may be called as a statement too; its result is dropped.
        case TScriptStmt::Call: CallRoutine(*s.value, false); return TFlow::Normal;
        case TScriptStmt::If:
            if (Condition(*s.cond)) return Exec(*s.then);
            return s.other ? Exec(*s.other) : TFlow::Normal;
        case TScriptStmt::While:
            while (true) {
                CheckStop(s.line, s.column);
                if (!Condition(*s.cond)) break;
                // Continue needs no test of its own: like a normal end, it leads to the next turn.
                // Break is used up here, so the loop itself ends normally.
                const TFlow f = Exec(*s.then);
                if (f == TFlow::Break) break;
                if (f == TFlow::Exit) return f;
            }
            return TFlow::Normal;
        case TScriptStmt::Repeat:
            while (true) {
                CheckStop(s.line, s.column);
                TFlow f = TFlow::Normal;
                for (const auto& child : s.body)
                    if ((f = Exec(*child)) != TFlow::Normal) break;
                if (f == TFlow::Break) break;
                if (f == TFlow::Exit) return f;
                // Also tested after Continue, which only skips the rest of the body. The loop ends
                // when the condition is true, the reverse of "while", and the body has run at
                // least once by then.
                if (Condition(*s.cond)) break;
            }
            return TFlow::Normal;
        case TScriptStmt::For: return ExecFor(s);
        case TScriptStmt::Exit: return TFlow::Exit;
        case TScriptStmt::Break: return TFlow::Break;
        case TScriptStmt::Continue: return TFlow::Continue;
        }
        return TFlow::Normal;
    }

    TFlow ExecFor(const TScriptStmt& s)
    {
        auto [ref, type] = Reference(*s.target);
        // A Boolean is ordinal but is refused, since the counter is written to the integer part of
        // the value and not to its Boolean part.
        if (!type->Ordinal() || type->kind == TScriptType::Boolean)
            Fail(QStringLiteral("la variable d'une boucle for doit être entière"), *s.target);
        // Both bounds are evaluated once, before the first turn, so changes that the body makes to
        // them have no effect.
        const TValue first = Convert(Evaluate(*s.value), type, *s.value);
        const TValue last = Convert(Evaluate(*s.cond), type, *s.cond);
        for (qint64 i = first.i;;) {
            // This decides the first turn only, since later ones stop at the last bound below.
            // "for i := 3 to 1" runs no turn and leaves i unchanged.
            if (s.down ? i < last.i : i > last.i) break;
            CheckStop(s.line, s.column);
            // The variable may have been moved by the body; it is set at every turn.
            auto [var, unused] = Reference(*s.target);
            (void)unused;
            // The count itself is kept in the local i, so a body that assigns to the variable does
            // not change the number of turns.
            var->i = i;
            const TFlow f = Exec(*s.then);
            if (f == TFlow::Break) break;
            if (f == TFlow::Exit) return f;
            // Tested before the step, so a loop up to the largest 64-bit integer ends instead of
            // overflowing. The variable is not moved past the bound: after 1 to 3 it holds 3,
            // unless the body changed it.
            if (i == last.i) break;
            i += s.down ? -1 : 1;
        }
        return TFlow::Normal;
    }

    void Run()
    {
        // Later entries replace earlier ones of the same name, so the script's own constants win
        // over its enumeration values, and those over the host's. The host's keys are taken as
        // they are and must already be in lower case.
        for (auto it = env.constants.begin(); it != env.constants.end(); ++it) consts.insert(it.key(), it.value());
        for (const auto& [name, value] : program.enumValues) consts.insert(name.toLower(), value);
        // Evaluated while vars is still empty, so a constant may use earlier constants and
        // functions but no variable.
        for (const auto& [name, expr] : program.consts) consts.insert(name.toLower(), Evaluate(*expr));
        for (const TScriptVarDecl& v : program.vars) {
            const QString key = v.name.toLower();
            // Names are compared in lower case, so Total and total clash. vars is not emptied
            // between calls, so a runner is meant for a single Run.
            if (vars.contains(key))
                Fail(QStringLiteral("variable déclarée deux fois : %1").arg(v.name), v.line, v.column);
            vars.insert(key, {v.name, v.type, TValue::Default(v.type)});
        }
        // The outcome is dropped: once Exit arrives here, there is nothing left to leave.
        Exec(*program.main);
    }
};

// The program and the environment are kept by reference, so both must live as long as the runner.
TScriptRunner::TScriptRunner(const TScriptProgram& program, const TScriptEnvironment& environment)
    : d(std::make_unique<TImpl>(program, environment))
{
}

// Defined here, where TImpl is complete, because unique_ptr needs the full type to delete it.
TScriptRunner::~TScriptRunner() = default;

void TScriptRunner::Run() { d->Run(); }

} // namespace kalvio
