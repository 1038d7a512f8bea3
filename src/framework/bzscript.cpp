/*
 * Compiles script text against declarations made by the host and runs the result. Compile rebuilds
 * the types and the environment from nothing, accepts declarations for a limited time, then parses
 * Script into a program; Execute runs that program with the same environment. Syntax and run-time
 * errors arrive as exceptions and leave as lines in Messages with a false result.
 */
#include "framework/bzscript.h"

#include "commands/commandclasses.h"
#include "framework/abstractaction.h"
#include "framework/scriptlibrary.h"
#include "framework/scriptparser.h"
#include "framework/scriptrunner.h"

namespace kalvio {

// State shared by Compile, Execute and the declaration methods. The declaration methods store
// their keys in lower case, so names differing only in case are one name. A null program means
// that nothing is ready to run; compiling opens the declaration methods, and running bars a new
// Compile or Execute.
struct TScriptEngineState {
    TScriptTypes types;
    TScriptEnvironment env;
    std::unique_ptr<TScriptProgram> program;
    bool compiling = false;
    bool running = false;
};

QStringList NewScriptTemplate()
{
    return {QStringLiteral("//Ecrivez un script entre begin et end."),
            QStringLiteral("//N'oubliez pas de finir chaque commande par ;"), QStringLiteral("begin"), QString(),
            QStringLiteral("end.")};
}

TBzScript::TBzScript(QObject* parent) : QObject(parent), d(std::make_unique<TScriptEngineState>())
{
    SetMacroBusy(false);
}

// Defined here because the unique_ptr needs the complete TScriptEngineState to delete it.
TBzScript::~TBzScript() = default;

bool TBzScript::Compiled() const { return d->program != nullptr; }
bool TBzScript::Running() const { return d->running; }

bool TBzScript::Compile()
{
    Messages.clear();
    // A running script, through a host routine, may ask for a compilation; the lines below would
    // discard the program and environment the runner is working on.
    if (d->running) {
        Messages << QStringLiteral("### Compilation impossible pendant l'exécution");
        return false;
    }
    // Dropped before parsing, so that after a failure Compiled() is false and no older program can
    // run against the new environment.
    d->program.reset();
    d->types = BaseScriptTypes();
    d->env = TScriptEnvironment{};
    d->compiling = true;
    // The library registers first, so a routine name it has taken is refused to OnCompile.
    RegisterScriptLibrary(*this);
    if (OnCompile) OnCompile(*this);
    d->compiling = false;
    try {
        // The parser receives only the types; the routines and constants in env are handed to the
        // runner at Execute.
        d->program = std::make_unique<TScriptProgram>(ParseScript(Script.join(QLatin1Char('\n')), d->types));
    } catch (const EScriptSyntax& e) {
        Messages << QStringLiteral("[Erreur] (%1:%2): %3").arg(e.line).arg(e.column).arg(e.message);
    }
    Messages << (d->program ? QStringLiteral("*** Compilation succeeded ***")
                            : QStringLiteral("### Compilation Failed"));
    return d->program != nullptr;
}

bool TBzScript::Execute()
{
    Messages.clear();
    if (!d->program) {
        Messages << QStringLiteral("### Compilation non prête");
        return false;
    }
    if (d->running) {
        Messages << QStringLiteral("### Erreur pendant l'exécution: le script est déjà en cours");
        return false;
    }
    d->running = true;
    // Assigned at each start, so a callback set after Compile still counts.
    d->env.stopRequested = StopRequested;
    QString error;
    try {
        TScriptRunner(*d->program, d->env).Run();
    } catch (const EScriptRuntime& e) {
        error = QStringLiteral("%1 (ligne %2, colonne %3)").arg(e.message).arg(e.line).arg(e.column);
    } catch (...) {
        // A host procedure's failure: what it says ("erreur inconnue" for a foreign exception).
        error = CurrentFailureCause();
    }
    // Reached after a failure as well, since both handlers above fall through to here; otherwise
    // one failed script would block every later run.
    d->running = false;
    // The next script must not continue a file search this one left open.
    searchNames.clear();
    if (error.isEmpty())
        Messages << QStringLiteral("*** Exécution réussie ***");
    else
        Messages << QStringLiteral("### Erreur pendant l'exécution: ") + error;
    return error.isEmpty();
}

bool TBzScript::Add(const QString& declaration, bool function, std::function<QVariant(const QVariantList&)> call)
{
    if (!d->compiling) return false;
    try {
        TScriptSignature sig = ParseScriptDeclaration(declaration, d->types);
        // A declaration of the wrong kind, such as a function passed to AddProcedure, is refused
        // without a message; only a syntax error leaves a warning.
        if (sig.isFunction != function) return false;
        const QString key = sig.name.toLower();
        // The first declaration wins: after "Foo", a routine "FOO" has the same key and is
        // refused.
        if (d->env.routines.contains(key)) return false;
        d->env.routines.insert(key, {std::move(sig), std::move(call)});
        return true;
    } catch (const EScriptSyntax& e) {
        Messages << QStringLiteral("[Avertissement] déclaration refusée « %1 » : %2").arg(declaration, e.message);
        return false;
    }
}

bool TBzScript::AddProcedure(const QString& declaration, TCall call)
{
    // The wrapper returns an empty QVariant so that procedures and functions are stored as one
    // callable type.
    return Add(declaration, false, [call = std::move(call)](const QVariantList& args) {
        call(args);
        return QVariant();
    });
}

bool TBzScript::AddFunction(const QString& declaration, std::function<QVariant(const QVariantList&)> call)
{
    return Add(declaration, true, std::move(call));
}

bool TBzScript::AddType(const QString& name, const QString& definition)
{
    if (!d->compiling) return false;
    try {
        std::vector<std::pair<QString, TScriptValue>> names;
        // Parsed into a copy, since the name has to be set before the type is shared as const. The
        // names of an enumeration are collected on the way.
        TScriptType type = *ParseScriptType(definition, d->types, &names);
        type.name = name;
        auto shared = std::make_shared<const TScriptType>(std::move(type));
        d->types.insert(name.toLower(), shared);
        for (auto& [enumName, value] : names) {
            // Each enumeration value is moved to the named type. An enumeration of Red and Green
            // thus gives the constants "red" and "green", both pointing to the same shared type as
            // the entry in types.
            value.type = shared;
            d->env.constants.insert(enumName.toLower(), value);
        }
        return true;
    } catch (const EScriptSyntax& e) {
        Messages << QStringLiteral("[Avertissement] type refusé « %1 » : %2").arg(name, e.message);
        return false;
    }
}

bool TBzScript::AddConstant(const QString& name, const QString& typeName, const QVariant& value)
{
    if (!d->compiling) return false;
    const auto it = d->types.find(typeName.toLower());
    if (it == d->types.end()) return false;
    TScriptValue v;
    // The declared type decides the conversion, not the variant's own: the text "12" under an
    // integer type is stored as the number 12. Types of other kinds are refused and nothing is
    // inserted.
    switch ((*it)->kind) {
    case TScriptType::Integer: v = TScriptValue::Integer(value.toLongLong()); break;
    case TScriptType::Float: v = TScriptValue::Real(value.toDouble()); break;
    case TScriptType::Boolean: v = TScriptValue::Boolean(value.toBool()); break;
    case TScriptType::String: v = TScriptValue::Text(value.toString()); break;
    default: return false;
    }
    d->env.constants.insert(name.toLower(), v);
    return true;
}

} // namespace kalvio
