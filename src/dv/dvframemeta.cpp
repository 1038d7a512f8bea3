#include "dv/dvframemeta.h"

namespace kalvio {

namespace {

void decodeInto(const uint8_t* frame, int n, DVFrameMeta& m)
{
    m.hasRecDateTime = DecodeRecDateTime(frame, n, m.recDateTime);
    m.hasDatecode = m.hasRecDateTime && RecDateTimeToDateTime(m.recDateTime, m.datecode);
    m.hasTimecode = DecodeTimecode(frame, n, m.timecode);
    m.hasWide = DecodeWideScreen(frame, n, m.wide);
    m.hasSystem = DecodeSystem(frame, m.is525);
    m.hasAudio = DecodeAudioFormat(frame, n, m.audio);
}

} // namespace

DVFrameMeta DecodeFrameMeta(const uint8_t* frame, int n)
{
    DVFrameMeta m;
    decodeInto(frame, n, m);
    return m;
}

bool DecodeFrameMetaFromFirstSequence(const uint8_t* sequence0, DVFrameMeta& meta)
{
    // Searches stop at the first match and visit sequence 0 first: what is found there is what
    // the whole frame gives. The date needs both packs by search, or else the fallback would
    // answer for packs that later sequences may hold.
    uint8_t pack[5];
    if (!FindPack(sequence0, DV_PACK_REC_TIME, 1, pack) || !FindPack(sequence0, DV_PACK_REC_DATE, 1, pack))
        return false;
    DVFrameMeta m;
    decodeInto(sequence0, 1, m);
    if (!m.hasTimecode || !m.hasWide || !m.hasAudio) return false;
    meta = m;
    return true;
}

} // namespace kalvio
