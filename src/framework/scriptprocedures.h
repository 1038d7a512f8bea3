// What an action needs of the script engine: a host procedure declared by its header text and
// the call that runs it. The arguments arrive in declaration order: integers as int, floats as
// double, Booleans as bool, texts as QString, an open array of texts as QStringList.
#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace kalvio {

class TScriptProcedures {
public:
    virtual ~TScriptProcedures() = default;
    using TCall = std::function<void(const QVariantList& arguments)>;
    // False when the declaration is refused (it does not compile, or the name is taken).
    virtual bool AddProcedure(const QString& declaration, TCall call) = 0;
};

} // namespace kalvio
