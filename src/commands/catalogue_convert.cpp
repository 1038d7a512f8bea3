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

const QString kConversion = QStringLiteral("Conversion");

const TaviFichier* Avi(const TEntry* entry) { return dynamic_cast<const TaviFichier*>(entry); }

const TaviFichier& RequireAvi(TEntry* entry)
{
    const TaviFichier* avi = Avi(entry);
    if (!avi) throw ECommandError(QStringLiteral("Aucun fichier vidéo"));
    return *avi;
}

bool IsDV(const TaviFichier* a) { return a && a->IsDV(); }
bool IsType2OrDvsd(const TaviFichier* a)
{
    return a->DVType() == 2 || a->Codec().compare(QLatin1String("dvsd"), Qt::CaseInsensitive) == 0;
}

// The source's sample rate: the number in the first five characters of its audio text; 0 (the
// wrappers keep the rate) when that is no number.
int SourceAudioRate(const TaviFichier& a)
{
    bool ok = false;
    const int rate = a.AudioText().left(5).trimmed().toInt(&ok);
    return ok && rate > 0 ? rate : 0;
}

// A decimal parameter (comma or point); false when unreadable.
TDateTime NowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    TDateTime value = 0;
    TryEncodeDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
                      now.time().second(), now.time().msec(), value);
    return value;
}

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
    if (!cdm_) cdm_ = std::make_shared<TCdm>();
    return *cdm_;
}

void TdmAction::SetUpConversions()
{
    using TBuild = std::function<TPipeline*(TCdm&, const TaviFichier&, const QString&, const QStringList&)>;
    const auto conversion = [this](TGraphCmd& cmd, const QString& name, const QString& caption, const QString& script,
                                   const QString& switchName, TUpdateDisplay display, TUpdateFile update,
                                   const QString& start, const QString& error, TFileConditionEvent condition,
                                   TDestinationEvent destination, TBuild build,
                                   TActionValue value = TActionValue::None) {
        cmd.ShowProgress = true;
        cmd.Nombre = fnSelect;
        cmd.NbPasses = 0;
        cmd.UpdateDisplay = display;
        cmd.UpdateFile = update;
        Register(cmd, name, caption, kConversion, script, switchName, value);
        cmd.StartMessage = start;
        cmd.ErrorMessage = error;
        cmd.OnFileCondition = std::move(condition);
        cmd.OnDestination = std::move(destination);
        // Written under a temporary name, the destination's only once complete.
        cmd.WritesDestination = true;
        cmd.OnBuildGraph = [this, build](TEntry* entry, const QString& dest, const QStringList& params,
                                         int) -> TPipeline* {
            const TaviFichier& avi = RequireAvi(entry);
            TCdm& cdm = Cdm();
            TPipeline* graph = build(cdm, avi, dest, params);
            if (!graph) throw ECommandError(cdm.LastError());
            return graph;
        };
    };
    // The wrappers at the source's rate, for the builds that pass the sound on.
    const auto sourceRate = [](const TaviFichier& avi) {
        const int rate = SourceAudioRate(avi);
        return [rate](TCdm& cdm) { cdm.SetAcmRate(-1, rate); };
    };

    // ---- type 1 and type 2 ----
    conversion(
        ConvertirDV1, QStringLiteral("ConvertirDV1"), QStringLiteral("Convertir en type 1"),
        QStringLiteral("converttype1"), QStringLiteral("1"), udFinal, ufAdd,
        QStringLiteral("En train de convertir %s en type 1"),
        QStringLiteral("Une erreur est survenue pendant la conversion de %s en type 1"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = true;
            enabled = IsDV(a) && a->DVType() == 2 && a->Duration() > 0;
        },
        Standard("_type1.avi"),
        [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            return cdm.BuildType1Graph(a.FullPath(), d);
        });
    conversion(
        ConvertirDV2, QStringLiteral("ConvertirDV2"), QStringLiteral("Convertir en type 2"),
        QStringLiteral("converttype2"), QStringLiteral("2"), udFinal, ufAdd,
        QStringLiteral("En train de convertir %s en type 2"),
        QStringLiteral("Une erreur est survenue pendant la conversion de %s en type 2"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = true;
            enabled = IsDV(a) && a->DVType() == 1 && a->Duration() > 0;
        },
        Standard("_type2.avi"),
        [sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            return cdm.BuildType2Graph(a.FullPath(), d, sourceRate(a));
        });

    // ---- recompression and repair ----
    conversion(
        RecompresserDV2, QStringLiteral("RecompresserDV2"), QStringLiteral("Recompresser en DV type 2"),
        QStringLiteral("recompressdv2"), QStringLiteral("g"), udFinal, ufAdd,
        QStringLiteral("En train de compresser %s en DV type 2"),
        QStringLiteral("Erreur pendant la compression de %s en DV type 2"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = a && a->PictureText() != QLatin1String("N/A");
            enabled = a && !a->IsDV() && a->Duration() > 0;
        },
        Standard("_dvtype2.avi"),
        [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            const TSettingValues s = Settings().Values();
            TRecompressOptions options;
            options.ntsc = s.StandardDV == 1;
            options.wide = s.RatioDV == 1;
            options.audioRate = s.FrequenceDV == 0 ? 32000 : s.FrequenceDV == 1 ? 44100 : 48000;
            return cdm.BuildRecompressGraph(a.FullPath(), d, options);
        });
    conversion(
        CorrigerType2, QStringLiteral("CorrigerType2"), QStringLiteral("Corriger le DV type 2"),
        QStringLiteral("fixtype2"), QStringLiteral("ft"), udFinal, ufAdd,
        QStringLiteral("En train de corriger %s comme video de type 2"),
        QStringLiteral("Erreur pendant la correction de %s comme video de type 2"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = enabled = IsDV(a) && a->DVType() == 2;
        },
        Standard("_fixed.avi"),
        [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            return cdm.BuildFixType2Graph(a.FullPath(), d);
        });

    // ---- NTSC and PAL ----
    const auto standard = [&](TGraphCmd& cmd, bool toNtsc) {
        const QString target = toNtsc ? QStringLiteral("NTSC") : QStringLiteral("Pal");
        conversion(
            cmd, toNtsc ? QStringLiteral("ConvertirNTSC") : QStringLiteral("ConvertirPal"),
            QStringLiteral("Convertir en ") + target,
            toNtsc ? QStringLiteral("convertntsc") : QStringLiteral("convertpal"),
            toNtsc ? QStringLiteral("n") : QStringLiteral("p"), udFinal, ufAdd,
            QStringLiteral("En train de convertir %s en ") + target,
            QStringLiteral("Erreur pendant la conversion de %s en ") + target,
            [toNtsc](TEntry* e, bool& visible, bool& enabled) {
                const TaviFichier* a = Avi(e);
                visible = enabled =
                    IsDV(a) && a->System() == (toNtsc ? SYSTEM_625_50 : SYSTEM_525_60) && IsType2OrDvsd(a);
            },
            Standard(toNtsc ? "_ntsc.avi" : "_pal.avi"),
            [toNtsc, sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                const auto rate = sourceRate(a);
                // The time shift last confirmed for the display.
                const double shift = DisplaySettings().timeShift;
                // Both ways carry the source frames' dates, timecodes and aspect over:
                // a 12-sequence frame takes sequence 0's blocks for sequences 10 and 11,
                // and each frame the frame-rate change keeps carries its own record.
                auto setup = [=](TCdm& m) {
                    rate(m);
                    m.DVHeader().SetCopyHeaders(true);
                    m.DVHeader().SetTimeShift(shift);
                };
                return a.DVType() == 2 ? cdm.BuildStandardGraph2(a.FullPath(), d, toNtsc, setup)
                                       : cdm.BuildStandardGraph1(a.FullPath(), d, toNtsc, setup);
            });
    };
    standard(ConvertirNTSC, true);
    standard(ConvertirPal, false);

    // ---- burned-in datecode ----
    conversion(
        Incruster, QStringLiteral("Incruster"), QStringLiteral("Incruster dans le fichier"), QStringLiteral("inlay"),
        QStringLiteral("i"), udFinal, ufAdd, QStringLiteral("En train d'incruster dans %s"),
        QStringLiteral("Erreur pendant l'incrustation dans %s"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = true;
            enabled = IsDV(a) && IsType2OrDvsd(a);
        },
        [](TEntry* entry, const QStringList&, int) {
            // The entry becomes the overlay's file: its line templates are made for it.
            const TaviFichier* a = Avi(entry);
            if (!a) return QString();
            ApplyIncrustTexts(Settings().Values(), a);
            return ConversionDestination(a->FullPath(), QStringLiteral("_in.avi"));
        },
        [this, sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            const auto rate = sourceRate(a);
            const int alignment = IncrustAlignment;
            auto setup = [rate, alignment](TCdm& m) {
                rate(m);
                ApplyIncrustPlacement(Settings().Values(), alignment, m.Superposer());
                m.Superposer().SetActive(true);
            };
            const bool ntsc = a.System() == SYSTEM_525_60;
            return a.DVType() == 2 ? cdm.BuildInlayGraph2(a.FullPath(), d, ntsc, setup)
                                   : cdm.BuildInlayGraph1(a.FullPath(), d, ntsc, setup);
        });

    // ---- header rewrites ----
    const auto dvCondition = [](TEntry* e, bool& visible, bool& enabled) {
        visible = true;
        enabled = IsDV(Avi(e));
    };
    conversion(
        DecalerHoraire, QStringLiteral("DecalerHoraire"), QStringLiteral("Corriger le décalage horaire"),
        QStringLiteral("settimedifference"), QStringLiteral("e"), udFinal, ufAdd,
        QStringLiteral("En train d'appliquer un décalage horaire à %s"),
        QStringLiteral("Erreur pendant l'application d'un décalage horaire à %s"), dvCondition,
        [](TEntry* entry, const QStringList& params, int) {
            // An unreadable value names no destination; the build refuses it.
            double days = 0;
            if (!entry || !ParseDecimal(params.value(0), days)) return QString();
            return ConversionDestination(entry->FullPath(), TimeShiftSuffix(days));
        },
        [sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList& params) {
            const double days = DecimalParameter(params);
            const auto rate = sourceRate(a);
            return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
                m.DVHeader().SetTimeShift(days);
                m.DVHeader().SetCopyHeaders(false);
                rate(m);
            });
        },
        TActionValue::Float);
    const auto aspect = [&](TGraphCmd& cmd, bool wide) {
        conversion(
            cmd, wide ? QStringLiteral("Convertir16x9") : QStringLiteral("Convertir4x3"),
            wide ? QStringLiteral("Convertir en 16x9") : QStringLiteral("Convertir en 4x3"),
            wide ? QStringLiteral("convert16x9") : QStringLiteral("convert4x3"),
            wide ? QStringLiteral("16x9") : QStringLiteral("4x3"), udFinal, ufAdd,
            wide ? QStringLiteral("En train de convertir %s en 16x9")
                 : QStringLiteral("En train de convertir %s en 4x3"),
            wide ? QStringLiteral("Une erreur s'est produite pendant la conversion de %s en 16x9")
                 : QStringLiteral("Erreur pendant la conversion de %s en 4x3"),
            [wide](TEntry* e, bool& visible, bool& enabled) {
                const TaviFichier* a = Avi(e);
                visible = true;
                enabled = IsDV(a) && a->IsWide() != wide;
            },
            Standard(wide ? "_16x9.avi" : "_4x3.avi"),
            [wide, sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
                const auto rate = sourceRate(a);
                return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
                    m.DVHeader().SetTimeShift(0);
                    m.DVHeader().SetCopyHeaders(false);
                    m.DVHeader().SetAspect(true, wide);
                    rate(m);
                });
            });
    };
    aspect(Convertir16x9, true);
    aspect(Convertir4x3, false);
    conversion(
        IntroduireDatecode, QStringLiteral("IntroduireDatecode"), QStringLiteral("Introduire un datecode"),
        QStringLiteral("overwritedatecode"), QStringLiteral("od"), udFinal, ufAdd,
        QStringLiteral("En train d'introduire un datecode dans %s"),
        QStringLiteral("Erreur pendant l'introduction d'un datecode dans %s"), dvCondition, Standard("_datecode.avi"),
        [sourceRate](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList& params) -> TPipeline* {
            const double when = DecimalParameter(params);
            const auto rate = sourceRate(a);
            const QString info = QStringLiteral("Datecode introduit par %1 de %2 le %3")
                                     .arg(QStringLiteral("Kalvio"), QStringLiteral("Brezac"),
                                          FormatDateTimeOr(QStringLiteral("ddddd tt"), NowDateTime(), QString()));
            return cdm.BuildHeaderGraph(a.FullPath(), d, [=](TCdm& m) {
                m.DVHeader().SetIntroducedDate(when);
                m.DVHeader().SetIntroduce(true);
                m.DVHeader().SetCopyHeaders(false);
                rate(m);
                m.SetInfoText(info);
            });
        },
        TActionValue::Float);

    // ---- sound ----
    conversion(
        ExtraireAudio, QStringLiteral("ExtraireAudio"), QStringLiteral("Extraire l'audio"),
        QStringLiteral("extractaudio"), QStringLiteral("w"), udNone, ufNone,
        QStringLiteral("En train d'extraire l'audio de %s"), QStringLiteral("Erreur pendant l'extraction audio de %s"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible =
                !(IsDV(a) && a->DVType() == 1 && a->Codec().compare(QLatin1String("dvsd"), Qt::CaseInsensitive) != 0);
            enabled = a && a->AudioText() != QLatin1String("N/A") && !a->AudioText().isEmpty();
        },
        Standard(".wav"),
        [](TCdm& cdm, const TaviFichier& a, const QString& d, const QStringList&) {
            const int rate = SourceAudioRate(a);
            return cdm.BuildAudioGraph(a.FullPath(), d, [rate](TCdm& m) { m.SetAcmRate(0, rate); });
        });

    // ---- one file per scene ----
    conversion(
        CutScenes, QStringLiteral("CutScenes"), QStringLiteral("Découper en scènes"), QStringLiteral("cutscenes"),
        QStringLiteral("c"), udNone, ufAdd, QStringLiteral("En train d'extraire de %s la scène %d "),
        QStringLiteral("Erreur pendant le découpage en scènes de %s"),
        [](TEntry* e, bool& visible, bool& enabled) {
            const TaviFichier* a = Avi(e);
            visible = true;
            enabled = IsDV(a) && a->HasSceneFile();
        },
        [this](TEntry* entry, const QStringList&, int pass) {
            if (!entry) return QString();
            // A file's passes are decided one by one, the first before any runs: its scene
            // list is read there, whether or not that pass then runs, so that every pass
            // of the file comes from the file's own list.
            if (pass <= 1)
                if (const TaviFichier* avi = Avi(entry)) CutScenes.NbPasses = CutSceneList(*avi, true).scenes.Count();
            return ConversionDestination(entry->FullPath(), QStringLiteral("_scene_%1.avi").arg(pass));
        },
        nullptr);
    CutScenes.OnBuildGraph = [this](TEntry* entry, const QString& dest, const QStringList&, int pass) -> TPipeline* {
        const TaviFichier& avi = RequireAvi(entry);
        TCutScenes& cut = CutSceneList(avi, false);
        const int count = cut.scenes.Count();
        if (pass < 1 || pass > count) return nullptr;
        const TSceneClass& scene = cut.scenes.Scene(pass - 1);
        const int64_t first = scene.StartFrame, last = scene.EndFrame;
        const double fps = avi.FramesPerSecond();
        if (pass >= count) cutScenes_.reset();
        if (fps <= 0 || last <= first) throw ECommandError(QStringLiteral("Scène vide"));
        const int64_t frame = std::llround(kUnitsPerSecondF / fps);
        CutScenes.Debut = first * frame;
        CutScenes.Duree = (last - first) * frame;
        TCdm& cdm = Cdm();
        TPipeline* graph =
            avi.DVType() == 2 ? cdm.BuildCutGraph2(avi.FullPath(), dest) : cdm.BuildCutGraph1(avi.FullPath(), dest);
        if (!graph || !cdm.SetFrameRange(first, last, fps))
            throw ECommandError(cdm.LastError().isEmpty() ? QStringLiteral("Découpage impossible") : cdm.LastError());
        return graph;
    };
}

TdmAction::TCutScenes& TdmAction::CutSceneList(const TaviFichier& avi, bool readAgain)
{
    if (readAgain || !cutScenes_ || cutScenes_->path != avi.FullPath()) {
        auto cut = std::make_shared<TCutScenes>();
        cut->path = avi.FullPath();
        cut->video = std::make_unique<TSceneVideo>(TSceneVideo::FromEntry(avi));
        ReadSceneFile(ChangeExtension(avi.FullPath(), QStringLiteral(".scn")), cut->scenes, cut->video.get());
        cutScenes_ = std::move(cut);
    }
    return *cutScenes_;
}

} // namespace kalvio
