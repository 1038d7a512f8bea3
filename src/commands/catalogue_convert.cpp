// The catalogue's conversions: the pipeline commands that write a new file from a video (type 1
// and type 2, recompression, type 2 repair, NTSC and PAL, burned-in datecode, header rewrites,
// audio extraction, one file per scene).
#include <cmath>
#include <memory>

#include <QDateTime>
#include <QRegularExpression>

#include "analysis/displaysettings.h"
#include "commands/commandengine.h"
#include "commands/overlaysettings.h"
#include "commands/nametemplates.h"
#include "commands/shellservices.h"
#include "commands/catalogue.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "media/conversion.h"
#include "analysis/dvheader.h"
#include "analysis/overlay.h"
#include "scenes/scenefile.h"
#include "text/dateformat.h"
#include "text/datetime.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

// Defines the conversions as a table and turns each row into a command that writes a new file. A
// row gives the texts, the condition, the destination and a build function; RegisterConversion
// copies them into the command and wraps the build so that it receives a checked video entry and
// the shared TCdm from Cdm(). The build functions choose a graph and hand over a callback that
// sets the module's filters. CutScenes works in several passes, so it has its own build handler,
// fed by the scene list read while its first destination is made.
const QString kConversion = QStringLiteral("Conversion");

// nullptr for a null entry or one of another kind; the conditions rely on this to disable their
// command without a separate null test.
const TaviFichier* Avi(const TEntry* entry) { return dynamic_cast<const TaviFichier*>(entry); }

// For the build handlers, which need a real video: it throws where Avi would give nullptr, so the
// code after it can use the reference directly.
const TaviFichier& RequireAvi(TEntry* entry)
{
    const TaviFichier* avi = Avi(entry);
    if (!avi) throw ECommandError(QStringLiteral("Aucun fichier vidéo"));
    return *avi;
}

bool IsDV(const TaviFichier* a) { return a && a->IsDV(); }
// The pointer must not be null. The conditions call IsDV first and join the two with &&, so a
// missing entry stops the evaluation before this is reached.
bool IsType2OrDvsd(const TaviFichier* a)
{
    return a->DVType() == 2 || a->Codec().compare(QLatin1String("dvsd"), Qt::CaseInsensitive) == 0;
}

// The source's sample rate: the number in the first five characters of its audio text; 0 (the
// wrappers keep the rate) when that is no number.
int SourceAudioRate(const TaviFichier& a)
{
    bool ok = false;
    // Five characters hold rates up to 99999. A text that starts with "48000" gives 48000, "8000
    // Hz" is cut to "8000 " and trimmed to 8000, and "N/A" fails to parse and gives 0.
    const int rate = a.AudioText().left(5).trimmed().toInt(&ok);
    return ok && rate > 0 ? rate : 0;
}

// A decimal parameter (comma or point); false when unreadable.
TDateTime NowDateTime()
{
    // The clock is read once, so that the date and the time fields belong to the same instant even
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    TDateTime value = 0;
    TryEncodeDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
                      now.time().second(), now.time().msec(), value);
    return value;
}

// The suffix is copied into the handler, which lives on in the command. A null entry gives an
// empty destination.
TDestinationEvent Standard(const char* suffix)
{
    const QString s = QString::fromUtf8(suffix);
    return [s](TEntry* entry, const QStringList&, int) {
        return entry ? ConversionDestination(entry->FullPath(), s) : QString();
    };
}

} // namespace

TCdm& TdmAction::Cdm()
{
    // The same module is returned from then on and is shared by all the conversions. Since it is
    // made at first use, a catalogue that only renames or looks up commands never creates it.
    if (!cdm_) cdm_ = std::make_shared<TCdm>();
    return *cdm_;
}

using TBuild = std::function<TPipeline*(TCdm&, const TaviFichier&, const QString&, const QStringList&)>;

// One conversion of the catalogue: its identity, its texts, when it applies, where it writes and
// what it builds.
struct TConversionRow {
    // A pointer to member names the command without an object; RegisterConversion applies it to
    // its own catalogue with this->*row.command.
    TGraphCmd TdmAction::*command;
    // The texts are UTF-8 literals, some with accents, so RegisterConversion converts them with
    // fromUtf8.
    const char* name;
    const char* caption;
    const char* script;
    const char* switchName;
    const char* start; // %s: the file
    const char* error;
    TFileConditionEvent condition;
    TDestinationEvent destination;
    // May be null, as for CutScenes: RegisterConversion then leaves OnBuildGraph unset and the
    // caller must supply it. The signature has no pass number, so a conversion in several passes
    // cannot be described here.
    TBuild build;
    // The last three fields have defaults, so a row names them only where it differs. Designated
    // initialisers must follow the order of declaration, which matters when a field is added.
    TActionValue value = TActionValue::None;
    TUpdateDisplay display = udFinal;
    TUpdateFile update = ufAdd;
};

namespace {

// The wrappers at the source's rate, for the builds that pass the sound on.
std::function<void(TCdm&)> SourceRate(const TaviFichier& avi)
{
    // The rate is read from the video now and captured as a number, so the callback holds no
    // reference to the entry.
    const int rate = SourceAudioRate(avi);
    return [rate](TCdm& cdm) { cdm.SetAcmRate(-1, rate); };
}

// Visible, and enabled for a file with a DV video.
void DVCondition(TEntry* e, bool& visible, bool& enabled)
{
    visible = true;
    enabled = IsDV(Avi(e));
}

TFileConditionEvent StandardCondition(bool toNtsc)
{
    return [toNtsc](TEntry* e, bool& visible, bool& enabled) {
        const TaviFichier* a = Avi(e);
        // The source must be of the other standard: the NTSC conversion wants a 625/50 file and
        // the PAL one a 525/60 file. A file that does not qualify hides the command instead of
        // greying it.
        visible = enabled = IsDV(a) && a->System() == (toNtsc ? SYSTEM_625_50 : SYSTEM_525_60) && IsType2OrDvsd(a);
    };
}

TBuild StandardBuild(bool toNtsc)
{
    return [toNtsc](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
        const auto rate = SourceRate(a);
        // The time shift last confirmed for the display.
        const double shift = DisplaySettings().timeShift;
        // Both ways carry the source frames' dates, timecodes and aspect over: a 12-sequence
        // frame takes sequence 0's blocks for sequences 10 and 11, and each frame the frame-rate
        // change keeps carries its own record.
        return cdm.BuildStandardGraph(a.FullPath(), d, a.DVType(), toNtsc, [=](TCdm& m) {
            rate(m);
            m.DVHeader().SetCopyHeaders(true);
            m.DVHeader().SetTimeShift(shift);
        });
    };
}

TFileConditionEvent AspectCondition(bool wide)
{
    return [wide](TEntry* e, bool& visible, bool& enabled) {
        const TaviFichier* a = Avi(e);
        visible = true;
        // Enabled only when the aspect would change: with wide true the file must be 4:3, with
        // wide false it must be 16:9. The && keeps IsWide from being called on a null entry.
        enabled = IsDV(a) && a->IsWide() != wide;
    };
}

TBuild AspectBuild(bool wide)
{
    return [wide](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
        const auto rate = SourceRate(a);
        // Only the aspect is to change, so the shift passed is 0, where StandardBuild passes the
        // display's shift. All captures are by value, so the callback does not depend on this
        // function's locals.
        return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
            m.DVHeader().SetTimeShift(0);
            m.DVHeader().SetCopyHeaders(false);
            m.DVHeader().SetAspect(true, wide);
            rate(m);
        });
    };
}

} // namespace

void TdmAction::SetUpConversions()
{
    // The table lives only during this call; RegisterConversion copies what each command needs
    // from it. The order of the rows is the order in which the commands join the list.
    const TConversionRow rows[] = {
        // ---- type 1 and type 2 ----
        {.command = &TdmAction::ConvertirDV1,
         .name = "ConvertirDV1",
         .caption = "Convertir en type 1",
         .script = "converttype1",
         .switchName = "1",
         .start = "En train de convertir %s en type 1",
         .error = "Une erreur est survenue pendant la conversion de %s en type 1",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 visible = true;
                 // A raw DV file is written as AVI of either type; a capture cut short is
                 // repaired by writing what it holds as a whole file, of either type.
                 enabled = IsDV(a) && (a->DVType() == 2 || a->IsRawDV() || a->CutShort()) && a->Duration() > 0;
             },
         .destination = Standard("_type1.avi"),
         .build =
             [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                 // A type 1 capture cut short keeps its frames as they are, sound included.
                 if (a.DVType() == 1) return cdm.BuildCutGraph(a.FullPath(), d, 1);
                 // Reached by files whose type is not 1, such as a type 2 file.
                 return cdm.BuildType1Graph(a.FullPath(), d);
             }},
        {.command = &TdmAction::ConvertirDV2,
         .name = "ConvertirDV2",
         .caption = "Convertir en type 2",
         .script = "converttype2",
         .switchName = "2",
         .start = "En train de convertir %s en type 2",
         .error = "Une erreur est survenue pendant la conversion de %s en type 2",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 visible = true;
                 // The mirror of the type 1 condition: an intact type 2 file is refused, but one
                 // cut short passes through the third alternative and is written again as type 2.
                 enabled = IsDV(a) && (a->DVType() == 1 || a->IsRawDV() || a->CutShort()) && a->Duration() > 0;
             },
         .destination = Standard("_type2.avi"),
         .build = [](TCdm& cdm, const TaviFichier& a, const QString& d,
                     const QStringList&) { return cdm.BuildType2Graph(a.FullPath(), d, SourceRate(a)); }},

        // ---- recompression and repair ----
        {.command = &TdmAction::RecompresserDV2,
         .name = "RecompresserDV2",
         .caption = "Recompresser en DV type 2",
         .script = "recompressdv2",
         .switchName = "g",
         .start = "En train de compresser %s en DV type 2",
         .error = "Erreur pendant la compression de %s en DV type 2",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 // Visible for files with a picture and enabled only for those that are not DV
                 // yet, so a DV file shows the command greyed. The leading test of the pointer
                 // also covers an entry that is not a video.
                 visible = a && a->PictureText() != QLatin1String("N/A");
                 enabled = a && !a->IsDV() && a->Duration() > 0;
             },
         .destination = Standard("_dvtype2.avi"),
         .build =
             [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                 // The settings are read when the graph is built, so a change made in the meantime
                 // applies to the next file.
                 const TSettingValues s = Settings().Values();
                 TRecompressOptions options;
                 options.ntsc = s.StandardDV == 1;
                 options.wide = s.RatioDV == 1;
                 // 0 gives 32000 Hz, 1 gives 44100 Hz, and any other stored value gives 48000 Hz.
                 options.audioRate = s.FrequenceDV == 0 ? 32000 : s.FrequenceDV == 1 ? 44100 : 48000;
                 return cdm.BuildRecompressGraph(a.FullPath(), d, options);
             }},
        {.command = &TdmAction::CorrigerType2,
         .name = "CorrigerType2",
         .caption = "Corriger le DV type 2",
         .script = "fixtype2",
         .switchName = "ft",
         .start = "En train de corriger %s comme video de type 2",
         .error = "Erreur pendant la correction de %s comme video de type 2",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 // Hidden altogether for files that are not type 2 DV, where the type conversions
                 // above stay visible and greyed.
                 visible = enabled = IsDV(a) && a->DVType() == 2;
             },
         .destination = Standard("_fixed.avi"),
         .build = [](TCdm& cdm, const TaviFichier& a, const QString& d,
                     const QStringList&) { return cdm.BuildFixType2Graph(a.FullPath(), d); }},

        // ---- NTSC and PAL ----
        {.command = &TdmAction::ConvertirNTSC,
         .name = "ConvertirNTSC",
         .caption = "Convertir en NTSC",
         .script = "convertntsc",
         .switchName = "n",
         .start = "En train de convertir %s en NTSC",
         .error = "Erreur pendant la conversion de %s en NTSC",
         .condition = StandardCondition(true),
         .destination = Standard("_ntsc.avi"),
         .build = StandardBuild(true)},
        {.command = &TdmAction::ConvertirPal,
         .name = "ConvertirPal",
         .caption = "Convertir en Pal",
         .script = "convertpal",
         .switchName = "p",
         .start = "En train de convertir %s en Pal",
         .error = "Erreur pendant la conversion de %s en Pal",
         .condition = StandardCondition(false),
         .destination = Standard("_pal.avi"),
         .build = StandardBuild(false)},

        // ---- burned-in datecode ----
        {.command = &TdmAction::Incruster,
         .name = "Incruster",
         .caption = "Incruster dans le fichier",
         .script = "inlay",
         .switchName = "i",
         .start = "En train d'incruster dans %s",
         .error = "Erreur pendant l'incrustation dans %s",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 visible = true;
                 // IsDV comes first because IsType2OrDvsd dereferences its argument. A type 1 file
                 // is accepted as well when its codec is "dvsd", in any letter case.
                 enabled = IsDV(a) && IsType2OrDvsd(a);
             },
         .destination =
             [](TEntry* entry, const QStringList&, int) {
                 // The entry becomes the overlay's file: its line templates are made for it.
                 const TaviFichier* a = Avi(entry);
                 if (!a) return QString();
                 // A side effect of asking for the destination. The build below sets the placement
                 // and switches the overlay on but does not set its texts, so this handler must
                 // have run for the same file before the graph is built.
                 ApplyIncrustTexts(Settings().Values(), a);
                 return ConversionDestination(a->FullPath(), QStringLiteral("_in.avi"));
             },
         .build =
             [this](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                 const auto rate = SourceRate(a);
                 // Copied now, so the callback uses the alignment in force when the build started
                 // and does not need the catalogue.
                 const int alignment = IncrustAlignment;
                 // The fourth argument tells whether the source is NTSC (525/60).
                 return cdm.BuildInlayGraph(a.FullPath(), d, a.DVType(), a.System() == SYSTEM_525_60,
                                            [rate, alignment](TCdm& m) {
                                                rate(m);
                                                ApplyIncrustPlacement(Settings().Values(), alignment, m.Superposer());
                                                m.Superposer().SetActive(true);
                                            });
             }},

        // ---- header rewrites ----
        {.command = &TdmAction::DecalerHoraire,
         .name = "DecalerHoraire",
         .caption = "Corriger le décalage horaire",
         .script = "settimedifference",
         .switchName = "e",
         .start = "En train d'appliquer un décalage horaire à %s",
         .error = "Erreur pendant l'application d'un décalage horaire à %s",
         .condition = DVCondition,
         .destination =
             [](TEntry* entry, const QStringList& params, int) {
                 // An unreadable value names no destination; the build refuses it.
                 double days = 0;
                 if (!entry || !ParseDecimal(params.value(0), days)) return QString();
                 // The suffix is derived from the shift, so the name is made from the same
                 // parameter that the build reads.
                 return ConversionDestination(entry->FullPath(), TimeShiftSuffix(days));
             },
         .build =
             [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList& params) {
                 // Parsed before the graph is started, so an unreadable value throws ECommandError
                 // without anything being built. The number is in days: "-0,5" is a shift of minus
                 // twelve hours.
                 const double days = DecimalParameter(params);
                 const auto rate = SourceRate(a);
                 return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
                     m.DVHeader().SetTimeShift(days);
                     m.DVHeader().SetCopyHeaders(false);
                     rate(m);
                 });
             },
         .value = TActionValue::Float},
        {.command = &TdmAction::Convertir16x9,
         .name = "Convertir16x9",
         .caption = "Convertir en 16x9",
         .script = "convert16x9",
         .switchName = "16x9",
         .start = "En train de convertir %s en 16x9",
         .error = "Une erreur s'est produite pendant la conversion de %s en 16x9",
         .condition = AspectCondition(true),
         .destination = Standard("_16x9.avi"),
         .build = AspectBuild(true)},
        {.command = &TdmAction::Convertir4x3,
         .name = "Convertir4x3",
         .caption = "Convertir en 4x3",
         .script = "convert4x3",
         .switchName = "4x3",
         .start = "En train de convertir %s en 4x3",
         .error = "Erreur pendant la conversion de %s en 4x3",
         .condition = AspectCondition(false),
         .destination = Standard("_4x3.avi"),
         .build = AspectBuild(false)},
        {.command = &TdmAction::IntroduireDatecode,
         .name = "IntroduireDatecode",
         .caption = "Introduire un datecode",
         .script = "overwritedatecode",
         .switchName = "od",
         .start = "En train d'introduire un datecode dans %s",
         .error = "Erreur pendant l'introduction d'un datecode dans %s",
         .condition = DVCondition,
         .destination = Standard("_datecode.avi"),
         .build = [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList& params) -> TPipeline* {
             // The new datecode arrives as a decimal number in the first parameter line; an
             // unreadable one throws here, before the graph exists.
             const double when = DecimalParameter(params);
             const auto rate = SourceRate(a);
             // Made before the callback and captured by value, so the text carries the time at
             // which the build was asked for and not the one at which the callback runs.
             const QString info = QStringLiteral("Datecode introduit par %1 de %2 le %3")
                                      .arg(QStringLiteral("Kalvio"), QStringLiteral("Brezac"),
                                           FormatDateTimeOr(QStringLiteral("ddddd tt"), NowDateTime(), QString()));
             // The callback sets the date before it turns the introduction on, and adds the
             // information text last, once the header and sound settings are made.
             return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
                 m.DVHeader().SetIntroducedDate(when);
                 m.DVHeader().SetIntroduce(true);
                 m.DVHeader().SetCopyHeaders(false);
                 rate(m);
                 m.SetInfoText(info);
             });
         },
         .value = TActionValue::Float},

        // ---- sound ----
        {.command = &TdmAction::ExtraireAudio,
         .name = "ExtraireAudio",
         .caption = "Extraire l'audio",
         .script = "extractaudio",
         .switchName = "w",
         .start = "En train d'extraire l'audio de %s",
         .error = "Erreur pendant l'extraction audio de %s",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 // Hidden only for a type 1 DV file whose codec is not "dvsd". Without a video
                 // entry IsDV is false, so the command is visible, and the next line greys it.
                 visible = !(IsDV(a) && a->DVType() == 1
                             && a->Codec().compare(QLatin1String("dvsd"), Qt::CaseInsensitive) != 0);
                 // Both "N/A" and an empty text count as no sound, so neither reaches the build.
                 enabled = a && a->AudioText() != QLatin1String("N/A") && !a->AudioText().isEmpty();
             },
         .destination = Standard(".wav"),
         .build =
             [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                 const int rate = SourceAudioRate(a);
                 // Does not use SourceRate because the first argument differs: 0 here, -1 there.
                 return cdm.BuildAudioGraph(a.FullPath(), d, [rate](TCdm& m) { m.SetAcmRate(0, rate); });
             },
         .display = udNone,
         .update = ufNone},

        // ---- one file per scene ----
        {.command = &TdmAction::CutScenes,
         .name = "CutScenes",
         .caption = "Découper en scènes",
         .script = "cutscenes",
         .switchName = "c",
         .start = "En train d'extraire de %s la scène %d ",
         .error = "Erreur pendant le découpage en scènes de %s",
         .condition =
             [](TEntry* e, bool& visible, bool& enabled) {
                 const TaviFichier* a = Avi(e);
                 visible = true;
                 // The cuts come from the scene file, so without one beside the video the command
                 // is greyed.
                 enabled = IsDV(a) && a->HasSceneFile();
             },
         .destination =
             [this](TEntry* entry, const QStringList&, int pass) {
                 if (!entry) return QString();
                 // A file's passes are decided one by one, the first before any runs: its
                 // scene list is read there, whether or not that pass then runs, so that every
                 // pass of the file comes from the file's own list.
                 if (pass <= 1)
                     if (const TaviFichier* avi = Avi(entry)) CutScenes.NbPasses = cutScenesJob_.Read(*avi);
                 // The pass number goes into the suffix, so that the scenes of one video get
                 // different names: pass 3 gives "_scene_3.avi".
                 return ConversionDestination(entry->FullPath(), QStringLiteral("_scene_%1.avi").arg(pass));
             },
         .build = nullptr,
         .display = udNone},
    };
    // For CutScenes this sets everything except OnBuildGraph, since its row has no build function.
    for (const TConversionRow& row : rows) RegisterConversion(row);

    // Builds the graph for one scene, the pass number choosing which. It relies on the list that
    // the destination handler read into cutScenesJob_ at the first pass.
    CutScenes.OnBuildGraph = [this](TEntry* entry, const QString& dest, const QStringList&, int pass) -> TPipeline* {
        const TaviFichier& avi = RequireAvi(entry);
        const std::optional<TCutScenesJob::TSpan> span = cutScenesJob_.Scene(avi, pass);
        // A pass without a scene returns no graph and no error, unlike the handler in
        // RegisterConversion, where a null graph throws.
        if (!span) return nullptr;
        const double fps = avi.FramesPerSecond();
        // Checked before the division below, which needs a positive frame rate. The last frame is
        // exclusive, so equal bounds would mean a scene of no frames.
        if (fps <= 0 || span->last <= span->first) throw ECommandError(QStringLiteral("Scène vide"));
        // The frame duration is rounded once and then multiplied, so the start and the length are
        // both whole multiples of it. A scene from frame 100 to 250 starts at 100 durations and
        // lasts 150.
        const int64_t frame = std::llround(kUnitsPerSecondF / fps);
        CutScenes.Debut = span->first * frame;
        CutScenes.Duree = (span->last - span->first) * frame;
        TCdm& cdm = Cdm();
        TPipeline* graph = cdm.BuildCutGraph(avi.FullPath(), dest, avi.DVType());
        // The range is set on the graph just built, and || skips it when the build failed. It
        // receives frame numbers and the exact rate, not the rounded times above. Either failure
        // ends in the same error, with a general sentence when the module gives no text.
        if (!graph || !cdm.SetFrameRange(span->first, span->last, fps))
            throw ECommandError(cdm.LastError().isEmpty() ? QStringLiteral("Découpage impossible") : cdm.LastError());
        return graph;
    };
}

// Turns a row into a working command: the fixed properties, the registration with its action, the
// texts, the handlers and lastly the wrapped build. The order of the rows decides the place in the
// list, since Register appends.
void TdmAction::RegisterConversion(const TConversionRow& row)
{
    TGraphCmd& cmd = this->*row.command;
    cmd.ShowProgress = true;
    cmd.Nombre = fnSelect;
    // CutScenes replaces this value in its destination handler with what cutScenesJob_.Read
    // returns for the file.
    cmd.NbPasses = 0;
    cmd.UpdateDisplay = row.display;
    cmd.UpdateFile = row.update;
    Register(cmd, QString::fromUtf8(row.name), QString::fromUtf8(row.caption), kConversion,
             QString::fromUtf8(row.script), QString::fromUtf8(row.switchName), row.value);
    cmd.StartMessage = QString::fromUtf8(row.start);
    cmd.ErrorMessage = QString::fromUtf8(row.error);
    cmd.OnFileCondition = row.condition;
    cmd.OnDestination = row.destination;
    // Written under a temporary name, the destination's only once complete.
    cmd.WritesDestination = true;
    // A row without a build function stops here, after everything else has been set.
    if (!row.build) return;
    // The build function is copied into the handler because row refers to the table in
    // SetUpConversions, which is gone by the time the command runs.
    cmd.OnBuildGraph = [this, build = row.build](TEntry* entry, const QString& dest, const QStringList& params,
                                                 int) -> TPipeline* {
        // Checked before Cdm(), so an entry that is not a video throws without creating the
        // module.
        const TaviFichier& avi = RequireAvi(entry);
        TCdm& cdm = Cdm();
        TPipeline* graph = build(cdm, avi, dest, params);
        // A null graph means that the build failed; the module's own text becomes the cause of the
        // command's error.
        if (!graph) throw ECommandError(cdm.LastError());
        return graph;
    };
}

} // namespace kalvio
