/*
 * Turns command-line parameters into calls on actions. ParseSwitch classifies each parameter,
 * finds its action through FindSwitch and queues the pair in occurrences_; RunSwitches then
 * applies the queue in order. Activate does this only once, whereas ProcessCommandLine may be
 * called again. FindSwitch also has a side effect: it notes a quit request, which RunSwitches acts
 * on as it ends.
 */
#include "framework/bzswitch.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "framework/abstractaction.h"
#include "framework/actionlist.h"
#include "framework/checkaction.h"

namespace kalvio {

TBzSwitch::TBzSwitch(QObject* parent) : QObject(parent) {}

void TBzSwitch::AddList(TCustomBzActionList* list)
{
    if (list && !lists_.contains(list)) lists_.append(list);
}

void TBzSwitch::RemoveList(TCustomBzActionList* list) { lists_.removeAll(list); }

QStringList TBzSwitch::CommandLineParameters() { return QCoreApplication::arguments().mid(1); }

void TBzSwitch::Activate(const QStringList& parameters)
{
    if (activated_) return;
    // Set before the callback, so an activation arriving during OnActivate does not process the
    // command line twice.
    activated_ = true;
    if (OnActivate) OnActivate();
    ProcessCommandLine(parameters);
}

void TBzSwitch::ProcessCommandLine(const QStringList& parameters)
{
    ParseSwitch(parameters);
    if (occurrences_.isEmpty()) {
        if (OnNoCommandLine) OnNoCommandLine();
        return;
    }
    RunSwitches();
}

void TBzSwitch::ParseSwitch(const QStringList& parameters)
{
    for (const QString& p : parameters) {
        TActionEx ex;
        const QChar first = p.isEmpty() ? QChar() : p[0];
        // An empty parameter has a null first character and so counts as plain.
        ex.kind = first == u'+'   ? TActionEx::Set
                  : first == u'-' ? TActionEx::Clear
                  : first == u'/' ? TActionEx::Apply
                                  : TActionEx::Plain;
        // "/" alone stays the empty switch (the default action with no value).
        if (ex.kind == TActionEx::Apply && p.size() > 1 && (p.indexOf(QLatin1Char('/'), 1) > 0 || QFileInfo::exists(p)))
            ex.kind = TActionEx::Plain;
        QString name;
        if (ex.kind == TActionEx::Plain) {
            ex.value = p;
        } else {
            // "/Zoom=150" has its sign at index 5, which gives the name "zoom" and the value
            // "150". "+Grid" has none and gives "grid" with an empty value. Only the first "="
            // splits, so a value may contain others.
            const int eq = int(p.indexOf(QLatin1Char('='), 1));
            name = (eq < 0 ? p.mid(1) : p.mid(1, eq - 1)).toLower();
            if (eq >= 0) ex.value = p.mid(eq + 1);
        }
        // A plain parameter still has an empty name here, which leads to the default action.
        ex.action = FindSwitch(name);
        if (ex.action) occurrences_.append(ex);
    }
}

TCustomAbstractAction* TBzSwitch::FindSwitch(const QString& name)
{
    TCustomAbstractAction* found = nullptr;
    bool any = false;
    for (const QPointer<TCustomBzActionList>& list : lists_) {
        // The pointer becomes null when a list is destroyed without being removed.
        if (!list) continue;
        for (QAction* a : list->Actions()) {
            auto* action = dynamic_cast<TCustomAbstractAction*>(a);
            if (!action || action->Switch().isEmpty()) continue;
            // Without a single action that has a switch text, nothing is answered, not even the
            // default action or "quit". Among equal switch texts the first found wins, in the
            // order the lists were added.
            any = true;
            if (!found && action->Switch().compare(name, Qt::CaseInsensitive) == 0) found = action;
        }
    }
    if (!any) return nullptr;
    if (name.isEmpty()) return DefaultAction;
    // Tested before the match is returned, so an action whose own switch text is "quit" is not
    // reached by it.
    if (name == QLatin1String("quit")) {
        quit_ = true;
        return nullptr;
    }
    return found ? found : DefaultAction;
}

void TBzSwitch::RunSwitches()
{
    if (occurrences_.isEmpty()) return;
    executing_ = true;
    // The loop works on a copy and the queue is emptied first, because actions and processEvents
    // may bring in new parameters while it runs.
    const QList<TActionEx> occurrences = occurrences_;
    occurrences_.clear();
    // A destructor does the closing work, so executing_ is cleared and a noted quit is carried out
    // even if an action throws.
    struct TDone {
        TBzSwitch& s;
        ~TDone()
        {
            s.executing_ = false;
            if (s.quit_ && s.OnQuit) s.OnQuit();
        }
    } done{*this};
    for (const TActionEx& ex : occurrences) {
        // Pending events are handled first, so that the enabled state tested next reflects what
        // the previous action caused.
        QCoreApplication::processEvents();
        if (!ex.action->isEnabled()) continue;
        if (auto* check = dynamic_cast<TCheckAction*>(ex.action)) {
            switch (ex.kind) {
            case TActionEx::Set: check->SetChecked(true); break;
            case TActionEx::Clear: check->SetChecked(false); break;
            case TActionEx::Apply: check->Toggle(); break;
            // A plain parameter leaves a check action as it is.
            default: break;
            }
        } else {
            ex.action->ApplyText(ex.value);
        }
        QCoreApplication::processEvents();
    }
}

} // namespace kalvio
