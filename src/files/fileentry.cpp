/*
 * Builds the list entry of a video file: its texts, figures and sort keys. BuildVideo() reads the
 * AVI headers, runs the shared probe under the entry lock, then passes the results through
 * TakeVideo(), TakeAudio() and, for DV, TakeDV(). The order matters: the sound's duration text
 * needs the picture's frame rate, and TakeDV() rewrites texts the other two made. For a file cut
 * short, TakeReadableFrames() then replaces the announced length with the frames found. The sort
 * keys come last, from the final values.
 */
#include "files/fileentry.h"

#include <cmath>
#include <limits>

#include "analysis/probeformats.h"
#include "analysis/rawdvprobe.h"
#include "avi/aviinfo.h"
#include "avi/avipatch.h"
#include "avi/dvframereader.h"
#include "avi/riff.h"
#include "files/entryprobe.h"
#include "files/settings.h"
#include "text/dateformat.h"
#include "text/displayformats.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

const QString kNotAvailable = QStringLiteral("N/A");
// Stems that stand in for a date at the head of the datecode key. By code point, digits come
// first, then "N/A", then this one for files without DV data, then the unreadable ones.
const QString kStemBuilt = QStringLiteral("þ");
const QString kStemUnreadable = QStringLiteral("ÿ");
// Fixed width with the largest unit first, so that comparing keys as text compares the dates.
const QString kSortKeyDate = QStringLiteral("yyyymmddhhnnss");

QString ChannelCountText(uint16_t channels)
{
    switch (channels) {
    case 0: return QStringLiteral("aucun canal");
    case 1: return QStringLiteral(" mono");
    case 2: return QStringLiteral(" stéréo");
    default: return QStringLiteral(" stéréo (%1)").arg(channels);
    }
}

// Rounds halves to even, as the frame counts and rates of the file list always have.
int64_t RoundToInt64(double v)
{
    // Just under 2^63 (about 9.22e18), so the cast to int64_t cannot overflow; infinities and NaN
    // give 0.
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(v)) return 0;
    return int64_t(std::nearbyint(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

// Clamps to the range's ends instead of wrapping to a number of the other sign.
int32_t ToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// False as soon as one of the four bytes is a control character, as in code 0 of uncompressed
// pictures, which has no letters to show.
bool PrintableCode(uint32_t code)
{
    for (int i = 0; i < 4; ++i)
        if (((code >> (8 * i)) & 0xFF) < 0x20) return false;
    return true;
}

// The frames the headers announce: the OpenDML total, else the main header's, else the video
// stream's length.
int32_t AnnouncedFrameCount(const TAviParam& avi)
{
    if (avi.hasExtendedHeader() && avi.extendedHeader().totalFrames() > 0)
        return ToInt32(avi.extendedHeader().totalFrames());
    if (avi.mainHeader().totalFrames() > 0) return ToInt32(avi.mainHeader().totalFrames());
    const int video = avi.videoStreamIndex();
    return video >= 0 ? ToInt32(avi.streams()[size_t(video)].length()) : 0;
}

} // namespace

bool IsVideoExtension(const QString& extension)
{
    return extension.compare(QLatin1String(".avi"), Qt::CaseInsensitive) == 0 || HasRawDVExtension(extension);
}

TaviFichier::TaviFichier(const QString& path) : TSRFichier(path)
{
    if (Found()) BuildVideo();
}

TaviFichier::TaviFichier(const QString& folder, const QFileInfo& record) : TSRFichier(folder, record) { BuildVideo(); }

void TaviFichier::BuildVideo()
{
    // The probe leaves its results in one place for the whole process.
    std::lock_guard lock(EntryLock());

    // Starting values, which a readable file without DV data keeps; ReadHeaders(), a failed probe
    // and TakeDV() replace them.
    displayShift_ = 0;
    datecodeText_ = QStringLiteral("-");
    timecodeText_ = QStringLiteral("-");
    datecodeStem_ = kStemBuilt;
    system_ = SYSTEM_UNKNOWN;

    const QString withoutExtension = FullPath().left(FullPath().size() - Extension().size());
    hasSceneFile_ = QFileInfo(withoutExtension + QStringLiteral(".scn")).isFile();
    hasSubtitleFile_ = QFileInfo(withoutExtension + QStringLiteral(".srt")).isFile();

    // Must precede TakeVideo(): the header's codec stays when the probe's code is not printable.
    ReadHeaders();

    TProbeResults results;
    if (!RunProbe(results)) {
        // Nothing of a failed probe is trusted: the entry shows a file with no streams.
        results = TProbeResults{};
        datecodeText_.clear();
        timecodeText_.clear();
        datecodeStem_ = kStemUnreadable;
    }
    // Also run with the emptied results of a failed probe, which is how the "N/A" texts get set.
    TakeVideo(results);
    TakeAudio(results);
    if (audioText_ == kNotAvailable && pictureText_ == kNotAvailable) datecodeStem_ = kStemUnreadable;
    isDV_ = results.dvFound;
    rawDV_ = results.rawDV;
    if (isDV_) TakeDV(results);
    // After TakeDV(), whose exact frame rate it may use, and before durationKey_, which needs the
    // corrected duration.
    if (cutShort_) TakeReadableFrames();

    // AlphaKey() orders the entries that share the same datecode, timecode or duration.
    datecodeKey_ = datecodeStem_ + AlphaKey();
    timecodeKey_ = timecodeText_ + AlphaKey();
    // Padded to twelve digits so that text order is numeric order: one minute, 600000000 units of
    // 100 ns, gives "000600000000".
    durationKey_ = QString::asprintf("%.12lld", static_cast<long long>(duration_)) + AlphaKey();
}

void TaviFichier::ReadHeaders()
{
    const TFriendlyAviParam avi(FullPath());
    cutShort_ = avi.cutShort();
    // Needed only for the message of TruncatedText(), which is empty for a whole file.
    if (cutShort_) announcedFrames_ = AnnouncedFrameCount(avi);
    if (avi.valid()) {
        codec_ = QString::fromLatin1(avi.videoCodec());
    } else {
        datecodeText_.clear();
        timecodeText_.clear();
        datecodeStem_ = kStemUnreadable;
        codec_.clear();
    }
}

bool TaviFichier::RunProbe(TProbeResults& results)
{
    IFileProbe& probe = FileProbe();
    // Copies the results at once, since the probe has a single set for the process. An exception
    // counts as a refusal, so that it does not escape from the entry's constructor.
    const auto attempt = [&](uint32_t handler) {
        try {
            if (!probe.Probe(FullPath(), handler)) return false;
            results = probe.Results();
            return true;
        } catch (...) {
            return false;
        }
    };
    if (attempt(0)) return true;
    // A DV stream whose header names another DV code is often refused by the decoders; it is
    // read again as "dvsd". The override lives in the probe's view of the file only: the file
    // is never opened for writing.
    constexpr uint32_t dvsd = riff::fourcc("dvsd");
    // The file already says "dvsd", so the override would change nothing.
    if (ReadAviCodec(FullPath()) == dvsd) return false;
    return attempt(dvsd);
}

void TaviFichier::TakeVideo(const TProbeResults& r)
{
    if (!r.videoFound) {
        codec_.clear();
        pictureText_ = kNotAvailable;
        framesPerSecond_ = 0;
        width_ = height_ = 0;
        return;
    }
    const TVideoFormat& v = r.video;
    if (PrintableCode(v.compression)) codec_ = QString::fromLatin1(riff::fourccText(v.compression));
    aspectText_.clear();
    pictureText_ = QStringLiteral("%1 x %2").arg(v.width).arg(v.height);
    width_ = v.width;
    height_ = v.height;
    // 480 lines divide by 60 and 576 do not. TakeDV() relies on this when there is no source word
    // to tell the system.
    guess525_ = v.height % 60 == 0;
    // A format without frame period gives no rate and no frame count.
    const int64_t period = v.avgTimePerFrame > 0 ? v.avgTimePerFrame : 0;
    // Periods are in units of 100 ns, and the rate is rounded to hundredths: 400000 gives 2500, so
    // 25; 333667 gives 2997, so 29.97.
    framesPerSecond_ = period ? double(RoundToInt64(1e9 / double(period))) / 100 : 0;
    frameCount_ = period ? ToInt32(RoundToInt64(double(r.videoDuration) / double(period))) : 0;
    duration_ = r.videoDuration;
    durationText_ = FrameDurationText(period, duration_);
    videoBitRate_ = v.bitRate;
}

void TaviFichier::TakeAudio(const TProbeResults& r)
{
    if (!r.audioFound) {
        audioText_ = kNotAvailable;
        audioFormatText_.clear();
        audioDurationText_.clear();
        return;
    }
    const TWaveFormat& a = r.audio;
    sampleRate_ = a.samplesPerSec;
    bitsPerSample_ = a.bitsPerSample;
    audioText_ = QString::number(sampleRate_) + QStringLiteral("Hz ");
    if (bitsPerSample_ > 0) audioText_ += QString::number(bitsPerSample_) + QStringLiteral(" bits ");
    // Kept apart from audioText_ because TakeDV() rebuilds that text for 12-bit sound.
    channelText_ = ChannelCountText(a.channels);
    audioText_ += channelText_;
    audioFormatText_ = AudioFormatName(a.formatTag) + QLatin1Char(' ') + QString::number(a.avgBytesPerSec)
                       + QStringLiteral(" octets/s");
    // Needs the rate set by TakeVideo(); without one the duration cannot be given in frames.
    audioDurationText_ = framesPerSecond_ != 0
                             ? FrameDurationText(RoundToInt64(kUnitsPerSecondF / framesPerSecond_), r.audioDuration)
                             : MsDurationText(r.audioDuration);
}

void TaviFichier::TakeReadableFrames()
{
    // What the file holds, not what its headers announce: the frames a reader finds in it.
    TDVFrameReader reader;
    // A file the reader cannot open counts as having no readable frame. The count is clamped
    // before it is narrowed.
    readableFrames_ = reader.open(FullPath())
                          ? int32_t(std::min<uint64_t>(reader.countFrames(), std::numeric_limits<int32_t>::max()))
                          : 0;
    const int64_t period = framesPerSecond_ > 0 ? RoundToInt64(kUnitsPerSecondF / framesPerSecond_) : 0;
    frameCount_ = readableFrames_;
    // 100 readable frames at 25 a second last 100 × 400000 = 40000000 units, four seconds. Without
    // a rate, the duration is 0.
    duration_ = int64_t(readableFrames_) * period;
    durationText_ = FrameDurationText(period, duration_);
}

QString TaviFichier::TruncatedText() const
{
    if (!cutShort_) return {};
    return QStringLiteral("Fichier tronqué : %1 images lisibles sur %2 annoncées")
        .arg(readableFrames_)
        .arg(announcedFrames_);
}

void TaviFichier::TakeDV(const TProbeResults& r)
{
    // The system a frame's size tells.
    const auto systemFromFrames = [this] {
        // The bracket opened here is closed by aspectText_, so the two together read "720 x 576
        // (Pal 16x9)".
        if (guess525_) {
            pictureText_ += QStringLiteral(" (NTSC");
            system_ = SYSTEM_525_60;
        } else {
            pictureText_ += QStringLiteral(" (Pal");
            system_ = SYSTEM_625_50;
        }
    };
    if (r.rawDV) {
        // A raw DV stream: DV of neither AVI type.
        dvType_ = 0;
        systemFromFrames();
    } else if (r.interleavedFound) {
        // Type 1 has the interleaved stream alone; type 2 has its sound in a stream of its own as
        // well.
        dvType_ = r.streamCount >= 2 ? 2 : 1;
        type2Interleaved_ = dvType_ == 2;
        // The VAUX source word: its 50/60 bit tells the system.
        dvVideoSource_ = riff::le32(r.dvFormatBlock + 16);
        if (dvVideoSource_ & (1u << 21)) {
            pictureText_ += QStringLiteral(" (Pal");
            system_ = SYSTEM_625_50;
            framesPerSecond_ = 25;
        } else {
            pictureText_ += QStringLiteral(" (NTSC");
            system_ = SYSTEM_525_60;
            // Replaces the rate TakeVideo() rounded to 29.97. The frame count it worked out from
            // the period stays.
            framesPerSecond_ = 30000.0 / 1001;
        }
    } else {
        // DV that is neither raw nor interleaved is a plain video stream, hence type 2, with only
        // the picture's height to tell the system.
        dvType_ = 2;
        systemFromFrames();
    }

    isWide_ = r.firstWide;
    aspectText_ = isWide_ ? QStringLiteral(" 16x9)") : QStringLiteral(" 4x3)");
    // The height at which the picture shows in its proportions, from the width: 720 gives 405 in
    // 16:9 and 540 in 4:3. pictureText_ keeps the stored number of lines.
    height_ = int32_t(isWide_ ? int64_t(width_) * 9 / 16 : int64_t(width_) * 3 / 4);

    if (r.firstDateValid) {
        datecode_ = r.firstDateTime;
        datecodeText_ = FormatDateTimeOr(Settings().FormatAfficherDatecode(), datecode_, kNotAvailable);
        datecodeStem_ = FormatDateTimeOr(kSortKeyDate, datecode_, kNotAvailable);
    } else {
        datecodeText_ = kNotAvailable;
        datecodeStem_ = kNotAvailable;
    }

    // DV carries 12-bit sound at 32 kHz, delivered as 16-bit samples.
    if (sampleRate_ == 32000 && bitsPerSample_ == 16)
        audioText_ = QString::number(sampleRate_) + QStringLiteral("Hz 12(16) bits ") + channelText_;

    if (r.firstTimecodeValid) {
        const TDVTimecode& t = r.firstTimecode;
        // Two digits per field, hours first, because timecodeKey_ starts with this text and is
        // compared as text.
        timecodeText_ = QString::asprintf("%.2d.%.2d.%.2d.%.2d", int(int8_t(t.hours)), int(t.minutes), int(t.seconds),
                                          int(t.frames));
    } else {
        timecodeText_ = kNotAvailable;
    }
}

// Only stored: datecode_ and the datecode sort key stay those of the recording.
void TaviFichier::SetDisplayShift(TDateTime shift, const QString& text)
{
    displayShift_ = shift;
    displayShiftText_ = text;
}

QString TaviFichier::DVTypeText() const
{
    if (!isDV_) return {};
    // Tested before dvType_, which is 0 for a raw stream and would end in the last answer.
    if (rawDV_) return QStringLiteral(" (DV brut)");
    if (dvType_ == 1) return QStringLiteral(" (type 1)");
    if (dvType_ == 2) return type2Interleaved_ ? QStringLiteral(" (type 2 iavs)") : QStringLiteral(" (type 2)");
    return QStringLiteral(" (atypique)");
}

QString TaviFichier::SortText(const TSortIndex& index) const
{
    // These three columns use the keys BuildVideo() prepared; the others are left to the base
    // class.
    if (index.key == QLatin1String("datecode")) return datecodeKey_;
    if (index.key == QLatin1String("timecode")) return timecodeKey_;
    if (index.key == QLatin1String("duree")) return durationKey_;
    return TSRFichier::SortText(index);
}

} // namespace kalvio
