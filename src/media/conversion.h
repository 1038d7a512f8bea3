// The conversion module: one pipeline at a time, built for one file by the command that writes a
// new file from it (type 1 and type 2 conversions, type 2 repair, recompression to DV, NTSC and
// PAL conversions, burned-in datecode, header rewrites, audio extraction, one file per scene).
//
// The module owns the datecode detector, the DV header filter and the overlay for its whole
// life; the pipeline's elements are made again for each build and wrap those objects. Each build
// resets the pipeline (the DV header filter goes back to its creation values, the detector loses
// its callbacks), runs the caller's `setup` (the settings of the command, made before any frame
// flows), then pauses the pipeline until it has prerolled: the first frame is then written, and
// the pipeline's duration is known. A build that fails returns nullptr and leaves a French
// sentence in LastError().
//
// Streams: a type 1 output holds one interleaved DV stream whose frames carry the sound (muxed
// by kalviodvmux, which keeps every frame and every pack outside the audio blocks); a type 2
// output holds the DV video and one or two PCM streams. Where nothing is re-encoded the streams
// are copied byte for byte. A four-channel DV sound is two stereo pairs: two PCM streams in a
// type 2 output, the two audio inputs of the DV muxer in a type 1 output, the first pair in a
// WAV file. Re-encoding goes decode → deinterlace (or overlay) → [scale and frame-rate change
// for a change of standard, keeping the duration] → encode → DV header filter.
//
// Threads: builds and settings on the command engine's thread, between runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "media/pipeline.h"

namespace kalvio {

class Tdv_sceneDetect;
class Tdv_DVheader;
class Tdv_Superposer;

// What a recompression to DV writes.
struct TRecompressOptions {
    bool ntsc = false;     // 720×480 at 29.97 frames/s, else 720×576 at 25
    bool wide = false;     // the aspect written into the frames: 16:9, else 4:3
    int audioRate = 48000; // 32000, 44100 or 48000
};

class TCdm {
public:
    using TSetup = std::function<void(TCdm&)>;

    TCdm();
    ~TCdm();
    TCdm(const TCdm&) = delete;
    TCdm& operator=(const TCdm&) = delete;

    TPipeline& Graph() { return graph_; }
    Tdv_sceneDetect& SceneDetector() { return *detector_; }
    Tdv_DVheader& DVHeader() { return *header_; }
    Tdv_Superposer& Superposer() { return *overlay_; }
    const QString& LastError() const { return error_; }
    const QString& Destination() const { return destination_; }

    // Stops and empties the pipeline, clears the detector's callbacks and puts the DV header
    // filter back to its creation values (the overlay keeps its settings).
    void ResetGraph();

    // ---- settings a `setup` makes (each applies to the build under way) ----
    // The rate of one ACM wrapper (0 or 1; both when `wrapper` is -1); 0: the source's own.
    void SetAcmRate(int wrapper, int rate);
    // The INFO/IBRZ text of the file written.
    void SetInfoText(const QString& text);

    // ---- builds: each hands back the pipeline prerolled, or nullptr ----
    TPipeline* BuildType1Graph(const QString& source, const QString& destination, const TSetup& setup = {});
    TPipeline* BuildType2Graph(const QString& source, const QString& destination, const TSetup& setup = {});
    TPipeline* BuildFixType2Graph(const QString& source, const QString& destination, const TSetup& setup = {});
    TPipeline* BuildHeaderGraph(const QString& source, const QString& destination, const TSetup& setup = {});
    // The builds that depend on the source's DV type (`dvType`, as the file list knows it): a
    // type 2 source keeps its separate streams, any other DV source is one interleaved stream.
    TPipeline* BuildStandardGraph(const QString& source, const QString& destination, int dvType, bool toNtsc,
                                  const TSetup& setup = {});
    TPipeline* BuildInlayGraph(const QString& source, const QString& destination, int dvType, bool ntsc,
                               const TSetup& setup = {});
    TPipeline* BuildCutGraph(const QString& source, const QString& destination, int dvType, const TSetup& setup = {});
    TPipeline* BuildRecompressGraph(const QString& source, const QString& destination,
                                    const TRecompressOptions& options, const TSetup& setup = {});
    TPipeline* BuildAudioGraph(const QString& source, const QString& destination, const TSetup& setup = {});

    // Limits the built pipeline to the frames [first, last) of a video at `fps` frames/s (and the
    // sound of the same span), and waits for it to preroll again. False when it cannot.
    bool SetFrameRange(int64_t first, int64_t last, double fps);

    // The pieces the builds share (conversion_parts.cpp); public for the build files only.
    struct TBuild;

private:
    friend struct TBuild;
    // Reset, then a new build state for that destination.
    TBuild& Begin(const QString& destination);
    // The setup, then the preroll; the pipeline or nullptr.
    TPipeline* Finish(TBuild& build, const TSetup& setup);
    // A build that copies streams into the AVI writer of that type (0: from the caps): each pad
    // of the source goes to `onPad` (on a streaming thread); a source with no DV video fails.
    TPipeline* BuildCopy(const QString& source, const QString& destination, int type, const TSetup& setup,
                         std::function<void(TBuild&, GstPad*)> onPad);

    TPipeline graph_;
    std::unique_ptr<Tdv_sceneDetect> detector_;
    std::unique_ptr<Tdv_Superposer> overlay_;
    std::unique_ptr<Tdv_DVheader> header_;
    int acmRate_[2] = {0, 0};
    QString info_;
    QString destination_;
    QString error_;
    std::shared_ptr<TBuild> build_; // the state of the pipeline built last
};

} // namespace kalvio
