#include "ui/actions/commandactions.h"

#include "commands/catalogue.h"
#include "commands/shellservices.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionregistry.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {

void Bind(TNopeAction& a, tCustomCmd* command, const TRunCommand& run)
{
    a.InternalApply = [run, command] { run(command, {}); };
}

void Bind(TDoubleAction& a, tCustomCmd* command, const TRunCommand& run, TDialogService& dialogs)
{
    a.InternalPrepare = [&dialogs, &a](double& value) {
        const std::optional<QString> text = dialogs.AskValue(a.Caption(), TActionValue::Float);
        return text && ParseDecimal(*text, value);
    };
    a.InternalApply = [run, command](const double& value) { run(command, {FloatParameter(value)}); };
}

void Bind(TIntegerAction& a, tCustomCmd* command, const TRunCommand& run, TDialogService& dialogs)
{
    a.InternalPrepare = [&dialogs, &a](int& value) {
        const std::optional<QString> text = dialogs.AskValue(a.Caption(), TActionValue::Integer);
        bool ok = false;
        if (text) value = text->trimmed().toInt(&ok);
        return ok;
    };
    a.InternalApply = [run, command](const int& value) { run(command, {QString::number(value)}); };
}

void Bind(TWidestringAction& a, tCustomCmd* command, const TRunCommand& run, TDialogService& dialogs)
{
    a.InternalPrepare = [&dialogs, &a](QString& value) {
        const std::optional<QString> text = dialogs.AskValue(a.Caption(), TActionValue::Text);
        if (text) value = *text;
        return text.has_value();
    };
    a.InternalApply = [run, command](const QString& value) { run(command, {value}); };
}

} // namespace

void BindCommandActions(const TActionRegistry& registry, TDialogService& dialogs, const TRunCommand& run)
{
    for (const TRegisteredAction& entry : registry.Entries()) {
        if (!entry.command || !entry.typed) continue;
        if (auto* a = dynamic_cast<TNopeAction*>(entry.action)) Bind(*a, entry.command, run);
        else if (auto* d = dynamic_cast<TDoubleAction*>(entry.action)) Bind(*d, entry.command, run, dialogs);
        else if (auto* i = dynamic_cast<TIntegerAction*>(entry.action)) Bind(*i, entry.command, run, dialogs);
        else if (auto* t = dynamic_cast<TWidestringAction*>(entry.action)) Bind(*t, entry.command, run, dialogs);
    }
}

} // namespace kalvio
