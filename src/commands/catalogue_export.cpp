// The catalogue's office exports of scene lists: Excel, Word, Calc and Writer documents, each
// run like the scene text export (scenes of the editor or of the ".scn", progress, cancel,
// preparation, default titles).
#include <memory>

#include "commands/commandengine.h"
#include "commands/nametemplates.h"
#include "commands/catalogue.h"
#include "files/fileentry.h"
#include "scenes/officeexport.h"
#include "scenes/scntext.h"

namespace kalvio {

namespace {

// Builds four scene export commands from one table, whose rows differ in texts, suffix and the
// writer they make. When a command runs, the entry becomes a TSceneVideo, a new writer gives a
// sink for the destination, and RunSceneExport feeds that sink. Progress and cancel go through
// hooks to the engine. The writer's error text then decides between an exception, a reported error
// and a plain success.
const QString kScenes = QStringLiteral("Scenes");

} // namespace

void TdmAction::SetUpExports()
{
    struct Export {
        // A reference, so that the loop below sets up the command itself and not a copy.
        Tcmd& command;
        const char* name;
        QString caption, scriptName, switchName, suffix, start, error;
        // A factory and not a writer: each run gets a new object, so no error text is carried over
        // from the run before.
        std::function<std::unique_ptr<TOfficeExport>()> make;
    };
    // The values follow the field order of Export. Six fields in a row are QString, so two swapped
    // texts would still compile.
    const Export exports[] = {
        {ExporterScenesExcel, "ExporterScenesExcel", QStringLiteral("Exporter les scènes vers Excel"),
         QStringLiteral("exportexcel"), QStringLiteral("xe"), QStringLiteral(".xls"),
         QStringLiteral("En train d'exporter les scènes de %s vers Excel"),
         QStringLiteral("Erreur pendant l'exportation des scènes de %s vers Excel"),
         [] { return std::make_unique<TWriteExcel>(); }},
        {ExporterScenesWord, "ExporterScenesWord", QStringLiteral("Exporter les scènes vers Word"),
         QStringLiteral("exportword"), QStringLiteral("xw"), QStringLiteral(".doc"),
         QStringLiteral("En train d'exporter les scènes de %s vers Word"),
         QStringLiteral("Erreur pendant l'exportation des scènes de %s vers Word"),
         [] { return std::make_unique<TWriteWord>(); }},
        {ExporterScenesCalc, "ExporterScenesCalc", QStringLiteral("Exporter les scènes vers OOo.Calc"),
         QStringLiteral("exportooocalc"), QStringLiteral("ec"), QStringLiteral(".ods"),
         QStringLiteral("En train d'exporter les scènes de %s vers OOo.Calc"),
         QStringLiteral("Erreur pendant l'exportation des scènes de %s vers OOo.Calc"),
         [] { return std::make_unique<TWriteOoCalc>(); }},
        {ExporterScenesWriter, "ExporterScenesWriter", QStringLiteral("Exporter les scènes vers OOo.Writer"),
         QStringLiteral("exportooowriter"), QStringLiteral("ew"), QStringLiteral(".odt"),
         QStringLiteral("En train d'exporter les scènes de %s vers Writer"),
         QStringLiteral("Erreur pendant l'exportation des scènes de %s vers Writer"),
         [] { return std::make_unique<TWriteOoWriter>(); }},
    };
    for (const Export& e : exports) {
        Tcmd& cmd = e.command;
        cmd.ShowProgress = true;
        cmd.Nombre = fnSelect;
        cmd.UpdateDisplay = udEach;
        cmd.UpdateFile = ufNone;
        Register(cmd, QLatin1String(e.name), e.caption, kScenes, e.scriptName, e.switchName);
        cmd.StartMessage = e.start;
        cmd.ErrorMessage = e.error;
        cmd.OnFileCondition = &TdmAction::hasScnFileCondition;
        // The suffix is copied into the handler, because the table is gone once this method
        // returns while the handler stays with the command.
        cmd.OnDestination = [suffix = e.suffix](TEntry* entry, const QStringList&, int) {
            return entry ? ConversionDestination(entry->FullPath(), suffix) : QString();
        };
        cmd.OnExecution = [this, make = e.make](TEntry* entry, const QString& destination, const QStringList&,
                                                TCommandEngine& engine, int) {
            // The cast gives null for a null entry as well as for one of another type, so both end
            // in the exception.
            const TaviFichier* avi = dynamic_cast<TaviFichier*>(entry);
            if (!avi) throw ECommandError(QStringLiteral("Aucun fichier vidéo"));
            const TSceneVideo video = TSceneVideo::FromEntry(*avi);
            if (ShowInPlayback) ShowInPlayback(entry); // preparing a scene reads the frames shown
            TSceneList* editor = SceneEditorList ? SceneEditorList(avi->FullPath()) : nullptr;
            std::unique_ptr<TOfficeExport> writer = make();
            writer->HomePage = HomePageUrl.isEmpty() ? kDefaultHomePage : HomePageUrl;
            writer->OfficeProgram = OfficeProgram;
            TExportHooks hooks;
            hooks.OnCount = [&engine](int count) { engine.StartProgress(count); };
            // Returning false tells the export to stop; this is how the user's cancel reaches it.
            hooks.OnProgress = [&engine](int index) {
                engine.SetProgress(index);
                return !engine.Aborted();
            };
            // The sink comes from the writer, so the writer has to live through the whole export;
            // its error text is also read afterwards.
            const bool done = RunSceneExport(video, editor, hooks, writer->Sink(video, destination));
            // Called before the result is tested, so that the progress is ended for a refused
            // export too.
            engine.EndProgress();
            // A failed export is one error, the command's, with the writer's reason as its cause.
            if (!done)
                throw ECommandError(writer->ErrorText().isEmpty() ? QStringLiteral("Exportation impossible")
                                                                  : writer->ErrorText());
            // Here the export succeeded, so an error text is only reported and the document is
            // still opened.
            if (!writer->ErrorText().isEmpty()) engine.ReportError(writer->ErrorText(), etError);
            if (OpenExportedDocument) OpenExportedDocument(destination);
        };
    }
}

} // namespace kalvio
