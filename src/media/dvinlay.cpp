#include "media/dvinlay.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <gst/video/video.h>

#include "analysis/overlay.h"
#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "media/dvpicturedecoder.h"
#include "media/filters/framemeta.h"
#include "media/orderedworkers.h"
#include "media/pictureplanes.h"

namespace kalvio {

namespace {

// The system the segment coder codes a picture of this format and size as, from a frame of
// `frameSize` bytes; false for any other picture or frame.
bool CodedSystem(const GstVideoFrame& picture, size_t frameSize, TDVVideoSystem& system)
{
    const GstVideoFormat format = GST_VIDEO_FRAME_FORMAT(&picture);
    const int width = GST_VIDEO_FRAME_WIDTH(&picture), height = GST_VIDEO_FRAME_HEIGHT(&picture);
    if (format == GST_VIDEO_FORMAT_I420 && width == 720 && height == 576 && frameSize == DV_FRAME_SIZE_625) {
        system = TDVVideoSystem::Pal420;
        return true;
    }
    if (format == GST_VIDEO_FORMAT_Y41B && width == 720 && height == 480 && frameSize == DV_FRAME_SIZE_525) {
        system = TDVVideoSystem::Ntsc411;
        return true;
    }
    return false;
}

} // namespace

TDVInlay::TDVInlay(Tdv_Superposer& superposer, int64_t frameDuration)
    : superposer_(superposer), frameDuration_(frameDuration)
{
}

TDVInlay::~TDVInlay()
{
    if (workers_) workers_->Stop(); // the frames under way end first, while the workers are there
    for (TSlot& slot : slots_)
        for (GstBuffer** buffer : {&slot.in, &slot.out})
            if (*buffer) gst_buffer_unref(*buffer);
}

bool TDVInlay::Open(const uint8_t* first, size_t size, unsigned threads)
{
    if (workers_ || !first || size == 0) return false;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, MaxThreads);
    auto read = [first, size](uint8_t* bytes) {
        std::memcpy(bytes, first, size);
        return true;
    };
    for (unsigned i = 0; i < threads; ++i) {
        decoders_.push_back(std::make_unique<TDVPictureDecoder>());
        TDVPictureDecoder& decoder = *decoders_.back();
        if (!decoder.Open(size == DV_FRAME_SIZE_525, true)
            || decoder.Decode(size, read, 0, [](const GstVideoFrame&) {}) == TDVPictureDecoder::TResult::Failed)
            return false;
    }
    slots_.resize(threads * SlotsPerThread);
    workers_ =
        std::make_unique<TOrderedWorkers>(threads, slots_.size(), [this](int64_t number, size_t slot, unsigned worker) {
            work(number, slots_[slot], *decoders_[worker]);
        });
    return true;
}

bool TDVInlay::Full() const { return workers_->Full(); }

bool TDVInlay::Pending() const { return workers_ && workers_->Pending() > 0; }

void TDVInlay::Post(GstBuffer* frame)
{
    TSlot& slot = slots_[workers_->SlotOf(workers_->NextPosted())];
    slot.in = frame;
    workers_->Post();
}

TDVInlay::TOutcome TDVInlay::TakeOldest(GstBuffer*& out)
{
    TSlot& slot = slots_[workers_->WaitOldest()];
    const TOutcome outcome = slot.outcome;
    out = slot.out;
    slot.out = nullptr;
    gst_buffer_unref(slot.in);
    slot.in = nullptr;
    workers_->TakeOldest();
    return outcome;
}

void TDVInlay::startOverlay(int width, int height)
{
    if (width == startedWidth_ && height == startedHeight_) return;
    const bool started = superposer_.Start(width, height, frameDuration_);
    startedWidth_ = started ? width : 0;
    startedHeight_ = started ? height : 0;
}

// The new frame: the source's bytes with the segments under `area` coded again from the drawn
// picture (those of `under` when the caller has them), the source's timestamps, flags and record.
TDVInlay::TOutcome TDVInlay::codeFrame(TSlot& slot, const GstMapInfo& in, const GstVideoFrame& picture,
                                       const Tdv_Superposer::TArea& area, const TDVSegmentSet* under)
{
    TDVVideoSystem system;
    if (!CodedSystem(picture, in.size, system)) return TOutcome::CodeFailed;
    GstBuffer* out = gst_buffer_new_allocate(nullptr, in.size, nullptr);
    GstMapInfo outMap;
    if (!out || !gst_buffer_map(out, &outMap, GST_MAP_WRITE)) {
        if (out) gst_buffer_unref(out);
        return TOutcome::CodeFailed;
    }
    std::memcpy(outMap.data, in.data, in.size);
    if (under)
        ReencodeDVSegments(system, outMap.data, DVPictureOf(picture), *under);
    else
        ReencodeDVArea(system, outMap.data, DVPictureOf(picture), area.left, area.top, area.width, area.height);
    gst_buffer_unmap(out, &outMap);
    gst_buffer_copy_into(out, slot.in, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0, -1);
    if (const KalvioFrameMeta* record = GetFrameMeta(slot.in))
        AddFrameMeta(out, record->info, record->blocks, record->blockCount);
    slot.out = out;
    return TOutcome::Frame;
}

bool TDVInlay::DecodesAlone(const uint8_t* frame, size_t size, TDVVideoSystem& system)
{
    // The decoder takes the system from the header's 625/50 flag and the video type of the VAUX
    // source pack in the sixth block (0: 25 Mbit/s), with the application ID for the 625/50
    // 4:1:1 of the professional format; only a frame that does not say (a damaged pack) takes
    // the system of the frame the decoder saw before.
    constexpr size_t videoType = 5 * DV_BLOCK_SIZE + 48 + 3;
    return DVPatchableFrame(frame, size, system) && (frame[videoType] & 0x1F) == 0;
}

void TDVInlay::work(int64_t number, TSlot& slot, TDVPictureDecoder& decoder)
{
    slot.outcome = TOutcome::Dropped;
    GstMapInfo in;
    if (!gst_buffer_map(slot.in, &in, GST_MAP_READ)) {
        slot.outcome = TOutcome::CodeFailed;
        return;
    }
    const KalvioFrameMeta* record = GetFrameMeta(slot.in);
    const TDVFrameInfo* info = record ? &record->info : nullptr;
    using TResult = TDVPictureDecoder::TResult;
    TResult result = TResult::Picture;
    TDVVideoSystem system;
    if (DecodesAlone(in.data, in.size, system)) {
        // The decoder gives this frame a picture of its system: the overlay takes the frame's turn
        // first, and only the segments under the text are decoded (none without text).
        const bool pal = system == TDVVideoSystem::Pal420;
        Tdv_Superposer::TPlanarText text;
        bool planned = false;
        workers_->InTurn(number, [&] {
            startOverlay(720, DVPictureHeight(system));
            planned = superposer_.PlanPlanar(pal ? 1 : 2, pal ? 1 : 0, info, text);
        });
        if (!planned) {
            slot.outcome = TOutcome::DrawFailed;
        } else if (!text.sprite) {
            slot.out = gst_buffer_ref(slot.in);
            slot.outcome = TOutcome::Frame;
        } else {
            const Tdv_Superposer::TArea area = text.area;
            const TDVSegmentSet under = DVSegmentsMeetingArea(system, area.left, area.top, area.width, area.height);
            auto read = [&](uint8_t* bytes) {
                std::memcpy(bytes, in.data, in.size);
                return true;
            };
            auto draw = [&](const GstVideoFrame& picture) {
                slot.outcome = Tdv_Superposer::BlendPlanar(text, OverlayPlanesOf(picture))
                                   ? codeFrame(slot, in, picture, area, &under)
                                   : TOutcome::DrawFailed;
            };
            result = decoder.Decode(in.size, read, number, draw, &under);
        }
    } else {
        // Whether the decoder gives a picture at all is known once it has decoded the frame.
        auto read = [&in](uint8_t* bytes) {
            std::memcpy(bytes, in.data, in.size);
            return true;
        };
        auto draw = [&](const GstVideoFrame& picture) {
            const Tdv_Superposer::TPlanarFrame planes = OverlayPlanesOf(picture);
            Tdv_Superposer::TArea drawn;
            bool ok = false;
            workers_->InTurn(number, [&] {
                startOverlay(GST_VIDEO_FRAME_WIDTH(&picture), GST_VIDEO_FRAME_HEIGHT(&picture));
                ok = superposer_.TransformPlanar(planes, info, &drawn);
            });
            slot.outcome = ok ? codeFrame(slot, in, picture, drawn) : TOutcome::DrawFailed;
        };
        result = decoder.Decode(in.size, read, number, draw);
    }
    gst_buffer_unmap(slot.in, &in);
    if (result == TResult::Failed || result == TResult::ReadFailed) slot.outcome = TOutcome::DecoderFailed;
}

} // namespace kalvio
