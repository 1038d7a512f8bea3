// The pack decoding of one DV frame in memory: the input is the frame (cut or completed with
// zeros to the size of its system: 525/60 up to 120000 bytes, 625/50 above), decoded whole and
// from its first DIF sequence alone, its sound read back, its header checked for re-encoding.
#include "fuzzsupport.h"

#include <cstring>
#include <vector>

#include "dv/dvaudio.h"
#include "dv/dvframemeta.h"
#include "dv/dvsegment.h"

using namespace kalvio;

namespace {

bool SameMeta(const DVFrameMeta& a, const DVFrameMeta& b)
{
    const auto& x = a.recDateTime;
    const auto& y = b.recDateTime;
    return a.hasRecDateTime == b.hasRecDateTime && x.year == y.year && x.month == y.month && x.day == y.day
           && x.hour == y.hour && x.minute == y.minute && x.second == y.second && a.hasDatecode == b.hasDatecode
           && a.datecode == b.datecode && a.hasTimecode == b.hasTimecode && a.timecode.hours == b.timecode.hours
           && a.timecode.minutes == b.timecode.minutes && a.timecode.seconds == b.timecode.seconds
           && a.timecode.frames == b.timecode.frames && a.hasWide == b.hasWide && a.wide == b.wide
           && a.hasSystem == b.hasSystem && a.is525 == b.is525 && a.hasAudio == b.hasAudio
           && a.audio.sampleRate == b.audio.sampleRate && a.audio.bitsPerSample == b.audio.bitsPerSample
           && a.audio.channels == b.audio.channels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int n = size > size_t(DV_FRAME_SIZE_525) ? 12 : 10;
    const size_t frameSize = size_t(n) * DV_SEQUENCE_SIZE;
    // Buffers of the exact sizes the decoders are promised, so that a read past them is seen.
    std::vector<uint8_t> frame(frameSize, 0);
    if (size > 0) std::memcpy(frame.data(), data, std::min(size, frameSize));
    fuzz::Use(DVSequenceCount(size));

    const DVFrameMeta whole = DecodeFrameMeta(frame.data(), n);
    if (whole.hasDatecode) KALVIO_FUZZ_CHECK(whole.hasRecDateTime);

    const std::vector<uint8_t> sequence0(frame.begin(), frame.begin() + DV_SEQUENCE_SIZE);
    DVFrameMeta first;
    if (DecodeFrameMetaFromFirstSequence(sequence0.data(), first)) KALVIO_FUZZ_CHECK(SameMeta(first, whole));

    TDVAudioSamples sound;
    if (ReadDVAudio(frame.data(), n, sound)) {
        KALVIO_FUZZ_CHECK(sound.samples >= DVAudioMinSamples(n == 10, sound.sampleRate));
        KALVIO_FUZZ_CHECK(sound.samples <= DVAudioMaxSamples(n == 10, sound.sampleRate));
        KALVIO_FUZZ_CHECK(sound.pair[0].size() == size_t(sound.samples) * 2);
        KALVIO_FUZZ_CHECK(sound.pair[1].size() == (sound.twelveBit ? size_t(sound.samples) * 2 : 0));
    }

    TDVVideoSystem system;
    if (DVPatchableFrame(frame.data(), frame.size(), system)) KALVIO_FUZZ_CHECK(DVSequences(system) == n);
    if (size > 0) fuzz::Use(DVPatchableFrame(data, size, system));
    return 0;
}
