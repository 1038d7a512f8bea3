/*
 * Decodes DV frames through libavcodec functions looked up at run time, so the headers serve for
 * types and constants only. Open builds the context, frame and packet; Decode then sends one
 * packet, receives one picture and describes it with pointers into frame_. While it runs,
 * executeOnly stands between the decoder and its job runner and can drop unwanted segments.
 * Failures return false and leave their cause in error_. The object's state has no lock, so calls
 * on one decoder must not overlap.
 */
#include "media/libavdv.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace kalvio {

namespace {

// Two steps are needed because # does not expand its argument: one alone would give the macro's
// name, two give its number, as in "libavcodec.so.60" for major 60.
#define KALVIO_STRINGIFY_(x) #x
#define KALVIO_STRINGIFY(x) KALVIO_STRINGIFY_(x)

// The library these headers describe (its major version is its ABI).
constexpr const char* kLibrary = "libavcodec.so." KALVIO_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);

// The functions used, looked up once in the loaded library (libavutil's through it).
struct TLibav {
    // decltype takes the signature without using the symbol, so the program needs no link to the
    // library.
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_open2) open = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_flush_buffers) flushBuffers = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_frame_move_ref) frameMoveRef = nullptr;
    decltype(&av_strerror) strError = nullptr;
    std::string error; // why the library cannot be used, empty when it can
};

// F comes from the field passed, so nothing checks that the name matches it: a wrong pair compiles
// and is then called with the wrong signature.
template <typename F> bool Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The outcome of the first call holds for the whole process, a failure included. Callers must find
// error empty before using a pointer, since the lookup stops at the first missing name and leaves
// the later fields null.
const TLibav& Libav()
{
    static TLibav lib;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of decoding;
        // RTLD_LOCAL keeps the library's symbols out of later lookups by others.
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            lib.error = std::string("libavcodec introuvable: ") + (why ? why : kLibrary);
            return;
        }
        const bool all =
            Find(library, "avcodec_find_decoder", lib.findDecoder)
            && Find(library, "avcodec_alloc_context3", lib.allocContext) && Find(library, "avcodec_open2", lib.open)
            && Find(library, "avcodec_free_context", lib.freeContext)
            && Find(library, "avcodec_send_packet", lib.sendPacket)
            && Find(library, "avcodec_receive_frame", lib.receiveFrame)
            && Find(library, "avcodec_flush_buffers", lib.flushBuffers)
            && Find(library, "av_packet_alloc", lib.packetAlloc) && Find(library, "av_packet_free", lib.packetFree)
            && Find(library, "av_frame_alloc", lib.frameAlloc) && Find(library, "av_frame_free", lib.frameFree)
            && Find(library, "av_frame_unref", lib.frameUnref) && Find(library, "av_frame_move_ref", lib.frameMoveRef)
            && Find(library, "av_strerror", lib.strError);
        // The library stays loaded: decoders made later use it.
        if (!all) lib.error = std::string(kLibrary) + ": fonction manquante";
    });
    return lib;
}

std::string ErrorText(const TLibav& lib, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (lib.strError(code, text, sizeof text) < 0) return "erreur " + std::to_string(code);
    return text;
}

} // namespace

TDVDecoderContext::~TDVDecoderContext() { Close(); }

bool TDVDecoderContext::Open(int threads)
{
    // Reopening starts from null pointers, so the previous context is not leaked.
    Close();
    const TLibav& lib = Libav();
    if (!lib.error.empty()) {
        error_ = lib.error;
        return false;
    }
    const AVCodec* codec = lib.findDecoder(AV_CODEC_ID_DVVIDEO);
    if (!codec) {
        error_ = "libavcodec n'a pas de décodeur DV";
        return false;
    }
    context_ = lib.allocContext(codec);
    frame_ = lib.frameAlloc();
    packet_ = lib.packetAlloc();
    if (!context_ || !frame_ || !packet_) {
        error_ = "mémoire insuffisante pour le décodeur DV";
        Close();
        return false;
    }
    // As the media framework's own decoder sets it up: DV frames are cut into slices only.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    context_->thread_type = FF_THREAD_SLICE;
    // With 0 asked, 24 processors give 16 threads and an unknown count gives 1; a positive request
    // is passed on uncapped.
    context_->thread_count = threads > 0 ? threads : std::min(cores, 16);
    context_->workaround_bugs |= FF_BUG_AUTODETECT;
    context_->err_recognition = 1;
    // The thread settings must be in place before this call, which creates the threads.
    if (const int status = lib.open(context_, codec, nullptr); status < 0) {
        error_ = "ouverture du décodeur DV: " + ErrorText(lib, status);
        Close();
        return false;
    }
    // Damaged pictures are delivered too, and Decode reports them through picture.corrupt.
    context_->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    // The decoder hands each video segment to execute as one job, in the frame's order.
    context_->opaque = this;
    // Taken after opening, because opening with slice threads installs its own execute and would
    // overwrite an earlier replacement.
    execute_ = context_->execute;
    context_->execute = &TDVDecoderContext::executeOnly;
    error_.clear();
    return true;
}

void TDVDecoderContext::Close()
{
    // Returning early keeps the destructor of a decoder never opened from loading the library.
    if (!context_ && !frame_ && !packet_) return;
    const TLibav& lib = Libav();
    if (packet_) lib.packetFree(&packet_);
    if (frame_) lib.frameFree(&frame_);
    if (context_) lib.freeContext(&context_);
}

static_assert(TDVDecoderContext::InputPadding == AV_INPUT_BUFFER_PADDING_SIZE);

int TDVDecoderContext::executeOnly(AVCodecContext* context, TJob job, void* jobs, int* results, int count, int size)
{
    auto* self = static_cast<TDVDecoderContext*>(context->opaque);
    const TDVSegmentSet* only = self->only_;
    // The set numbers segments by job index, so it is applied only to a batch of 270 or 324 jobs.
    // A caller wanting results also gets the full run, as packing the jobs would shift their
    // indexes.
    const bool segments = count == 10 * DV_SEGMENTS_PER_SEQUENCE || count == 12 * DV_SEGMENTS_PER_SEQUENCE;
    if (!only || results || !segments || size <= 0) return self->execute_(context, job, jobs, results, count, size);
    self->onlyJobs_.resize(size_t(count) * size_t(size));
    int kept = 0;
    // Packs the wanted jobs without gaps: with bits 3 and 7 set, jobs 3 and 7 land in slots 0 and
    // 1 and kept ends at 2.
    for (int i = 0; i < count; ++i)
        if (only->test(size_t(i)))
            std::memcpy(self->onlyJobs_.data() + size_t(kept++) * size_t(size),
                        static_cast<const uint8_t*>(jobs) + size_t(i) * size_t(size), size_t(size));
    return kept == 0 ? 0 : self->execute_(context, job, self->onlyJobs_.data(), nullptr, kept, size);
}

bool TDVDecoderContext::Decode(const uint8_t* data, size_t size, TDecodedPicture& picture, bool zeroedTail,
                               const TDVSegmentSet* only)
{
    if (!context_) {
        error_ = "décodeur DV fermé";
        return false;
    }
    // An empty packet would tell libavcodec that the stream has ended, and the upper bound keeps
    // the padded size within an int.
    if (size == 0 || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
        error_ = "trame DV vide";
        return false;
    }
    const TLibav& lib = Libav();
    // Drops the previous picture's reference, which ends the life of its planes unless KeepPicture
    // has moved them out.
    lib.frameUnref(frame_);
    if (!zeroedTail) {
        padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(padded_.data(), data, size);
        std::memset(padded_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        data = padded_.data();
    }
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = int(size);
    // The decoder has no delay: the frame is decoded by the time its picture is received.
    only_ = only;
    // Clears only_ on every return path, since the set belongs to the caller and may be gone by
    // the next decode.
    struct TForget {
        const TDVSegmentSet*& only;
        ~TForget() { only = nullptr; }
    } forget{only_};
    int status = lib.sendPacket(context_, packet_);
    // The packet never owned these bytes, so it must not go on pointing at them after the call.
    packet_->data = nullptr;
    packet_->size = 0;
    if (status < 0) {
        error_ = "trame DV refusée: " + ErrorText(lib, status);
        return false;
    }
    status = lib.receiveFrame(context_, frame_);
    if (status < 0) {
        error_ = "trame DV non décodée: " + ErrorText(lib, status);
        return false;
    }
    picture.pixelFormat = frame_->format;
    picture.width = frame_->width;
    picture.height = frame_->height;
    // Only pointers are copied; the pixels stay in memory referenced by frame_.
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = frame_->data[i];
        picture.strides[i] = frame_->linesize[i];
    }
    picture.interlaced = frame_->interlaced_frame != 0;
    picture.topFieldFirst = frame_->top_field_first != 0;
    picture.repeatField = frame_->repeat_pict != 0;
    picture.corrupt = (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0;
    picture.sarNum = frame_->sample_aspect_ratio.num;
    picture.sarDen = frame_->sample_aspect_ratio.den;
    picture.chromaLocation = context_->chroma_sample_location;
    picture.primaries = context_->color_primaries;
    picture.transfer = context_->color_trc;
    picture.matrix = context_->colorspace;
    picture.range = context_->color_range;
    return true;
}

// Moves the reference instead of copying pixels, so plane pointers already handed out stay valid.
// frame_ is left blank, and a second call before another Decode returns an empty frame, not null.
void* TDVDecoderContext::KeepPicture()
{
    if (!frame_) return nullptr;
    const TLibav& lib = Libav();
    AVFrame* kept = lib.frameAlloc();
    if (kept) lib.frameMoveRef(kept, frame_);
    return kept;
}

// Needs no decoder object, so a kept picture can be released after its decoder closes. Only the
// local pointer is reset: the caller must not release the same picture twice.
void TDVDecoderContext::ReleasePicture(void* kept)
{
    auto* frame = static_cast<AVFrame*>(kept);
    if (frame) Libav().frameFree(&frame);
}

void TDVDecoderContext::Flush()
{
    if (context_) Libav().flushBuffers(context_);
}

} // namespace kalvio
