// The playback pipeline's construction, shared by the playback module's two halves: what the
// streaming threads found while the streams appeared.
#pragma once

#include <condition_variable>
#include <mutex>

#include "media/playback.h"

namespace kalvio {

struct Tviewdm::Build {
    Tviewdm* owner = nullptr;
    TPipeline* pipe = nullptr;
    int generation = 0;
    bool dv = false; // BuildDVView, else BuildOtherView

    std::mutex lock;
    std::condition_variable changed;
    int busy = 1;               // splitters and decoders that have not shown all their streams
    bool failed = false;        // an error came on the bus
    bool anyStream = false;     // the AVI splitter showed a stream
    bool dvVideo = false;       // a DV video stream reached the detector
    bool decoderFailed = false; // the DV decoder could not be linked
    bool videoTaken = false;    // a video stream went to the picture chain
    bool videoLinked = false;   // … and the chain up to the view is linked
    bool audioTaken = false;
    bool audioLinked = false;
    int pictures = 0;
    bool endOfStream = false;

    // Sets the pipeline's bus handler; then the elements' state may change.
    void Start();
    // Every splitter and decoder showed its streams, or an error came, or the deadline passed.
    void WaitForStreams(int timeoutMs);
    // The first picture reached the view, or an error, the end or the deadline came.
    void WaitForPicture(int timeoutMs);
    void Done();
    void Changed();
};

} // namespace kalvio
