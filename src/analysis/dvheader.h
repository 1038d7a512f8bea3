// DV header filter: rewrites the metadata of DV frames in place without touching the compressed
// picture or sound. It can carry the source frame's header, subcode and VAUX blocks over into a
// frame that was encoded again, shift the recording date and time, set the 4:3 or 16:9 aspect,
// and write a recording date and time of its own that advances frame by frame.
//
// Plain C++: the media element (kalviodvheader) hands it each frame with the frame's own record
// (the leading blocks the datecode detector kept for that very frame, carried by the buffer).
//
// Threads: the parameters are set while no stream runs; Transform runs on the streaming thread.
// A mutex keeps a reader of IntroducedDate safe during a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "analysis/dvframeinfo.h"
#include "text/datetime.h"

namespace kalvio {

struct TDVHeaderParams {
    bool CopyHeaders = true;      // copy the source frame's leading blocks into each frame
    double TimeShift = 0;         // days added to the recording date and time
    bool SetAspect = false;       // rewrite the display aspect…
    bool Wide = false;            // …to 16:9 when on, 4:3 when off
    bool Introduce = false;       // write IntroducedDate as recording date and time
    TDateTime IntroducedDate = 0; // date-time written into the next frame
};

class Tdv_DVheader {
public:
    static constexpr const char* FilterName = "Brezac cf_DVHeader";
    static constexpr const char* ClassId = "{60FF9D56-EC15-4F17-A2AB-9DA99CD9D0DC}";

    Tdv_DVheader() = default;
    Tdv_DVheader(const Tdv_DVheader&) = delete;
    Tdv_DVheader& operator=(const Tdv_DVheader&) = delete;

    // Back to the creation values: header copying on, no shift, no aspect, no introduction.
    void Reset();

    TDVHeaderParams Params() const;
    void SetParams(const TDVHeaderParams& params);
    void SetCopyHeaders(bool on);
    void SetTimeShift(double days);
    // Aspect rewriting on or off, and the aspect written when on.
    void SetAspect(bool on, bool wide);
    void SetIntroduce(bool on);
    void SetIntroducedDate(TDateTime when);
    // The date-time the next frame gets: the value set, advanced by the frames stamped since.
    TDateTime IntroducedDate() const;

    // Rewrites one sample in place. Only 120000- and 144000-byte frames are touched; `blocks`
    // are the leading blocks of the frame's source sequences (`blockCount` of them, null when
    // the frame carries no record: nothing is copied then).
    void Transform(uint8_t* data, size_t size, const TMetadataBlock* blocks, int blockCount);

private:
    TDateTime introducedNow() const; // under the lock

    mutable std::mutex mutex_;
    TDVHeaderParams params_;
    // Frames stamped since IntroducedDate was set, by system.
    uint64_t frames525_ = 0, frames625_ = 0;
};

} // namespace kalvio
