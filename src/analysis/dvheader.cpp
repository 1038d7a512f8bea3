#include "analysis/dvheader.h"

#include <cmath>
#include <cstring>

#include "dv/dvcodes.h"

namespace kalvio {

namespace {

constexpr int LEADING_BLOCKS = METADATA_BLOCK_BYTES / DV_BLOCK_SIZE; // header, 2 subcode, 3 VAUX
constexpr int BLOCK_ID_BYTES = 3;

// The packs hold whole seconds: the value is read to the millisecond (which absorbs the rounding
// of a day fraction) and the milliseconds dropped.
bool splitDateTime(TDateTime value, TDVRecDateTime& dt)
{
    DateTimeParts p;
    if (!DecodeDateTime(value, p)) return false;
    dt.year = p.year;
    dt.month = uint8_t(p.month);
    dt.day = uint8_t(p.day);
    dt.hour = uint8_t(p.hour);
    dt.minute = uint8_t(p.minute);
    dt.second = uint8_t(p.second);
    return true;
}

// The source's leading blocks over those of sequence `seq`; the target keeps its own block
// identifiers (section type, sequence and block numbers), so that a block taken from another
// sequence still says where it stands.
void copyLeadingBlocks(uint8_t* seq, const uint8_t* source)
{
    for (int b = 0; b < LEADING_BLOCKS; ++b) {
        const int at = b * DV_BLOCK_SIZE;
        std::memcpy(seq + at + BLOCK_ID_BYTES, source + at + BLOCK_ID_BYTES, DV_BLOCK_SIZE - BLOCK_ID_BYTES);
    }
}

} // namespace

void Tdv_DVheader::Reset()
{
    std::lock_guard lock(mutex_);
    params_ = TDVHeaderParams{};
    frames525_ = frames625_ = 0;
}

TDVHeaderParams Tdv_DVheader::Params() const
{
    std::lock_guard lock(mutex_);
    TDVHeaderParams p = params_;
    p.IntroducedDate = introducedNow();
    return p;
}

void Tdv_DVheader::SetParams(const TDVHeaderParams& params)
{
    std::lock_guard lock(mutex_);
    params_ = params;
    frames525_ = frames625_ = 0;
}

void Tdv_DVheader::SetCopyHeaders(bool on)
{
    std::lock_guard lock(mutex_);
    params_.CopyHeaders = on;
}

void Tdv_DVheader::SetTimeShift(double days)
{
    std::lock_guard lock(mutex_);
    params_.TimeShift = std::isfinite(days) ? days : 0;
}

void Tdv_DVheader::SetAspect(bool on, bool wide)
{
    std::lock_guard lock(mutex_);
    params_.SetAspect = on;
    params_.Wide = wide;
}

void Tdv_DVheader::SetIntroduce(bool on)
{
    std::lock_guard lock(mutex_);
    params_.Introduce = on;
}

void Tdv_DVheader::SetIntroducedDate(TDateTime when)
{
    std::lock_guard lock(mutex_);
    params_.IntroducedDate = when;
    frames525_ = frames625_ = 0;
}

TDateTime Tdv_DVheader::IntroducedDate() const
{
    std::lock_guard lock(mutex_);
    return introducedNow();
}

TDateTime Tdv_DVheader::introducedNow() const
{
    // Counted from the value set, not added up frame by frame: no drift over long files.
    const double seconds = double(frames525_) * 1001.0 / 30000.0 + double(frames625_) / 25.0;
    return params_.IntroducedDate + seconds / 86400.0;
}

void Tdv_DVheader::Transform(uint8_t* data, size_t size, const TMetadataBlock* blocks, int blockCount)
{
    const int n = DVSequenceCount(size);
    if (n == 0 || !data) return;
    std::lock_guard lock(mutex_);
    const TDVHeaderParams& p = params_;

    if (p.CopyHeaders && blocks && blockCount > 0) {
        const uint8_t system = n == 10 ? 0x3F : 0xBF;
        for (int i = 0; i < n; ++i) {
            uint8_t* seq = data + size_t(i) * DV_SEQUENCE_SIZE;
            copyLeadingBlocks(seq, blocks[i < blockCount ? i : 0].bytes);
            seq[3] = system;
        }
    }

    if (p.TimeShift != 0) {
        TDVRecDateTime dt;
        TDateTime when;
        if (DecodeRecDateTime(data, n, dt) && RecDateTimeToDateTime(dt, when) && splitDateTime(when + p.TimeShift, dt))
            StampRecDateTime(data, n, dt);
    }

    if (p.SetAspect) StampWideScreen(data, n, p.Wide);

    if (p.Introduce) {
        TDVRecDateTime dt;
        if (splitDateTime(introducedNow(), dt)) StampRecDateTime(data, n, dt);
        ++(n == 10 ? frames525_ : frames625_);
    }
}

} // namespace kalvio
