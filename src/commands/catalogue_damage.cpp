// The catalogue's damaged-frames report: every frame of a DV file read whole, its damage and the
// frames its capture dropped written as "NAME_dommages.txt".
#include <algorithm>

#include <QSaveFile>

#include "avi/dvhealthscan.h"
#include "commands/catalogue.h"
#include "commands/commandengine.h"
#include "commands/damagereport.h"
#include "files/fileentry.h"

namespace kalvio {

// Registers the damage report command and leaves its work to callbacks: one greys the command out
// for files that aren't DV, one gives the report's path, and the last scans the file and then
// writes the text. Scan and write errors leave as ECommandError, while a null entry or an
// interrupted scan ends quietly.
void TdmAction::SetUpDamageReport()
{
    RapportDommages.ShowProgress = true;
    RapportDommages.Nombre = fnSelect;
    RapportDommages.UpdateDisplay = udFinal; // the panel reads the new count
    RapportDommages.UpdateFile = ufNone;
    Register(RapportDommages, QStringLiteral("RapportDommages"), QStringLiteral("Rapport des images endommagées"),
             QStringLiteral("Conversion"), QStringLiteral("damagereport"));
    RapportDommages.StartMessage = QStringLiteral("En train de rechercher les images endommagées de %s");
    RapportDommages.ErrorMessage = QStringLiteral("Erreur pendant le rapport des images endommagées de %s");
    RapportDommages.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const auto* avi = dynamic_cast<const TaviFichier*>(entry);
        visible = true;
        enabled = avi && avi->IsDV();
    };
    RapportDommages.OnDestination = [](TEntry* entry, const QStringList&, int) {
        return entry ? DamageReportPath(entry->FullPath()) : QString();
    };
    RapportDommages.OnExecution = [](TEntry* entry, const QString& destination, const QStringList&,
                                     TCommandEngine& engine, int) {
        if (!entry) return;
        const QString path = entry->FullPath();
        bool started = false;
        TDVHealthScanOptions options;
        // Progress opens on the first call, because the total is known only then. Both numbers are
        // capped to fit an int, so 3,000,000,000 becomes 2,147,483,647. Returning false once the
        // engine is aborted asks the scan to stop.
        options.onProgress = [&](uint64_t done, uint64_t total) {
            if (!started) {
                engine.StartProgress(int(std::min<uint64_t>(total, 0x7FFFFFFF)));
                started = true;
            }
            engine.SetProgress(int(std::min<uint64_t>(done, 0x7FFFFFFF)));
            return !engine.Aborted();
        };
        const TDVHealthScan scan = ScanDVHealth(path, options);
        // A scan that ended before its first progress call never opened the progress, so there is
        // none to close.
        if (started) engine.EndProgress();
        if (!scan.ok) throw ECommandError(scan.error);
        // An interrupted reading writes no report: a partial count would pass for the file's.
        if (scan.stopped) return;
        QSaveFile out(destination);
        const QByteArray text = DamageReportText(path, scan.health).toUtf8();
        // QSaveFile writes to a temporary file and replaces the destination only at commit, so a
        // failed or short write leaves an earlier report as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            throw ECommandError(
                QStringLiteral("Impossible d'écrire le rapport %1 : %2").arg(destination, out.errorString()));
    };
}

} // namespace kalvio
