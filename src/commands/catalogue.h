// The command catalogue: every command the user runs on files of the list, each an object of the
// command classes with its fixed properties and its handlers, kept in the command list `cl`,
// found by its name (any letter case) or by the script name of the action that runs it.
//
// This part of the catalogue holds the commands that need no media pipeline: the renames, the
// in-place changes (codec, frame rate, file dates), the deletions, the time shift, the programs
// and addresses opened. The pipeline, scene and export commands join the same list, each with its
// action, through the same registration.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "commands/commandclasses.h"
#include "commands/cutscenesjob.h"
#include "commands/graphcmd.h"
#include "commands/renamecmd.h"
#include "scenes/scenefile.h"
#include "text/datetime.h"

namespace kalvio {

class TCdm;
class TCommandEngine;
class TPipeline;
class Tdv_sceneDetect;
class TaviFichier;
struct TConversionRow;

// The value the action that runs a command hands it, as its one parameter line.
enum class TActionValue {
    None,    // no parameter line
    Integer, // a decimal integer
    Float,   // a decimal number written with the decimal comma, shortest form ("29,97")
    Text,    // the text as it is
};

// How the main window, a script or kalvio-cli reaches a command.
struct TCommandAction {
    tCustomCmd* command = nullptr;
    QString scriptName;
    QString switchName;
    TActionValue value = TActionValue::None;
};

// Whether the command of that script name (any letter case) draws nothing — no picture, no text
// rendered — so that kalvio-cli runs it without the GUI application: the scans.
bool CommandDrawsNothing(const QString& scriptName);

// A decimal value as a parameter line and as the confirmations print it: the shortest text that
// reads back as the same number, with the decimal comma ("29,97", "25", "-0,5").
QString FloatParameter(double value);
// The first parameter line as a decimal number (a point or a comma); throws ECommandError
// "<what> illisible : "<text>"" when it is none.
double DecimalParameter(const QStringList& params, const QString& what = QStringLiteral("Valeur"));
// A parameter line as the confirmations print it: a number (written with a comma or a point)
// as FloatParameter gives it, any other text as it is.
QString DecimalText(const QString& parameter);

// The time shift's text: "%d jours %.2dh %.2dm %.2ds" when the shift, rounded to whole seconds,
// has days, minutes or seconds, else "%d heures" ("-2 heures", "1 jours 02h 00m 00s").
QString TimeShiftText(double days);

// The delete question about that file name; its short form when the full one would be longer
// than 254 characters.
QString DeleteConfirmationText(const QString& fileName);
// The question of the file-date command; its short form past 254 characters. Each date-time is
// printed "ddddd tt".
QString DateFichierConfirmationText(const QString& fileName, TDateTime creation, TDateTime modification,
                                    TDateTime newDate);

class TdmAction {
public:
    TdmAction();
    ~TdmAction();
    TdmAction(const TdmAction&) = delete;
    TdmAction& operator=(const TdmAction&) = delete;

    // The command list, in catalogue order.
    const std::vector<tCustomCmd*>& cl() const { return cl_; }
    // The command of that name, any letter case ("renommer"); nullptr when there is none.
    tCustomCmd* Command(const QString& name) const;
    // The action of that script name, any letter case ("rename"); nullptr when there is none.
    const TCommandAction* ActionByScriptName(const QString& scriptName) const;
    tCustomCmd* CommandByScriptName(const QString& scriptName) const;
    // The action that runs a command; nullptr for a command no action names.
    const TCommandAction* ActionOf(const tCustomCmd* command) const;
    // Every action, in catalogue order.
    const std::vector<TCommandAction>& Actions() const { return actions_; }

    // Called on the command's thread before a command changes a file in place (codec, frame
    // rate, dates), so that the playback module lets go of the file it plays. Empty: nothing
    // holds any file.
    std::function<void(const QString& path)> ReleasePlaybackFile;
    // Called on the command's thread before the scenes of a video are prepared (exports, scene
    // files by interval): the playback module shows that video, since preparing a scene reads
    // the frames it shows. Empty: the video shown stays (the desktop program shows the active
    // file).
    std::function<void(TEntry* entry)> ShowInPlayback;
    // Called on the command's thread with a French sentence when the system refuses something
    // to a command that reports nothing itself (trash, programs, in-place changes). Empty: such
    // failures pass unseen, as the desktop program wants them.
    // A failure a command swallows, with what failed underneath (empty when unknown).
    std::function<void(const QString& text, const QString& cause)> OnIgnoredFailure;

    // The addresses the commands without a file open.
    QString HomePageUrl, BlogUrl, MailAddress;

    // ---- the commands ----
    TRenameCmd PurgerNom, AjouterDatecode, AjouterTimecode, Renommer;
    TFastcmd ModifierCodec, FrequenceVideo, DateFichier, SupprimerScn, SupprimerSrt;
    Tcmd DecalageHoraire;
    tCustomCmd DossierParent, SupprimerFichier, OpenFichierF3, OpenFichierF4, Clipvue, DefaultPlayer, ViderListe;
    tCustomCmd VisitHomePage, VisitBlog, SendMail;
    // Scene files, subtitles and the scene text export.
    // The datecode scans read the packs of each frame themselves; the content scan decodes
    // pictures through a pipeline.
    Tcmd CreerScnByDate, CreerSrt;
    TGraphCmd CreerScnByContenu;
    Tcmd CreerScnByIntervalle, ExporterScenesTexte;

    // ---- conversions: the pipeline commands that write a new file (catalogue_convert.cpp) ----
    TGraphCmd ConvertirDV1, ConvertirDV2, RecompresserDV2, CorrigerType2, ConvertirNTSC, ConvertirPal, Incruster;
    TGraphCmd DecalerHoraire, Convertir16x9, Convertir4x3, IntroduireDatecode, ExtraireAudio, CutScenes;
    // The overlay's text alignment for the burned-in datecode: 0 at each start, then what the
    // overlay dialog chose (0 left, 1 centred, 2 right, 3 subtitle).
    int IncrustAlignment = 0;
    // The conversion module (its pipeline and own filters), made at first use.
    TCdm& Cdm();
    std::shared_ptr<TCdm> cdm_;
    // The scenes of the file being cut, kept between its passes.
    TCutScenesJob cutScenesJob_;

    // ---- office exports of scene lists (catalogue_export.cpp) ----
    Tcmd ExporterScenesExcel, ExporterScenesWord, ExporterScenesCalc, ExporterScenesWriter;
    // Called on the command's thread with the path of each office document once it is written:
    // the desktop program opens it in the user's default application. Empty (kalvio-cli, tests):
    // nothing is opened.
    std::function<void(const QString& path)> OpenExportedDocument;
    // LibreOffice's program for the ".xls" and ".doc" conversions; empty: found in PATH.
    QString OfficeProgram;

    // ---- the AVI structure report (catalogue_report.cpp) ----
    tCustomCmd RiffHeader;
    // The report window, when there is one. RiffReportCancelled is polled while the report is
    // built ("Fermer"); ShowRiffReport receives the finished report as marked-up text for its
    // caption "En-tête du fichier %s"; CloseRiffReport closes the window after a failure or a
    // cancel. All three are called on the command's thread.
    std::function<bool()> RiffReportCancelled;
    std::function<void(const QString& path, const QString& markup)> ShowRiffReport;
    std::function<void()> CloseRiffReport;

    // ---- the damaged-frames report (catalogue_damage.cpp) ----
    Tcmd RapportDommages;

    // The scene list the scene editor shows for that video, when it is open on it; the exports
    // then take its scenes instead of those of the ".scn". Empty: no editor.
    std::function<TSceneList*(const QString& videoPath)> SceneEditorList;
    // The detector of the datecode commands, made at first use; one scan at a time.
    Tdv_sceneDetect& DatecodeDetector();
    // The datecode scan of `source`: `setup` sets the detector's callbacks and display timing
    // before the first frame, then every frame goes through it, with the engine's progress and
    // abort. The callbacks are cleared however it ends. A file that cannot be read, holds no
    // DV or fails to read part-way throws ECommandError.
    void ScanDatecodes(const QString& source, TCommandEngine& engine,
                       const std::function<void(Tdv_sceneDetect&)>& setup);

    // ---- handlers shared by several commands ----
    // Visible and enabled only for an entry with a datecode.
    static void hasDatecodeFileCondition(TEntry* entry, bool& visible, bool& enabled);
    // Visible; enabled when a scene file lies beside the video.
    static void hasScnFileCondition(TEntry* entry, bool& visible, bool& enabled);
    // No: the command's confirmation is asked for every file.
    static bool standardFileVerification(TEntry* entry, const QStringList& params, TCommandEngine& engine, int pass);
    static bool standardDestFileVerification(const QString& destination, TEntry* entry, const QStringList& params,
                                             TCommandEngine& engine, int pass);
    // Renames the video to the destination, then its scene and subtitle files (".scn", ".srt"
    // beside it) to the same change of name, each when it exists. Nothing is ever renamed onto
    // an existing file: a video that cannot move throws (the command's error message follows);
    // a companion that cannot move is reported as an error of the file and stays, while the
    // video keeps its new name.
    void RenommerExecution(TEntry* entry, const QString& destination, const QStringList& params, TCommandEngine& engine,
                           int pass);

private:
    void Register(tCustomCmd& command, const QString& name, const QString& caption, const QString& category,
                  const QString& scriptName = {}, const QString& switchName = {},
                  TActionValue value = TActionValue::None);
    void SetUpRenames();
    void SetUpInPlaceChanges();
    void SetUpDeletions();
    void SetUpPrograms();
    void SetUpScenes();
    void SetUpConversions();
    void RegisterConversion(const TConversionRow& row);
    void SetUpExports();
    void SetUpReport();
    void SetUpDamageReport();
    void IgnoredFailure(const QString& text, const QString& cause = QString()) const;
    void Release(const QString& path) const;

    std::vector<tCustomCmd*> cl_;
    std::vector<TCommandAction> actions_;
    QHash<QString, tCustomCmd*> byName_;
    QHash<QString, size_t> byScriptName_;
    std::unique_ptr<Tdv_sceneDetect> datecodeDetector_;
    struct ContentScan;                    // the content scan's pipeline, detector and stamper
    std::shared_ptr<ContentScan> content_; // made at first use
    ContentScan& Content();
};

} // namespace kalvio
