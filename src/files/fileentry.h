// The entry of a video file: what the AVI headers and the probe of the first frame tell of it,
// as the information panel, the sort orders, the commands and the name templates use it.
#pragma once

#include "files/listedfile.h"

namespace kalvio {

struct TProbeResults;

// System of a DV file.
enum : uint8_t { SYSTEM_625_50 = 0, SYSTEM_525_60 = 1, SYSTEM_UNKNOWN = 2 };

class TaviFichier : public TSRFichier {
public:
    TaviFichier() = default;
    // Looks the path up; when nothing is there the entry stays empty (no video part either).
    explicit TaviFichier(const QString& path);
    // `folder` ends with "/". Reads the headers and probes the file under the entry lock.
    TaviFichier(const QString& folder, const QFileInfo& record);

    QString SortText(const TSortIndex& index) const override; // adds "datecode", "timecode", "duree"

    // "þ" before the file was read, "ÿ" with neither video nor audio or when it cannot be read,
    // "N/A" for a DV file without recording date, else the datecode as "yyyymmddhhnnss".
    const QString& DatecodeStem() const { return datecodeStem_; }
    // In the datecode display format; "N/A" when missing, "-" for a file that is no DV.
    const QString& DatecodeText() const { return datecodeText_; }
    TDateTime Datecode() const { return datecode_; } // 0 when none

    // Time shift shown for the displayed entry (days) and its text.
    TDateTime DisplayShift() const { return displayShift_; }
    const QString& DisplayShiftText() const { return displayShiftText_; }
    void SetDisplayShift(TDateTime shift, const QString& text);

    // "hh.mm.ss.ff"; "N/A" when missing, "-" for a file that is no DV.
    const QString& TimecodeText() const { return timecodeText_; }
    const QString& Codec() const { return codec_; } // four characters or empty
    int32_t DVType() const { return dvType_; }      // 1 or 2 for a DV AVI file, else 0
    bool Type2Interleaved() const { return type2Interleaved_; }
    // The type as the information panel appends it to the codec: " (type 1)", " (type 2 iavs)",
    // " (type 2)", " (DV brut)" for a raw DV file or " (atypique)" for a DV file; empty otherwise.
    QString DVTypeText() const;
    // "720 x 576 (Pal" — width " x " height, then the system for a DV file; "N/A" without video.
    const QString& PictureText() const { return pictureText_; }
    // " 16x9)" or " 4x3)" for a DV file (closing the picture text's parenthesis), else empty.
    const QString& AspectText() const { return aspectText_; }
    int32_t Width() const { return width_; }
    // For a DV file the display height: width × 9 / 16 (16:9) or width × 3 / 4 (4:3).
    int32_t Height() const { return height_; }
    int64_t Duration() const { return duration_; } // 100-ns units
    const QString& DurationText() const { return durationText_; }
    int32_t FrameCount() const { return frameCount_; }
    double FramesPerSecond() const { return framesPerSecond_; }
    // "48000Hz 16 bits  stéréo"; "N/A" without audio.
    const QString& AudioText() const { return audioText_; }
    const QString& AudioDurationText() const { return audioDurationText_; }
    uint32_t DVVideoSource() const { return dvVideoSource_; }
    uint32_t VideoBitRate() const { return videoBitRate_; }
    // "PCM 192000 octets/s"; empty without audio.
    const QString& AudioFormatText() const { return audioFormatText_; }
    uint8_t System() const { return system_; }
    bool HasSceneFile() const { return hasSceneFile_; }
    bool HasSubtitleFile() const { return hasSubtitleFile_; }
    bool IsDV() const { return isDV_; }
    bool IsWide() const { return isWide_; }
    // A raw DV file (".dv", ".dif"): DV of neither AVI type (DVType() 0).
    bool IsRawDV() const { return rawDV_; }
    // A capture cut short: its headers announce more than the file holds. FrameCount() and
    // Duration() then count the frames that can be read.
    bool CutShort() const { return cutShort_; }
    int32_t ReadableFrames() const { return readableFrames_; }
    int32_t AnnouncedFrames() const { return announcedFrames_; }
    // "Fichier tronqué : N images lisibles sur M annoncées"; empty for a whole file.
    QString TruncatedText() const;
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t BitsPerSample() const { return bitsPerSample_; }
    const QString& ChannelText() const { return channelText_; }
    const QString& DatecodeKey() const { return datecodeKey_; }
    const QString& TimecodeKey() const { return timecodeKey_; }
    const QString& DurationKey() const { return durationKey_; }

private:
    void BuildVideo();
    void ReadHeaders();
    bool RunProbe(TProbeResults& results);
    void TakeVideo(const TProbeResults& r);
    void TakeAudio(const TProbeResults& r);
    void TakeDV(const TProbeResults& r);
    void TakeReadableFrames();

    QString datecodeStem_, datecodeText_;
    TDateTime datecode_ = 0;
    TDateTime displayShift_ = 0;
    QString displayShiftText_;
    QString timecodeText_;
    QString codec_;
    int32_t dvType_ = 0;
    bool type2Interleaved_ = false;
    QString pictureText_, aspectText_;
    int32_t width_ = 0, height_ = 0;
    bool guess525_ = false;
    int64_t duration_ = 0;
    QString durationText_;
    int32_t frameCount_ = 0;
    double framesPerSecond_ = 0;
    QString audioText_, audioDurationText_;
    uint32_t dvVideoSource_ = 0;
    uint32_t videoBitRate_ = 0;
    QString audioFormatText_;
    uint8_t system_ = SYSTEM_UNKNOWN;
    bool hasSceneFile_ = false, hasSubtitleFile_ = false, isDV_ = false, isWide_ = false;
    bool rawDV_ = false, cutShort_ = false;
    int32_t readableFrames_ = 0, announcedFrames_ = 0;
    uint32_t sampleRate_ = 0, bitsPerSample_ = 0;
    QString channelText_;
    QString datecodeKey_, timecodeKey_, durationKey_;
};

// Whether the list takes files of that extension (with its dot, any letter case): ".avi", and
// the raw DV of Linux capture tools, ".dv" and ".dif".
bool IsVideoExtension(const QString& extension);

// The class of the entries the command engine rebuilds.
class TAfficherFichier : public TaviFichier {
public:
    using TaviFichier::TaviFichier;
};

} // namespace kalvio
