// The catalogue's AVI structure report command.
#include <exception>

#include "avi/riffreport.h"
#include "commands/catalogue.h"

namespace kalvio {

// Builds the AVI structure report of a single file and passes its markup to the display callback.
// A failed report is closed without being shown, and a cancelled one is shown with what it holds
// and then closed.
void TdmAction::SetUpReport()
{
    RiffHeader.Nombre = fnSingle;
    RiffHeader.UpdateDisplay = udNone;
    RiffHeader.OnExecution = [this](TEntry* entry, const QStringList&, TCommandEngine&, int) {
        if (!entry) return;
        const QString path = entry->FullPath();
        TRiffReportOptions options;
        options.homePage = HomePageUrl;
        options.cancelled = RiffReportCancelled;
        TRiffReport report;
        try {
            report = BuildRiffReport(path, options);
        } catch (const std::exception&) {
            // An exception becomes the same flag as a failure the builder reports itself, so both
            // leave by one path.
            report.failed = true;
        }
        if (report.failed) {
            if (CloseRiffReport) CloseRiffReport();
            return;
        }
        if (ShowRiffReport) ShowRiffReport(path, report.Markup());
        if (report.cancelled && CloseRiffReport) CloseRiffReport();
    };
    Register(RiffHeader, QStringLiteral("RiffHeader"), QStringLiteral("RiffHeader"), QString());
}

} // namespace kalvio
