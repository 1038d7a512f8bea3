/*
 * Recognises a raw DV file and fills a TProbeResults from its first frame and its length.
 * ProbeRawDV checks the name first, so a file with another extension is never opened, then has
 * TDVFrameReader confirm the content. IsRawDVFile makes the content check alone, whatever the
 * name. The reader is local to each call, so no state is kept between them.
 */
#include "analysis/rawdvprobe.h"

#include <vector>

#include "avi/dvframereader.h"
#include "avi/riff.h"
#include "dv/dvframemeta.h"

namespace kalvio {

bool HasRawDVExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A slash after the last dot means the dot belongs to a directory: "/a.dv/clip" has no
    // extension.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0) return false;
    const QStringView extension = QStringView(path).mid(dot);
    return extension.compare(QLatin1String(".dv"), Qt::CaseInsensitive) == 0
           || extension.compare(QLatin1String(".dif"), Qt::CaseInsensitive) == 0;
}

bool IsRawDVFile(const QString& path)
{
    TDVFrameReader reader;
    return reader.open(path) && reader.source() == TDVFrameReader::Source::RawDV;
}

bool ProbeRawDV(const QString& path, TProbeResults& results)
{
    // Cleared before the first return, and assigned again only at the end, so that no failure
    // leaves half-filled results.
    results = TProbeResults{};
    if (!HasRawDVExtension(path)) return false;
    TDVFrameReader reader;
    if (!reader.open(path) || reader.source() != TDVFrameReader::Source::RawDV) return false;
    DVFrameLocation first;
    if (!reader.next(first)) return false;
    const int sequences = DVSequenceCount(first.size);
    std::vector<uint8_t> frame(first.size);
    if (sequences == 0 || !reader.read(first, frame.data(), frame.size())) return false;
    const DVFrameMeta meta = DecodeFrameMeta(frame.data(), sequences);

    const bool is525 = sequences == 10;
    const int64_t period = is525 ? DV_FRAME_DURATION_525 : DV_FRAME_DURATION_625;
    // Every frame is taken to be as long as the first, and a partial last one is dropped: 300000
    // bytes of 120000-byte frames count as 2.
    const uint64_t frames = reader.fileSize() / first.size;
    TProbeResults r;
    r.rawDV = true;
    r.dvFound = true;
    r.streamCount = 1;
    r.videoFound = true;
    r.video.compression = riff::fourcc("dvsd");
    r.video.width = 720;
    r.video.height = is525 ? 480 : 576;
    r.video.avgTimePerFrame = period;
    r.video.bitCount = 24;
    r.video.sizeImage = first.size;
    // Worked in 64 bits, as the product passes 32: a 144000-byte frame lasting 400000 units gives
    // 28800000 bits per second.
    r.video.bitRate = uint32_t(uint64_t(first.size) * 8 * 10000000 / uint64_t(period));
    r.videoDuration = int64_t(frames) * period;
    if (meta.hasAudio && meta.audio.sampleRate > 0) {
        // The DV splitter delivers the sound as 16-bit PCM, 12-bit sound included.
        r.audioFound = true;
        r.audio.formatTag = 1;
        r.audio.channels = uint16_t(meta.audio.channels);
        r.audio.samplesPerSec = meta.audio.sampleRate;
        r.audio.bitsPerSample = 16;
        // Two bytes per sample and channel: stereo gives 4, so 48000 Hz makes 192000 bytes per
        // second below.
        r.audio.blockAlign = uint16_t(r.audio.channels * 2);
        r.audio.avgBytesPerSec = r.audio.samplesPerSec * r.audio.blockAlign;
        r.audioDuration = r.videoDuration;
    }
    r.firstDateValid = meta.hasDatecode;
    r.firstDateTime = meta.hasDatecode ? meta.datecode : 0;
    r.firstTimecodeValid = meta.hasTimecode;
    r.firstTimecode = meta.timecode;
    r.firstWide = meta.hasWide && meta.wide;
    results = r;
    return true;
}

} // namespace kalvio
