// The AVI header reader (TFriendlyAviParam) over any file, and the stream formats read from
// what it kept: everything the file list and the probe ask of it.
#include "fuzzsupport.h"

#include "avi/aviinfo.h"
#include "avi/streamformats.h"

using namespace kalvio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::WorkPath(QStringLiteral("entree.avi"));
    if (!fuzz::WriteInput(path, data, size)) return 0;

    const TFriendlyAviParam avi(path);
    fuzz::Use(avi.valid());
    fuzz::Use(avi.videoCodec());
    fuzz::Use(avi.videoCodecCode());
    const TAviMainHeader& main = avi.mainHeader();
    KALVIO_FUZZ_CHECK(main.size <= main.bytes.size());
    fuzz::Use(main.microSecPerFrame() + main.totalFrames() + main.streams() + main.width() + main.height());
    KALVIO_FUZZ_CHECK(avi.extendedHeader().size <= avi.extendedHeader().bytes.size());
    fuzz::Use(avi.extendedHeader().totalFrames());

    // Stream numbers are two decimal digits in chunk identifiers: no more streams than that.
    const auto& streams = avi.streams();
    KALVIO_FUZZ_CHECK(streams.size() <= 100);
    KALVIO_FUZZ_CHECK(avi.videoStreamIndex() >= -1 && avi.videoStreamIndex() < int(streams.size()));
    KALVIO_FUZZ_CHECK(avi.audioStreamIndex() >= -1 && avi.audioStreamIndex() < int(streams.size()));
    KALVIO_FUZZ_CHECK(avi.indexKind() <= 4);
    KALVIO_FUZZ_CHECK(avi.moviePosition() >= 0 && uint64_t(avi.moviePosition()) <= size);
    KALVIO_FUZZ_CHECK(avi.legacyIndexPosition() >= 0 && uint64_t(avi.legacyIndexPosition()) <= size);
    if (avi.videoStreamIndex() < 0) KALVIO_FUZZ_CHECK(avi.videoCodecCode() == 0);

    for (const TAvistream& s : streams) {
        KALVIO_FUZZ_CHECK(s.headerSize <= s.header.size());
        KALVIO_FUZZ_CHECK(s.formatSize <= s.format.size() && s.formatSize <= s.formatChunkSize);
        fuzz::Use(s.type() ^ s.handler() ^ s.flags() ^ s.scale() ^ s.rate() ^ s.start() ^ s.length());
        fuzz::Use(s.hasIndex() ? s.indexType() : 0);
        TVideoFormat video;
        if (VideoFormatOf(s, video)) {
            KALVIO_FUZZ_CHECK(video.height >= 0); // the picture's height, whichever way its rows run
            fuzz::Use(video);
        }
        TWaveFormat wave;
        if (WaveFormatOf(s, wave)) fuzz::Use(wave);
    }
    return 0;
}
