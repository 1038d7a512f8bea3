// DV video frames decoded by the system's libavcodec, which is loaded when the first decoder opens.
// The media framework's plugin for that library would load it too, with every other codec's
// libraries besides (about 30 MiB of memory in each process that decodes); the program starts
// without either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dv/dvsegment.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kalvio {

// A decoded picture as the decoder describes it; its planes stay valid until the next Decode,
// Flush or Close.
struct TDecodedPicture {
    int pixelFormat = -1; // an AVPixelFormat
    int width = 0, height = 0;
    const uint8_t* planes[3] = {};
    int strides[3] = {};
    bool interlaced = false, topFieldFirst = false, repeatField = false, corrupt = false;
    int sarNum = 0, sarDen = 1; // the sample aspect ratio, 0/1 when unknown
    // What the decoder's context says of the colours: AVChromaLocation, AVColorPrimaries,
    // AVColorTransferCharacteristic, AVColorSpace, AVColorRange.
    int chromaLocation = 0, primaries = 2, transfer = 2, matrix = 2, range = 0;
};

class TDVDecoderContext {
public:
    TDVDecoderContext() = default;
    ~TDVDecoderContext();
    TDVDecoderContext(const TDVDecoderContext&) = delete;
    TDVDecoderContext& operator=(const TDVDecoderContext&) = delete;

    // Opens libavcodec's DV decoder with `threads` slice threads (0: one per processor, at most
    // 16). False, with the cause in Error(), when the library or its decoder cannot be had.
    bool Open(int threads);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }
    // The zero bytes the decoder may read past a frame's end.
    static constexpr size_t InputPadding = 64;
    // Decodes one frame's bytes. False when the decoder gives no picture for them (Error() says
    // why). With `zeroedTail` the caller's bytes are followed by InputPadding zeros and are read
    // in place; otherwise they are copied first. With `only`, of a frame of 270 or 324 video
    // segments (a 25 Mbit/s frame) only the segments of the set are decoded: the macroblocks of
    // the others keep whatever the picture's memory held (a former picture's pixels).
    bool Decode(const uint8_t* data, size_t size, TDecodedPicture& picture, bool zeroedTail = false,
                const TDVSegmentSet* only = nullptr);
    // The memory of the picture Decode gave last, kept past the next Decode until
    // ReleasePicture(kept): the planes are the kept picture's alone. nullptr when out of memory.
    void* KeepPicture();
    static void ReleasePicture(void* kept);
    // Forgets the frames the decoder holds (a seek).
    void Flush();
    const std::string& Error() const { return error_; }

private:
    using TJob = int (*)(AVCodecContext*, void*);
    using TExecute = int (*)(AVCodecContext*, TJob, void*, int*, int, int);
    // The decoder's way of running its segments' jobs, passing on only those of only_.
    static int executeOnly(AVCodecContext* context, TJob job, void* jobs, int* results, int count, int size);

    AVCodecContext* context_ = nullptr;
    TExecute execute_ = nullptr; // the decoder's own
    const TDVSegmentSet* only_ = nullptr;
    std::vector<uint8_t> onlyJobs_; // the jobs of only_'s segments, one after the other
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> padded_; // the input with the zeroed tail the decoder may read
    std::string error_;
};

} // namespace kalvio
