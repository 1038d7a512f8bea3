/*
 * Carries what the persistent actions share: registration in a list, shortcuts, image index and
 * macro recording. A triggered action reaches the derived class through ExecuteAction. Recording
 * depends on two process-wide variables, the target macro and the busy flag, which Record tests
 * and then sets.
 */
#include "framework/abstractaction.h"

#include "commands/commandclasses.h"
#include "framework/actionlist.h"

namespace kalvio {

namespace {
QStringList* gMacroTarget = nullptr;
bool gMacroBusy = false;
} // namespace

QStringList* MacroTarget() { return gMacroTarget; }
void SetMacroTarget(QStringList* target) { gMacroTarget = target; }
bool MacroBusy() { return gMacroBusy; }
void SetMacroBusy(bool busy) { gMacroBusy = busy; }

bool PrefsFailure(const TCustomAbstractAction& action, const char* step)
{
    qWarning("kalvio: %s de l'action %s impossible : %s", step, qUtf8Printable(action.ScriptName()),
             qUtf8Printable(CurrentFailureCause()));
    return false;
}

QString ScriptQuoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

TCustomAbstractAction::TCustomAbstractAction(QObject* owner) : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { ExecuteAction(); });
}

TCustomAbstractAction::TCustomAbstractAction(const QString& internalId, TCustomBzActionList* list)
    : TCustomAbstractAction(list)
{
    internalId_ = internalId;
    category_ = QStringLiteral("internal");
    if (list) list->AddAction(this);
}

TCustomAbstractAction::~TCustomAbstractAction()
{
    // The object is still a TCustomAbstractAction here, so RemoveAction's dynamic_cast succeeds;
    // in a base destructor it would not. A list destroyed first has already set list_ to null.
    if (list_) list_->RemoveAction(this);
}

void TCustomAbstractAction::ResetAction()
{
    category_.clear();
    scriptName_.clear();
    setShortcuts({});
}

void TCustomAbstractAction::SetHint(const QString& hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

void TCustomAbstractAction::SetShortCut(const QKeySequence& key)
{
    QList<QKeySequence> keys = shortcuts();
    if (keys.isEmpty())
        keys << key;
    else
        keys[0] = key;
    setShortcuts(keys);
}

void TCustomAbstractAction::SetSecondaryShortcuts(const QList<QKeySequence>& keys)
{
    QList<QKeySequence> all;
    // setShortcuts replaces the whole list, so the primary is put back in front.
    all << shortcut() << keys;
    setShortcuts(all);
}

QList<QKeySequence> TCustomAbstractAction::SecondaryShortcuts() const
{
    QList<QKeySequence> keys = shortcuts();
    if (!keys.isEmpty()) keys.removeFirst();
    return keys;
}

void TCustomAbstractAction::SetImageIndex(int index)
{
    if (index == imageIndex_) return;
    imageIndex_ = index;
    if (list_ && OnImageChanged) OnImageChanged(list_, index);
}

bool TCustomAbstractAction::Record(const QString& line)
{
    // While one action applies, a nested action gets false here, so its TMacroScope leaves the
    // flag set for the outer one.
    if (!gMacroTarget || gMacroBusy || scriptName_.isEmpty()) return false;
    gMacroTarget->append(QStringLiteral("    ") + line);
    gMacroBusy = true;
    return true;
}

const QString& TCustomAbstractAction::VariablesOr(const QString& defaultNames)
{
    // The default is stored, not just returned: later calls ignore a different default until the
    // names are emptied.
    if (variables_.isEmpty()) variables_ = defaultNames;
    return variables_;
}

} // namespace kalvio
