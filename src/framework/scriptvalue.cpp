/*
 * Gives script types and values their French names for messages, their starting values and their
 * form for host code. Default builds a value by recursing through a type's elements and fields,
 * and ToVariant walks such a value the same way. Enumerations, sets, arrays and records keep their
 * type pointer, which lets a value's Describe answer with the declared name.
 */
#include "framework/scriptvalue.h"

namespace kalvio {

QString TScriptType::Describe() const
{
    switch (kind) {
    case Integer: return QStringLiteral("entier");
    case Float: return QStringLiteral("réel");
    case Boolean: return QStringLiteral("booléen");
    case String: return QStringLiteral("chaîne");
    case Enum: return name.isEmpty() ? QStringLiteral("énumération") : name;
    case Set: return name.isEmpty() ? QStringLiteral("ensemble") : name;
    case Record: return name.isEmpty() ? QStringLiteral("enregistrement") : name;
    case Array: return name.isEmpty() ? QStringLiteral("tableau") : name;
    case OpenArray: return QStringLiteral("tableau ouvert de %1").arg(element ? element->Describe() : QString());
    }
    return {};
}

TScriptValue TScriptValue::Default(const TScriptTypePtr& type)
{
    TScriptValue v;
    // Without a type the result stays None, which ToVariant turns into an invalid QVariant.
    if (!type) return v;
    switch (type->kind) {
    case TScriptType::Integer: return Integer(0);
    case TScriptType::Float: return Real(0);
    case TScriptType::Boolean: return Boolean(false);
    case TScriptType::String: return Text(QString());
    case TScriptType::Enum:
        v = Integer(0);
        // Integer() leaves the type null; without this line Describe would call the value
        // "entier".
        v.type = type;
        return v;
    case TScriptType::Set:
    case TScriptType::OpenArray:
        v.kind = List;
        v.type = type;
        return v;
    // Both bounds count: 1..3 gives 3 - 1 + 1 = 3 items, -2..2 gives 5, and the initial 0..-1
    // gives none.
    case TScriptType::Array:
        v.kind = List;
        v.type = type;
        // Counted from 0: a bound may be the largest 64-bit number.
        for (quint64 k = 0, n = type->high < type->low ? 0 : quint64(type->high) - quint64(type->low) + 1; k < n; ++k)
            v.items.push_back(Default(type->element));
        return v;
    case TScriptType::Record:
        v.kind = List;
        v.type = type;
        // A field is found by position only, as its name stays in the type.
        for (const auto& field : type->fields) v.items.push_back(Default(field.second));
        return v;
    }
    return v;
}

QString TScriptValue::Describe() const
{
    switch (kind) {
    case None: return QStringLiteral("rien");
    case Int: return type ? type->Describe() : QStringLiteral("entier");
    case Float: return QStringLiteral("réel");
    case Bool: return QStringLiteral("booléen");
    case Str: return QStringLiteral("chaîne");
    case List: return type ? type->Describe() : QStringLiteral("tableau");
    }
    return {};
}

QVariant TScriptValue::ToVariant() const
{
    switch (kind) {
    case None: return {};
    // 2147483647 goes out as an int, 2147483648 as a 64-bit number.
    case Int: return i >= INT_MIN && i <= INT_MAX ? QVariant(int(i)) : QVariant(i);
    case Float: return f;
    case Bool: return b;
    case Str: return s;
    case List: {
        // An empty list of whatever type stays true here and becomes an empty QStringList; a
        // single item that is not text makes the whole list a QVariantList.
        bool texts = true;
        for (const TScriptValue& item : items) texts = texts && item.kind == Str;
        if (texts) {
            QStringList list;
            for (const TScriptValue& item : items) list << item.s;
            return list;
        }
        QVariantList list;
        for (const TScriptValue& item : items) list << item.ToVariant();
        return list;
    }
    }
    return {};
}

} // namespace kalvio
