// The file probe: plays the first frame of each stream of a file through a datecode detector
// and reads the streams' formats and durations. One probe at a time (the caller holds the entry
// lock); the results stay until the next probe.
#pragma once

#include <memory>

#include "analysis/datecodedetector.h"
#include "analysis/probeformats.h"
#include "text/threadsanitizer.h"

namespace kalvio {

class TdmList : public IFileProbe {
public:
    // How long a probe waits for the first frames.
    static constexpr int PREROLL_TIMEOUT_MS = 1000 * kThreadSanitizerSlowdown;

    TdmList();
    ~TdmList() override;

    bool Probe(const QString& path, uint32_t handlerOverride = 0) override;
    const TProbeResults& Results() const override { return results_; }
    Tdv_sceneDetect& Detector() { return *detector_; }
    // A DV file of the usual shapes whose header gives the lengths is read from its header and
    // first frame (on by default); off, every file is played through the pipeline.
    void SetReadDVFromBytes(bool on) { readDVFromBytes_ = on; }
    // Whether the last probe read the file that way.
    bool ReadFromBytes() const { return readFromBytes_; }

private:
    std::unique_ptr<Tdv_sceneDetect> detector_; // kept for the program's life
    TProbeResults results_;
    bool readDVFromBytes_ = true;
    bool readFromBytes_ = false;
};

} // namespace kalvio
