// The catalogue's scene commands: scene files by datecode and by interval, subtitles, and the
// scene text export.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <QFileInfo>

#include "commands/commandengine.h"
#include "commands/overlaysettings.h"
#include "commands/nametemplates.h"
#include "analysis/contentdetector.h"
#include "analysis/datecodescan.h"
#include "media/contentscan.h"
#include "media/dvcontentscan.h"
#include "analysis/mediastamper.h"
#include "media/pipeline.h"
#include "commands/catalogue.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "scenes/scenefile.h"
#include "scenes/scntext.h"
#include "scenes/writefile.h"

namespace kalvio {

namespace {

// Sets up the catalogue commands that cut a video into scenes, write its subtitles or export its
// scenes as text. The date and subtitle commands go through ScanDatecodes, which runs a shared
// detector whose callbacks drive a writer. The content command uses the shared ContentScan, either
// directly on the file or through a pipeline, and the interval command computes its scenes from
// the frame count and rate alone. Both detectors are created on first use and then reused, so each
// run has to install its own callbacks before its scan starts.
const QString kConversion = QStringLiteral("Conversion");
const QString kScenes = QStringLiteral("Scenes");

// Null both for a null entry and for an entry of another type, as dynamic_cast gives null in
// either case; the file conditions rely on this.
TaviFichier* Avi(TEntry* entry) { return dynamic_cast<TaviFichier*>(entry); }

// For the execution callbacks, where a missing or non-video entry is an error to report rather
// than a reason to disable the command.
TaviFichier& RequireAvi(TEntry* entry)
{
    TaviFichier* avi = Avi(entry);
    if (!avi) throw ECommandError(QStringLiteral("Aucun fichier vidéo"));
    return *avi;
}

// Swaps the extension of the entry's path, so tape.avi with ".scn" gives tape.scn in the same
// folder. A null entry gives an empty path.
QString Beside(TEntry* entry, const char* extension)
{
    return entry ? ReplaceExtension(entry->FullPath(), QString::fromLatin1(extension)) : QString();
}

// Hides the command altogether for a file that isn't DV, whereas the subtitle and content commands
// stay visible and are only greyed out.
void DVCondition(TEntry* entry, bool& visible, bool& enabled)
{
    const TaviFichier* avi = Avi(entry);
    visible = enabled = avi && avi->IsDV();
}

} // namespace

// What a content scan works on. The pipeline is built with pointers to this detector and stamper,
// so they have to stay in place while it runs; the direct scan uses only the detector.
struct TdmAction::ContentScan {
    TPipeline graph;
    TSceneDetectContenu detector;
    TDV_MediaStamper stamper;
};

// Created by the first content scan and kept for later ones, so prepareContentScan has to reset
// the graph and set the detector's callbacks again on each run.
TdmAction::ContentScan& TdmAction::Content()
{
    if (!content_) content_ = std::make_shared<ContentScan>();
    return *content_;
}

// Created on first use and shared by the date and subtitle commands; ScanDatecodes strips it after
// each run so that one command's callbacks don't fire during the other's scan.
Tdv_sceneDetect& TdmAction::DatecodeDetector()
{
    if (!datecodeDetector_) datecodeDetector_ = std::make_unique<Tdv_sceneDetect>();
    return *datecodeDetector_;
}

// Runs the shared detector over the source once setup has installed its callbacks. The source is
// opened before setup, so an unreadable file throws before a writer is opened. Progress starts
// after setup, so a setup that throws leaves no progress open.
void TdmAction::ScanDatecodes(const QString& source, TCommandEngine& engine,
                              const std::function<void(Tdv_sceneDetect&)>& setup)
{
    Tdv_sceneDetect& detector = DatecodeDetector();
    // The callbacks hold the writers: they go with the scan, whatever ends it.
    struct TClearCallbacks {
        Tdv_sceneDetect& detector;
        ~TClearCallbacks()
        {
            detector.OnScene = nullptr;
            detector.OnStop = nullptr;
            detector.SetTextCallback(nullptr);
            // Without this, the lines set by the subtitle command would still be in the detector
            // for the next date scan.
            detector.ClearLineTemplates();
        }
    } clear{detector};
    TDatecodeScan scan;
    if (!scan.Open(source)) throw ECommandError(scan.Error());
    if (setup) setup(detector);
    const uint64_t frames = scan.FrameCount();
    // Capped before the cast, since a count above 2,147,483,647 wouldn't fit the engine's int; the
    // position below is capped the same way to stay on the same scale.
    engine.StartProgress(int(std::min<uint64_t>(frames, uint64_t(std::numeric_limits<int>::max()))));
    const TDatecodeScan::TEnd end = scan.Run(detector, [&engine](uint64_t done) {
        if (engine.Aborted()) return false;
        engine.SetProgress(int(std::min<uint64_t>(done, uint64_t(std::numeric_limits<int>::max()))));
        return true;
    });
    // Closed before the result is looked at, so a read error doesn't leave the progress open. Only
    // ReadFailed throws; any other end returns normally to the caller.
    engine.EndProgress();
    if (end == TDatecodeScan::TEnd::ReadFailed) throw ECommandError(QStringLiteral("Erreur de lecture du fichier"));
}

namespace {

// The scans: they read the video and write a scene or subtitle file, drawing nothing.
const QString kScanByDate = QStringLiteral("createscnbydate");
const QString kScanByContent = QStringLiteral("createscnbycontent");
const QString kScanSubtitles = QStringLiteral("createsrt");
// Has to match the script name that SetUpDamageReport registers, which is written there as its own
// literal.
const QString kDamageReport = QStringLiteral("damagereport");

} // namespace

// Compares the script name, ignoring case, with the four scans listed above. The interval and text
// export commands are not among them: they call ShowInPlayback when it is set.
bool CommandDrawsNothing(const QString& scriptName)
{
    for (const QString& scan : {kScanByDate, kScanByContent, kScanSubtitles, kDamageReport})
        if (scriptName.compare(scan, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Each command gets its flags, registration and messages, then its callbacks. The callbacks run
// after this method has returned, so they capture this or copies, never a reference to a local
// declared here.
void TdmAction::SetUpScenes()
{
    // Sets the flags the three scan commands share before registering them. Of these flags only
    // the display update differs: udFinal for the date scan, udEach for the other two.
    const auto scanCmd = [this](TFastcmd& cmd, const QString& name, const QString& caption, const QString& scriptName,
                                const QString& switchName, TUpdateDisplay display) {
        cmd.ShowProgress = true;
        cmd.Nombre = fnSelect;
        cmd.NbPasses = 0;
        cmd.UpdateDisplay = display;
        cmd.UpdateFile = ufReload;
        Register(cmd, name, caption, kConversion, scriptName, switchName);
    };

    // ---- scene file by datecode ----
    scanCmd(CreerScnByDate, QStringLiteral("CreerScnByDate"), QStringLiteral("Créer un fichier scn selon date"),
            kScanByDate, QStringLiteral("cd"), udFinal);
    CreerScnByDate.StartMessage = QStringLiteral("En train de créer un fichier scn pour %s à partir du datecode");
    CreerScnByDate.ErrorMessage = QStringLiteral("Erreur pendant la création d'un fichier scn pour %s");
    CreerScnByDate.OnFileCondition = &DVCondition;
    CreerScnByDate.OnDestination = [](TEntry* entry, const QStringList&, int) { return Beside(entry, ".scn"); };
    CreerScnByDate.OnExecution = [this](TEntry* entry, const QString&, const QStringList&, TCommandEngine& engine,
                                        int) {
        const TaviFichier& avi = RequireAvi(entry);
        const TSceneVideo video = TSceneVideo::FromEntry(avi);
        // Taking video by reference works here because setup is called before ScanDatecodes
        // returns. The writer is shared because OnScene and OnStop both need it after setup has
        // ended.
        ScanDatecodes(avi.FullPath(), engine, [&video](Tdv_sceneDetect& detector) {
            auto writer = std::make_shared<TwriteScene>();
            if (!writer->Open(video.FullPath))
                throw ECommandError(QStringLiteral("Impossible de créer le fichier scn de %1").arg(video.FullPath));
            detector.OnScene = [writer, video](const TDVFrameInfo& start, const TDVFrameInfo& current) {
                // At stop the detector reports the scene under way even when it has no frame
                // (a cut on the last frame, or a stream without DV frames): no such scene.
                if (current.frameNumber <= start.frameNumber) return;
                // A scene that started at frame 100 and is reported at frame 250 gets the range
                // 100 to 250.
                TSceneClass scene(int32_t(start.frameNumber), int32_t(current.frameNumber), &video);
                // Without a valid date the scene keeps the Datecode its constructor gave it.
                if (start.dateValid) scene.Datecode = start.dateTime;
                writer->AddScene(scene);
            };
            detector.OnStop = [writer] { writer->Close(); };
        });
    };

    // ---- scene file by content ----
    scanCmd(CreerScnByContenu, QStringLiteral("CreerScnByContenu"), QStringLiteral("Créer un fichier scn par contenu"),
            kScanByContent, QStringLiteral("$"), udEach);
    CreerScnByContenu.StartMessage = QStringLiteral("En train de créer un fichier scn selon le contenu pour %s");
    CreerScnByContenu.ErrorMessage =
        QStringLiteral("Erreur pendant la création selon contenu d'un fichier scn pour %s");
    CreerScnByContenu.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TaviFichier* avi = Avi(entry);
        visible = true;
        // The command needs a known picture format: an empty PictureText or "N/A" greys it out.
        enabled = avi && avi->PictureText() != QStringLiteral("N/A") && !avi->PictureText().isEmpty();
    };
    // The scene file itself is always written beside the video, so that is the file the
    // overwrite question is about.
    CreerScnByContenu.OnDestination = [](TEntry* entry, const QStringList&, int) { return Beside(entry, ".scn"); };
    // The scene file and the detector's callbacks of one scan, by either way.
    const auto prepareContentScan = [this](const TaviFichier& avi) -> ContentScan& {
        const TSceneVideo video = TSceneVideo::FromEntry(avi);
        ContentScan& scan = Content();
        // Clears the graph left by an earlier pipeline run before this run's callbacks replace the
        // old ones.
        scan.graph.Reset();
        auto writer = std::make_shared<TwriteScene>();
        if (!writer->Open(video.FullPath))
            throw ECommandError(QStringLiteral("Impossible de créer le fichier scn de %1").arg(video.FullPath));
        auto scenes = std::make_shared<TContenuScenes>();
        // Cuts arrive as single frames, and TContenuScenes turns them into start and end pairs.
        // The video is copied into the callback because the scan runs after this function has
        // returned, and the scene is given a pointer to that copy.
        scenes->OnScene = [writer, video](int32_t start, int32_t end) {
            writer->AddScene(TSceneClass(start, end, &video));
        };
        scan.detector.OnCut = [scenes](int32_t frame) { scenes->Cut(frame); };
        scan.detector.OnEnd = [writer] { writer->Close(); };
        return scan;
    };
    // A DV file of the usual shape is decoded on every core without a pipeline: the same
    // decoder, so the same cuts.
    CreerScnByContenu.OnRunWithoutGraph = [prepareContentScan](TEntry* entry, const QStringList&,
                                                               TCommandEngine& engine, int) {
        const TaviFichier& avi = RequireAvi(entry);
        TDVContentScan direct;
        // Tried before prepareContentScan, so that when the direct scan can't take the file, false
        // is returned with no scene writer opened and OnBuildGraph can prepare everything itself.
        if (!direct.Open(avi.FullPath())) return false;
        ContentScan& scan = prepareContentScan(avi);
        const uint64_t frames = direct.FrameCount();
        engine.StartProgress(int(std::min<uint64_t>(frames, uint64_t(std::numeric_limits<int>::max()))));
        const TDVContentScan::TEnd end = direct.Run(scan.detector, [&engine](uint64_t done) {
            if (engine.Aborted()) return false;
            engine.SetProgress(int(std::min<uint64_t>(done, uint64_t(std::numeric_limits<int>::max()))));
            return true;
        });
        engine.EndProgress();
        // Failures during the scan are thrown, not answered with false, which is kept for files
        // the direct scan can't open. Any other end returns true.
        if (end == TDVContentScan::TEnd::ReadFailed)
            throw ECommandError(QStringLiteral("Erreur de lecture du fichier"));
        if (end == TDVContentScan::TEnd::DecoderFailed)
            throw ECommandError(QStringLiteral("Impossible de lire la vidéo de %1").arg(avi.FullPath()));
        return true;
    };
    CreerScnByContenu.OnBuildGraph = [prepareContentScan](TEntry* entry, const QString&, const QStringList&,
                                                          int) -> TPipeline* {
        const TaviFichier& avi = RequireAvi(entry);
        ContentScan& scan = prepareContentScan(avi);
        // Built in the shared ContentScan, which outlives this call, so the graph can run after it
        // returns. A null result means no graph could be built and becomes an error here.
        TPipeline* graph = BuildContentScanGraph(scan.graph, avi.FullPath(), &scan.detector, &scan.stamper);
        if (!graph) throw ECommandError(QStringLiteral("Impossible de lire la vidéo de %1").arg(avi.FullPath()));
        return graph;
    };

    // ---- subtitles ----
    scanCmd(CreerSrt, QStringLiteral("CreerSrt"), QStringLiteral("Créer un fichier de sous-titres srt"), kScanSubtitles,
            QStringLiteral("sr"), udEach);
    CreerSrt.StartMessage = QStringLiteral("En train de créer un fichier srt pour %s");
    CreerSrt.ErrorMessage = QStringLiteral("Erreur pendant la création d'un fichier srt pour %s");
    CreerSrt.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TaviFichier* avi = Avi(entry);
        visible = true;
        enabled = avi && avi->IsDV();
    };
    CreerSrt.OnDestination = [](TEntry* entry, const QStringList&, int) { return Beside(entry, ".srt"); };
    CreerSrt.OnExecution = [this](TEntry* entry, const QString&, const QStringList&, TCommandEngine& engine, int) {
        const TaviFichier& avi = RequireAvi(entry);
        const QString path = avi.FullPath();
        const double fps = avi.FramesPerSecond();
        ScanDatecodes(path, engine, [&](Tdv_sceneDetect& detector) {
            // Read when the scan starts, not when the command is registered, so later changes to
            // the settings are taken into account.
            const TSettingValues settings = Settings().Values();
            ApplyIncrustSettings(settings, fps, detector);
            // The overlay's lines, the custom ones filled with the processed file's texts, for
            // this run only: the shared display templates stay the displayed file's.
            QString line1, line2;
            OverlayLineTemplates(settings, &avi, line1, line2);
            detector.SetLineTemplates(line1, line2);
            auto writer = std::make_shared<TWriteSrt>();
            // The writer is given the frame rate here because TextEvent later passes it only frame
            // numbers.
            if (!writer->Open(path, fps))
                throw ECommandError(QStringLiteral("Impossible de créer le fichier srt de %1").arg(path));
            detector.SetTextCallback([writer](const TDVFrameInfo& current, const QString& a, const QString& b) {
                writer->TextEvent(current.frameNumber, a, b);
            });
            detector.OnStop = [writer] { writer->Close(); };
        });
    };

    // ---- scene file by interval ----
    CreerScnByIntervalle.ShowProgress = true;
    CreerScnByIntervalle.Nombre = fnSelect;
    CreerScnByIntervalle.UpdateDisplay = udEach;
    CreerScnByIntervalle.UpdateFile = ufReload;
    // The command takes a whole number of seconds, hence the Integer value; OnExecution reads it
    // from the first parameter.
    Register(CreerScnByIntervalle, QStringLiteral("CreerScnByIntervalle"),
             QStringLiteral("Créer un fichier scn par intervalles"), kConversion, QStringLiteral("createscnbyinterval"),
             QStringLiteral("ci"), TActionValue::Integer);
    CreerScnByIntervalle.StartMessage = QStringLiteral("En train de créer un fichier scn par intervalles pour %s");
    CreerScnByIntervalle.ErrorMessage = QStringLiteral("Erreur pendant la création d'un fichier scn pour %s");
    CreerScnByIntervalle.OnDestination = [](TEntry* entry, const QStringList&, int) { return Beside(entry, ".scn"); };
    CreerScnByIntervalle.OnExecution = [this](TEntry* entry, const QString&, const QStringList& params,
                                              TCommandEngine& engine, int) {
        const TaviFichier& avi = RequireAvi(entry);
        bool ok = false;
        // value(0) gives an empty string when the parameter is absent, so a missing interval ends
        // in the same error as text that isn't a number.
        const int seconds = params.value(0).trimmed().toInt(&ok);
        if (!ok) throw ECommandError(QStringLiteral("Intervalle illisible"));
        // Rounded to whole frames: 10 seconds at 29.97 frames per second is 299.7, so 300 frames.
        // Every full scene has this same length, so the rounding adds up along the file.
        const double frames = std::nearbyint(double(seconds) * avi.FramesPerSecond());
        // No interval (and no negative one, which would never move forward): nothing written.
        if (!std::isfinite(frames) || frames < 1) return;
        // Capped because the scene's bounds are 32-bit. At this point n is at least 1, so the loop
        // below moves forward, and 64-bit values leave room for c + n.
        const int64_t n = int64_t(std::min(frames, 2147483647.0));
        const TSceneVideo video = TSceneVideo::FromEntry(avi);
        if (ShowInPlayback) ShowInPlayback(entry);
        TwriteScene writer;
        if (!writer.Open(avi.FullPath()))
            throw ECommandError(QStringLiteral("Impossible de créer le fichier scn de %1").arg(avi.FullPath()));
        const int64_t count = avi.FrameCount();
        engine.StartProgress(int(count));
        // With 620 frames and n at 250 the scenes are 0 to 250, 250 to 500 and 500 to 620: each
        // end is the next start, and the last scene is cut short at the frame count. A file with
        // no frames gets no scene.
        for (int64_t c = 0; c < count; c += n) {
            // Leaves the loop rather than the function, so EndProgress and Close still run after a
            // cancel.
            if (engine.Aborted()) break;
            engine.SetProgress(int(c));
            TSceneClass scene(int32_t(c), int32_t(std::min(c + n, count)), &video);
            // Set before PrepareScene and ApplyDefaultTitles so that both see the scene's number,
            // which is one more than the scenes already added.
            scene.Number = writer.Count() + 1;
            PrepareScene(scene);
            ApplyDefaultTitles(scene, &video);
            writer.AddScene(scene);
        }
        engine.EndProgress();
        writer.Close();
    };

    // ---- scene text export ----
    ExporterScenesTexte.ShowProgress = true;
    ExporterScenesTexte.Nombre = fnSelect;
    ExporterScenesTexte.UpdateDisplay = udEach;
    ExporterScenesTexte.UpdateFile = ufNone;
    Register(ExporterScenesTexte, QStringLiteral("ExporterScenesTexte"), QStringLiteral("Exporter les scènes en texte"),
             kScenes, QStringLiteral("exportscntext"), QStringLiteral("x"));
    ExporterScenesTexte.StartMessage = QStringLiteral("En train d'exporter les scènes de %s  en texte");
    ExporterScenesTexte.ErrorMessage = QStringLiteral("Erreur pendant l'exportation des scènes en texte");
    ExporterScenesTexte.OnFileCondition = &TdmAction::hasScnFileCondition;
    ExporterScenesTexte.OnDestination = [](TEntry* entry, const QStringList&, int) {
        return entry ? ConversionDestination(entry->FullPath(), QStringLiteral("_scn.txt")) : QString();
    };
    ExporterScenesTexte.OnExecution = [this](TEntry* entry, const QString& destination, const QStringList&,
                                             TCommandEngine& engine, int) {
        const TaviFichier& avi = RequireAvi(entry);
        const TSceneVideo video = TSceneVideo::FromEntry(avi);
        if (ShowInPlayback) ShowInPlayback(entry);
        // The editor's own list for this file, when a provider is set; otherwise the export is
        // given null.
        TSceneList* editor = SceneEditorList ? SceneEditorList(avi.FullPath()) : nullptr;
        TExportHooks hooks;
        // The number of steps comes from the export itself, so progress starts in this hook and
        // not before the call. The next hook returns false to ask for a stop after a cancel.
        hooks.OnCount = [&engine](int count) { engine.StartProgress(count); };
        hooks.OnProgress = [&engine](int index) {
            engine.SetProgress(index);
            return !engine.Aborted();
        };
        // Only the destination's folder is passed on, not its file name. An empty HomePageUrl is
        // replaced by kDefaultHomePage.
        const bool done = ExportScenesText(video, QFileInfo(destination).absolutePath(), editor, hooks,
                                           HomePageUrl.isEmpty() ? kDefaultHomePage : HomePageUrl);
        // Closed before the result is checked, so a failed export doesn't leave the progress open.
        engine.EndProgress();
        if (!done) throw ECommandError(QStringLiteral("Exportation impossible"));
    };
}

} // namespace kalvio
