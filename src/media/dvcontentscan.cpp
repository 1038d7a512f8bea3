#include "media/dvcontentscan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/contentdetector.h"
#include "dv/dvcodes.h"
#include "media/dvpicturedecoder.h"
#include "media/orderedworkers.h"
#include "media/pictureplanes.h"

namespace kalvio {

namespace {

// The decoder's planar formats, which the pipeline scan hands to the detector as they are.
bool PlanarPicture(const GstVideoFrame& picture)
{
    switch (GST_VIDEO_FRAME_FORMAT(&picture)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_Y41B:
    case GST_VIDEO_FORMAT_Y42B: return true;
    default: return false;
    }
}

// The detector's samples of a planar picture; 0 for a picture of another format.
size_t SamplePicture(const GstVideoFrame& picture, uint8_t* samples)
{
    if (!PlanarPicture(picture)) return 0;
    const TPlanes p = PlanesOf(picture);
    const GstVideoFormatInfo* format = picture.info.finfo;
    return TSceneDetectContenu::SamplePlanar(p.planes, p.strides, GST_VIDEO_FRAME_WIDTH(&picture),
                                             GST_VIDEO_FRAME_HEIGHT(&picture), GST_VIDEO_FORMAT_INFO_W_SUB(format, 1),
                                             GST_VIDEO_FORMAT_INFO_H_SUB(format, 1), samples);
}

// A frame's samples on their way from a worker to the detector.
struct TSlot {
    TDVPictureDecoder::TResult result = TDVPictureDecoder::TResult::NoPicture;
    size_t length = 0;
    std::array<uint8_t, TSceneDetectContenu::MaxPoints> samples{};
};

// Slots a worker: a worker waits before a frame whose slot the detector has not emptied yet.
constexpr size_t SlotsPerThread = 4;

} // namespace

bool TDVContentScan::Open(const QString& path)
{
    const std::atomic<bool> never{false};
    if (!index_.Build(path, never)) return false;
    if (index_.Source() == TDVFrameReader::Source::MoviWalk) return false;
    const uint32_t size = index_.Size(0);
    if (size != DV_FRAME_SIZE_525 && size != DV_FRAME_SIZE_625) return false;
    if (!index_.AllFramesOfSize(size)) return false;
    is525_ = size == DV_FRAME_SIZE_525;
    // The first picture tells whether the decoder gives the planar pictures the detector reads.
    TDVPictureDecoder decoder;
    bool planar = false;
    const bool decoded = decoder.Open(is525_)
                         && decoder.Decode(
                                size, [this](uint8_t* bytes) { return index_.Read(0, bytes); }, 0,
                                [&planar](const GstVideoFrame& picture) { planar = PlanarPicture(picture); })
                                == TDVPictureDecoder::TResult::Picture;
    return decoded && planar;
}

TDVContentScan::TEnd TDVContentScan::Run(TSceneDetectContenu& detector, const TProgress& progress, unsigned threads)
{
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, MaxThreads);
    const int64_t frames = index_.Count();
    std::vector<std::unique_ptr<TDVPictureDecoder>> decoders;
    for (unsigned i = 0; i < threads; ++i) {
        decoders.push_back(std::make_unique<TDVPictureDecoder>());
        if (!decoders.back()->Open(is525_)) return TEnd::DecoderFailed;
    }
    // Once it has started, the detector is stopped however the scan ends, as a pipeline stops it.
    struct TStop {
        TSceneDetectContenu& detector;
        ~TStop() { detector.Stop(); }
    } stop{detector};

    std::vector<TSlot> ring(threads * SlotsPerThread);
    TOrderedWorkers workers(threads, ring.size(), [this, &ring, &decoders](int64_t number, size_t s, unsigned worker) {
        TSlot& slot = ring[s];
        slot.length = 0;
        slot.result = decoders[worker]->Decode(
            index_.Size(number), [&](uint8_t* bytes) { return index_.Read(number, bytes); }, number,
            [&slot](const GstVideoFrame& picture) { slot.length = SamplePicture(picture, slot.samples.data()); });
    });

    TEnd end = TEnd::Ended;
    for (int64_t number = 0; number < frames; ++number) {
        while (workers.NextPosted() < frames && !workers.Full()) workers.Post();
        TSlot& slot = ring[workers.WaitOldest()];
        using TResult = TDVPictureDecoder::TResult;
        if (slot.result == TResult::ReadFailed || slot.result == TResult::Failed) {
            end = slot.result == TResult::ReadFailed ? TEnd::ReadFailed : TEnd::DecoderFailed;
            break;
        }
        // A frame the decoder drops reaches no detector in the pipeline either; a picture of
        // another format (length 0) would reach it converted, which this scan does not do.
        if (slot.result == TResult::Picture && slot.length == 0) {
            end = TEnd::DecoderFailed;
            break;
        }
        if (slot.result == TResult::Picture) detector.CompareSamples(slot.samples.data(), slot.length, number);
        workers.TakeOldest();
        if (progress && (number + 1) % int64_t(ProgressFrames) == 0 && !progress(uint64_t(number + 1))) {
            end = TEnd::Aborted;
            break;
        }
    }
    return end;
}

} // namespace kalvio
