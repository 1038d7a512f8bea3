/*
 * Records by pointing the shared macro target at the editor's lines: Start sets it and writes the
 * header, Stop writes the end and clears it, and Recording compares the target's address with its
 * own lines.
 */
#include "framework/macrorecorder.h"

#include "framework/abstractaction.h"
#include "framework/bzscript.h"
#include "text/dateformat.h"
#include "text/datetime.h"
#include "text/frenchlocale.h"

namespace kalvio {

TMacroRecorder::~TMacroRecorder()
{
    // The target must not stay set once the recorder is gone; no "end." is added here.
    if (Recording()) SetMacroTarget(nullptr);
}

void TMacroRecorder::Start(const QDateTime& now)
{
    SetMacroTarget(&lines_);
    SetMacroBusy(false);
    lines_.clear();
    TDateTime date = 0, time = 0;
    TryEncodeDate(now.date().year(), now.date().month(), now.date().day(), date);
    TryEncodeTime(now.time().hour(), now.time().minute(), now.time().second(), 0, time);
    lines_ << QStringLiteral("//Macro enregistrée le ") + FormatDateTimeOr(fr::LongDateFormat(), date, QString())
                  + QStringLiteral(" à ") + FormatDateTimeOr(fr::LongTimeFormat(), time, QString());
    lines_ << QString() << QStringLiteral("begin");
}

void TMacroRecorder::Stop()
{
    if (!Recording()) return;
    lines_ << QStringLiteral("end.");
    SetMacroTarget(nullptr);
}

bool TMacroRecorder::Recording() const { return MacroTarget() == &lines_; }

QStringList TMacroRecorder::Execute(TBzScript& engine) const
{
    QStringList pane;
    engine.Script = lines_;
    engine.Compile();
    // Copied before the run, so that the compiler's messages come first in the pane.
    pane << engine.Messages;
    engine.Execute();
    pane << engine.Messages;
    return pane;
}

} // namespace kalvio
