// Types and values of the script language.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kalvio {

struct TScriptType;
using TScriptTypePtr = std::shared_ptr<const TScriptType>;

// The most plain values the variables of one script hold together: as many as its longest
// array may have, so that a few lines of script cannot ask for gigabytes.
constexpr quint64 kMaxScriptValues = 1000001;

// The longest text a script may make (characters): enough for any path list or report, short
// of what a loop doubling a text would take from the machine.
constexpr qsizetype kMaxScriptText = 16 * 1024 * 1024;

struct TScriptType {
    enum Kind { Integer, Float, Boolean, String, Enum, Set, Record, Array, OpenArray };
    Kind kind = Integer;
    QString name;              // as declared ("Word", "TRect"); empty for an anonymous type
    QStringList enumNames;     // Enum
    TScriptTypePtr element;    // Set (its base), Array, OpenArray
    qint64 low = 0, high = -1; // Array bounds
    std::vector<std::pair<QString, TScriptTypePtr>> fields; // Record
    // The plain values a variable of this type holds (array elements and record fields counted
    // down to them), counted up to just past kMaxScriptValues; set by the parser.
    quint64 values = 1;

    bool Ordinal() const { return kind == Integer || kind == Enum || kind == Boolean; }
    // "entier", "réel", "booléen", "chaîne" … for messages.
    QString Describe() const;
};

struct TScriptValue {
    enum Kind { None, Int, Float, Bool, Str, List };
    Kind kind = None;
    qint64 i = 0;
    double f = 0;
    bool b = false;
    QString s;
    std::vector<TScriptValue> items; // array elements, record fields (in declaration order), set members
    TScriptTypePtr type;             // of arrays, records, sets and enumerations; null otherwise

    static TScriptValue Integer(qint64 v)
    {
        TScriptValue x;
        x.kind = Int;
        x.i = v;
        return x;
    }
    static TScriptValue Real(double v)
    {
        TScriptValue x;
        x.kind = Float;
        x.f = v;
        return x;
    }
    static TScriptValue Boolean(bool v)
    {
        TScriptValue x;
        x.kind = Bool;
        x.b = v;
        return x;
    }
    static TScriptValue Text(const QString& v)
    {
        TScriptValue x;
        x.kind = Str;
        x.s = v;
        return x;
    }
    // The value a variable of that type starts with (0, 0.0, False, '', the first enumeration
    // value, arrays and records of those).
    static TScriptValue Default(const TScriptTypePtr& type);

    QString Describe() const; // the kind of value, for messages
    // For host procedures: int, double, bool, QString, QStringList (a list of texts), else the
    // items as a QVariantList.
    QVariant ToVariant() const;
};

} // namespace kalvio
