/*
 * Builds the pieces that the conversion pipelines are put together from: the source and its
 * splitter, the AVI writer with its input queues, the audio branches, and a watch on where each
 * stream really ends. Source reads the lengths announced in the file's header before it connects a
 * splitter, then hands each new pad to the caller's function under `lock`. That function sorts the
 * pad with StreamKind and links it through WriterInput or one of the audio methods. Writer has to
 * come before WriterInput, and Source before WatchEnd, because the later call uses what the
 * earlier one stored. Failures in building come back as false or null, while a stream that stops
 * too early is posted as an error message on the splitter.
 */
#include "media/conversion_parts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QFile>

#include "analysis/rawdvprobe.h"
#include "avi/aviinfo.h"
#include "avi/dvframereader.h"
#include "avi/riff.h"
#include "media/filters/plugin.h"

namespace kalvio {

namespace {

// Bounds the writer's inputs and the audio queues before the DV muxer; an input that holds this
// much is no longer grown by count.
constexpr guint64 kQueueTime = 5 * GST_SECOND;
// What the writer's inputs hold while the writer takes from all of them.
constexpr guint kQueueBuffers = 5;

guint QueueLevel(GstElement* queue, const char* property)
{
    guint value = 0;
    g_object_get(queue, property, &value, nullptr);
    return value;
}

// Full by its count of buffers, below the time it may hold.
bool FullByCount(GstElement* queue)
{
    guint64 time = 0;
    g_object_get(queue, "current-level-time", &time, nullptr);
    // A queue stopped by its time limit is left out: a higher count would not let it take anything
    // more.
    return time < kQueueTime && QueueLevel(queue, "current-level-buffers") >= QueueLevel(queue, "max-size-buffers");
}

// One buffer more for a queue that is full.
void GrowQueue(GstElement* queue)
{
    // The new limit comes from the present level, not from the old limit: 5 buffers held give a
    // limit of 6. On a queue that is not full this would lower the limit (2 held would give 3), so
    // callers must know that it is full.
    g_object_set(queue, "max-size-buffers", QueueLevel(queue, "current-level-buffers") + 1, nullptr);
}

// The structure belongs to `caps` and lives only as long as they do, so callers release the caps
// after their last use of it. Null or empty caps give null.
const GstStructure* FirstStructure(GstCaps* caps)
{
    return caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
}

// The message takes its own copy of the error, so the one made here is freed after posting.
void PostSourceError(GstElement* element, const char* text)
{
    GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX, text);
    gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, nullptr));
    g_error_free(error);
}

// The end of the stream of one pad against the length the file announces.
struct TEndWatch {
    GstElement* element = nullptr;
    GstClockTime declared = GST_CLOCK_TIME_NONE; // what the source's header announces
    GstClockTime end = GST_CLOCK_TIME_NONE;      // end of the last buffer
    GstClockTime frame = 0;                      // duration of the last buffer
    GstClockTime start = 0;                      // the segment's start
    GstClockTime stop = GST_CLOCK_TIME_NONE;     // the segment's stop
    bool declaredOnly = false;                   // the demuxer's duration is not what the file holds
};

// Seconds, for the cause of an error: "2,40".
QString Seconds(GstClockTime t) { return QString::number(double(t) / double(GST_SECOND), 'f', 2).replace('.', ','); }

// What the stream headers of an AVI file announce: for each video ("vids", "iavs") and audio
// ("auds") stream in its order, the time its last frame or sample ends (NONE when the header
// tells none). Only the header list at the start of the file is read, so that a file cut short
// anywhere after it still tells what it should have held.
void DeclaredEnds(const QString& path, std::vector<GstClockTime>& video, std::vector<GstClockTime>& audio)
{
    using riff::fourcc;
    using riff::le32;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    // One mebibyte at most is kept in memory; the walk below cuts a chunk that runs past it.
    const QByteArray head = file.read(1 << 20);
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    const size_t size = size_t(head.size());
    // A file of another kind adds nothing to the lists, and its streams then have no announced end
    // from here.
    if (size < 12 || le32(b) != fourcc("RIFF") || le32(b + 8) != fourcc("AVI ")) return;
    // The chunks of [from, to): each one's id, data offset and size cut to what was read.
    const auto walk = [&](size_t from, size_t to, const auto& each) {
        for (size_t at = from; at + 8 <= to;) {
            const uint32_t id = le32(b + at), declared = le32(b + at + 4);
            const size_t data = at + 8, length = std::min<size_t>(declared, to - data);
            each(id, data, length);
            // Chunks start on even offsets: one of 5 bytes whose data is at 20 is followed by the
            // next at 26. The step takes the declared size, not the cut one, so a chunk that runs
            // past `to` ends the walk.
            at = data + size_t(declared) + (declared & 1);
        }
    };
    // Offset 12 skips the RIFF id, the size and the form type. Each level below starts 4 bytes
    // into its list, after the list's own type: hdrl, then strl, then the strh header in it.
    walk(12, size, [&](uint32_t id, size_t data, size_t length) {
        if (id != fourcc("LIST") || length < 4 || le32(b + data) != fourcc("hdrl")) return;
        walk(data + 4, data + length, [&](uint32_t id, size_t data, size_t length) {
            if (id != fourcc("LIST") || length < 4 || le32(b + data) != fourcc("strl")) return;
            walk(data + 4, data + length, [&](uint32_t id, size_t data, size_t length) {
                // 36 bytes reach just past the last field read, the 4 bytes at offset 32.
                if (id != fourcc("strh") || length < 36) return;
                const uint8_t* h = b + data;
                // One unit lasts scale / rate seconds: 300 frames with scale 1001 and rate 30000
                // end at 10.01 s. A zero in any of the three fields leaves the end unknown, which
                // also keeps the division away from a zero rate.
                const uint32_t type = le32(h), scale = le32(h + 20), rate = le32(h + 24), frames = le32(h + 32);
                const GstClockTime end = scale && rate && frames
                                             ? gst_util_uint64_scale(guint64(frames) * scale, GST_SECOND, rate)
                                             : GST_CLOCK_TIME_NONE;
                // An unknown end is stored too, so that a stream's place in its list still matches
                // the number in its pad's name, which DeclaredEnd relies on.
                if (type == fourcc("vids") || type == fourcc("iavs"))
                    video.push_back(end);
                else if (type == fourcc("auds"))
                    audio.push_back(end);
            });
        });
    });
}

// A capture cut short announces more than it holds: each stream should last as long as the
// frames that can be read. False for a whole file.
bool ReadableEnds(const QString& path, std::vector<GstClockTime>& video, std::vector<GstClockTime>& audio)
{
    if (!TAviParam(path).cutShort()) return false;
    TDVFrameReader reader;
    DVFrameLocation location;
    if (!reader.open(path) || !reader.next(location)) return false;
    // The first frame settles the system for the whole count: 10 sequences mean 30000/1001 frames
    // a second, anything else 25.
    const bool is525 = DVSequenceCount(location.size) == 10;
    const guint64 frames = reader.countFrames();
    // 300 frames give 10.01 s in the first case and 12 s in the second.
    const GstClockTime end =
        is525 ? gst_util_uint64_scale(frames, GST_SECOND * 1001, 30000) : gst_util_uint64_scale(frames, GST_SECOND, 25);
    // The sound is held to the length of the readable pictures as well, in place of what its
    // header announced.
    for (GstClockTime& v : video) v = end;
    for (GstClockTime& a : audio) a = end;
    // With no video stream found in the header, this entry still gives DeclaredEnd a first video
    // end to return.
    if (video.empty()) video.push_back(end);
    return true;
}

// Follows one pad: buffers move the end forward, a segment event sets the bounds, and the end of
// stream compares the two. It lets everything through and only reports, so the end of stream still
// goes on downstream after an error is posted.
GstPadProbeReturn EndProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* watch = static_cast<TEndWatch*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            // A buffer without a duration is taken to last as long as the one before it; a buffer
            // without a time leaves the end as it was.
            watch->frame = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : watch->frame;
            watch->end = GST_BUFFER_PTS(buffer) + watch->frame;
        }
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        // Bounds in another format, such as bytes, could not be compared with buffer times.
        if (segment->format == GST_FORMAT_TIME) {
            watch->start = segment->start;
            watch->stop = segment->stop;
        }
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        // The longest the stream should last: what the header announces, or what the demuxer
        // found in the index, cut to the segment played.
        GstClockTime limit = GST_CLOCK_TIME_IS_VALID(watch->declared) ? watch->declared : 0;
        gint64 duration = -1;
        // For a capture cut short, the declared end already is the readable length; the demuxer's
        // longer duration would turn its expected end into an error.
        if (!watch->declaredOnly && gst_pad_query_duration(pad, GST_FORMAT_TIME, &duration) && duration > 0)
            limit = std::max(limit, GstClockTime(duration));
        // When only the first 4 s of a 10 s file are played, ending at 4 s is complete.
        if (GST_CLOCK_TIME_IS_VALID(watch->stop)) limit = std::min(limit, watch->stop);
        // No buffer at all: the stream ended where the segment began.
        const GstClockTime end = GST_CLOCK_TIME_IS_VALID(watch->end) ? watch->end : watch->start;
        // Two frames may be missing, with a frame counted as 1 ms at least. At 25 frames a second
        // and a limit of 10 s, an end at 9.92 s passes and one at 9.88 s is an error. With no
        // length known the limit is 0 and nothing is reported.
        if (end + 2 * std::max<GstClockTime>(watch->frame, GST_MSECOND) < limit) {
            const QString text =
                QStringLiteral("Le fichier source se termine avant la fin annoncée (%1 s lues sur %2 s)")
                    .arg(Seconds(end), Seconds(limit));
            PostSourceError(watch->element, text.toUtf8().constData());
        }
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

// Sorts a pad by the first structure of its caps. DV is tested before the general "video/" prefix,
// which would take it too, and raw sound before "audio/" for the same reason. DV without a
// "systemstream" field counts as plain video, and a pad without caps is Other.
TStreamKind StreamKind(GstPad* pad)
{
    GstCaps* caps = TPipeline::PadCaps(pad);
    const GstStructure* s = FirstStructure(caps);
    TStreamKind kind = TStreamKind::Other;
    if (s) {
        const char* name = gst_structure_get_name(s);
        gboolean system = FALSE;
        if (gst_structure_has_name(s, "video/x-dv")) {
            kind = gst_structure_get_boolean(s, "systemstream", &system) && system ? TStreamKind::Interleaved
                                                                                   : TStreamKind::DVVideo;
        } else if (std::strncmp(name, "video/", 6) == 0 || std::strncmp(name, "image/", 6) == 0) {
            kind = TStreamKind::OtherVideo;
        } else if (gst_structure_has_name(s, "audio/x-raw")) {
            kind = TStreamKind::PcmAudio;
        } else if (std::strncmp(name, "audio/", 6) == 0) {
            kind = TStreamKind::OtherAudio;
        }
    }
    // `s` and `name` point into the caps, so they are released only here.
    if (caps) gst_caps_unref(caps);
    return kind;
}

// Gives 0 when the caps do not hold one fixed number of channels; the audio methods only ask
// whether it is 4.
int PadChannels(GstPad* pad)
{
    GstCaps* caps = TPipeline::PadCaps(pad);
    gint channels = 0;
    if (const GstStructure* s = FirstStructure(caps)) gst_structure_get_int(s, "channels", &channels);
    if (caps) gst_caps_unref(caps);
    return channels;
}

GstElement* TCdm::TBuild::Make(const char* factory, const char* name) { return p.Add(factory, name); }

// Starts the elements from the last to the first, so that each one is ready before the element
// ahead of it can push data. Null entries are skipped here, whereas Chain refuses them.
void TCdm::TBuild::Sync(std::initializer_list<GstElement*> elements)
{
    std::vector<GstElement*> list(elements);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it) gst_element_sync_state_with_parent(*it);
}

// Takes the results of Make unchecked: one null in the list makes it fail before anything is
// linked.
bool TCdm::TBuild::Chain(const std::vector<GstElement*>& list)
{
    for (GstElement* e : list)
        if (!e) return false;
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (!gst_element_link(list[i], list[i + 1])) return false;
    // Pads can appear while the pipeline is already running, and an element added then does not
    // follow the pipeline's state by itself. Going from last to first keeps data from reaching an
    // element that has not started.
    for (auto it = list.rbegin(); it != list.rend(); ++it) gst_element_sync_state_with_parent(*it);
    return true;
}

bool TCdm::TBuild::Source(const QString& path, std::function<void(GstPad*)> onPad)
{
    // Filled before any pad can appear, since WatchEnd looks up a pad's announced end when it is
    // called.
    DeclaredEnds(path, declaredVideo, declaredAudio);
    // A capture cut short is read as far as it goes: what it holds is converted whole.
    cutShort = ReadableEnds(path, declaredVideo, declaredAudio);
    GstElement* src = Make("filesrc", "source");
    // A raw DV file is split as a type 2 file is: whole DV frames on one pad, the sound on another.
    splitter = IsRawDVFile(path) ? Make("dvdemux", "dvsplitter") : Make("avidemux", "avisplitter");
    if (!src || !splitter || !TPipeline::SetLocation(src, path) || !TPipeline::Link(src, splitter)) return false;
    p.OnPad(splitter, [this, onPad](GstPad* pad) {
        // The same lock as in the handler below, so that the check for a taken video stream does
        // not run in the middle of a pad being linked.
        std::lock_guard guard(lock);
        onPad(pad);
    });
    // Every stream known and none taken: no need to wait for a preroll that never comes.
    g_signal_connect_data(splitter, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer data) {
                              auto* build = static_cast<TBuild*>(data);
                              std::lock_guard guard(build->lock);
                              // A reason recorded earlier is kept. `missing` is read only when the
                              // signal fires, which lets the builders set it after Source has
                              // returned.
                              if (!build->videoLinked && !build->interleaved && build->failure.isEmpty())
                                  build->failure = build->missing.isEmpty() ? QStringLiteral("Aucun flux utilisable")
                                                                            : build->missing;
                          }),
                          this, nullptr, GConnectFlags(0));
    return true;
}

// Has to succeed before the first WriterInput, which requests its pads from `writer`.
bool TCdm::TBuild::Writer(const QString& path, int dvtype)
{
    writer = Make(AVIWRITER_FACTORY, "destination");
    if (!writer) return false;
    TPipeline::SetLocation(writer, path);
    g_object_set(writer, "dvtype", dvtype, nullptr);
    return true;
}

// Returns a running queue already linked to a new pad of the writer; the caller only has to feed
// its sink side. The pad is requested at once, so the writer counts this stream from here on,
// before any data comes.
GstElement* TCdm::TBuild::WriterInput(bool video)
{
    GstElement* queue = Make("queue");
    if (!queue) return nullptr;
    // No limit in bytes: only the count, which the two handlers raise, and the time can fill the
    // queue.
    g_object_set(queue, "max-size-buffers", kQueueBuffers, "max-size-bytes", 0u, "max-size-time", kQueueTime, nullptr);
    GstPad* input = gst_element_request_pad_simple(writer, video ? "video_%u" : "audio_%u");
    if (!input) return nullptr;
    GstPad* out = gst_element_get_static_pad(queue, "src");
    const bool ok = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(out, input));
    gst_object_unref(out);
    gst_object_unref(input);
    if (!ok) return nullptr;
    {
        // Listed before its signals are connected and before it starts, so the handlers already
        // find it among the inputs. They run in the streaming threads and share the list under
        // this separate lock.
        std::lock_guard guard(queuesLock);
        writerQueues.push_back(queue);
    }
    g_signal_connect_data(queue, "overrun", G_CALLBACK(+[](GstElement* full, gpointer data) {
                              static_cast<TBuild*>(data)->WriterInputFull(full);
                          }),
                          this, nullptr, GConnectFlags(0));
    g_signal_connect_data(queue, "underrun", G_CALLBACK(+[](GstElement* empty, gpointer data) {
                              static_cast<TBuild*>(data)->WriterInputEmpty(empty);
                          }),
                          this, nullptr, GConnectFlags(0));
    gst_element_sync_state_with_parent(queue);
    return queue;
}

// The writer takes the streams in the order of their times. When the source holds one stream far
// ahead of another, the writer waits on the empty input while the other is full: the full one
// grows, up to kQueueTime, as long as another is empty.
void TCdm::TBuild::WriterInputFull(GstElement* full)
{
    std::lock_guard guard(queuesLock);
    for (GstElement* other : writerQueues)
        if (other != full && QueueLevel(other, "current-level-buffers") == 0) {
            // Video at 5 of 5 with an empty audio input goes to 6, and so on each time it fills.
            // When the other inputs all hold something, the queue stays full and its feeder waits
            // for the writer.
            GrowQueue(full);
            return;
        }
}

// The other half of WriterInputFull: an input may have filled while the others still held data,
// and its feeder is then already waiting. When another one runs empty, the full one has to be
// grown from here. Inputs that are not full are passed over because GrowQueue would lower their
// limit.
void TCdm::TBuild::WriterInputEmpty(GstElement* empty)
{
    std::lock_guard guard(queuesLock);
    for (GstElement* other : writerQueues)
        if (other != empty && FullByCount(other)) GrowQueue(other);
}

bool TCdm::TBuild::LinkToWriter(GstPad* pad, bool video)
{
    GstElement* queue = WriterInput(video);
    return queue && TPipeline::LinkPad(pad, queue);
}

int TCdm::TBuild::NextAcm()
{
    // Gives 0, then 1, then -1 from there on. The counter is atomic, and a number is not given
    // back when the caller fails afterwards.
    const int n = acmUsed.fetch_add(1);
    return n < 2 ? n : -1;
}

// Makes a linked branch to 16-bit interleaved sound and returns both its ends for the caller to
// connect. `wrapper` picks the rate from acmRate_; an index outside 0 and 1, or a rate of 0 or
// less, leaves the rate open. With `channels` at 0 the source's number of channels is kept.
bool TCdm::TBuild::Acm(int wrapper, int channels, GstElement*& first, GstElement*& last)
{
    first = Make("audioconvert");
    GstElement* resample = Make("audioresample");
    last = Make("capsfilter");
    if (!first || !resample || !last) return false;
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", nullptr);
    const int rate = wrapper >= 0 && wrapper < 2 ? cdm.acmRate_[wrapper] : 0;
    if (rate > 0) gst_caps_set_simple(caps, "rate", G_TYPE_INT, rate, nullptr);
    if (channels > 0) gst_caps_set_simple(caps, "channels", G_TYPE_INT, channels, nullptr);
    g_object_set(last, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return Chain({first, resample, last});
}

// Takes two of four channels. Each row of the matrix is an output and each column an input, so
// pair 0 keeps the first and second channels and any other value the third and fourth. The input
// must have four channels to fit the matrix.
bool TCdm::TBuild::PairPicker(int pair, GstElement*& first, GstElement*& last)
{
    first = Make("audioconvert");
    last = Make("capsfilter");
    if (!first || !last) return false;
    const char* matrix =
        pair == 0
            ? "<<(float)1.0, (float)0.0, (float)0.0, (float)0.0>, <(float)0.0, (float)1.0, (float)0.0, (float)0.0>>"
            : "<<(float)0.0, (float)0.0, (float)1.0, (float)0.0>, <(float)0.0, (float)0.0, (float)0.0, (float)1.0>>";
    gst_util_set_object_arg(G_OBJECT(first), "mix-matrix", matrix);
    // The samples are picked, not mixed, so no dither noise should be added to them.
    g_object_set(first, "dithering", 0, "noise-shaping", 0, nullptr);
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,channels=2");
    g_object_set(last, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return Chain({first, last});
}

// Sends a whole stream, with all its channels, to one input of the writer. The input is requested
// only once the converters exist, so a refused stream leaves no input that would never be fed.
bool TCdm::TBuild::AudioToWriter(GstPad* pad)
{
    const int wrapper = NextAcm();
    if (wrapper < 0) return false;
    GstElement *first = nullptr, *last = nullptr;
    if (!Acm(wrapper, 0, first, last)) return false;
    GstElement* queue = WriterInput(false);
    if (!queue || !gst_element_link(last, queue) || !TPipeline::LinkPad(pad, first)) return false;
    // Four channels count as two stereo tracks, although they use one wrapper number and one
    // input.
    audioLinked += PadChannels(pad) == 4 ? 2 : 1;
    return true;
}

// The muxer is given stereo inputs only. A four-channel stream is split into two pairs, each with
// its own wrapper number, so it takes both numbers; any other stream passes through one branch and
// is brought to two channels.
bool TCdm::TBuild::AudioToDVMux(GstPad* pad, GstElement* dvmux)
{
    // Builds one branch from the muxer's end back to `from`, which is linked last, when everything
    // behind it is in place.
    auto toMux = [this, dvmux](GstElement* from) {
        const int wrapper = NextAcm();
        if (wrapper < 0) return false;
        GstElement *first = nullptr, *last = nullptr;
        GstElement* queue = Make("queue");
        if (!queue || !Acm(wrapper, 2, first, last)) return false;
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kQueueTime, nullptr);
        GstPad* input = gst_element_request_pad_simple(dvmux, "audio_%u");
        if (!input) return false;
        GstPad* out = gst_element_get_static_pad(queue, "src");
        const bool linked = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(out, input));
        gst_object_unref(out);
        gst_object_unref(input);
        if (!linked || !gst_element_link(last, queue)) return false;
        gst_element_sync_state_with_parent(queue);
        if (!gst_element_link(from, first)) return false;
        audioLinked += 1;
        return true;
    };
    if (PadChannels(pad) == 4) {
        GstElement* tee = Make("tee");
        if (!tee) return false;
        bool ok = true;
        for (int pair = 0; pair < 2 && ok; ++pair) {
            GstElement *first = nullptr, *last = nullptr;
            // Each pair runs in a thread of its own: a tee feeds its outputs one after the other,
            // and a branch held up at the muxer would otherwise stop the other.
            GstElement* queue = Make("queue");
            ok = queue && PairPicker(pair, first, last) && Chain({queue, first}) && gst_element_link(tee, queue)
                 && toMux(last);
        }
        gst_element_sync_state_with_parent(tee);
        // The source is linked only when both pairs are ready, so no sound enters a half-built
        // split.
        return ok && TPipeline::LinkPad(pad, tee);
    }
    // toMux links from an element, not from a pad; this one changes nothing and only gives the pad
    // an element to enter by.
    GstElement* identity = Make("identity");
    if (!identity) return false;
    g_object_set(identity, "silent", TRUE, nullptr);
    if (!toMux(identity)) return false;
    gst_element_sync_state_with_parent(identity);
    return TPipeline::LinkPad(pad, identity);
}

bool TCdm::TBuild::AudioToSink(GstPad* pad, GstElement* sink)
{
    GstElement *first = nullptr, *last = nullptr;
    // Unlike in the other audio methods, a -1 from NextAcm is no refusal here: Acm then just
    // leaves the rate open.
    if (!Acm(NextAcm(), 2, first, last) || !gst_element_link(last, sink)) return false;
    GstElement* entry = first;
    if (PadChannels(pad) == 4) {
        GstElement *pickFirst = nullptr, *pickLast = nullptr;
        // Of four channels only the first pair is heard; the picker goes in front of the
        // converters and becomes the entry.
        if (!PairPicker(0, pickFirst, pickLast) || !gst_element_link(pickLast, first)) return false;
        entry = pickFirst;
    }
    if (!TPipeline::LinkPad(pad, entry)) return false;
    audioLinked += 1;
    return true;
}

GstClockTime TCdm::TBuild::DeclaredEnd(GstPad* pad) const
{
    const auto at = [](const std::vector<GstClockTime>& list, size_t i) {
        return i < list.size() ? list[i] : GST_CLOCK_TIME_NONE;
    };
    // A pad of any other element has no number in the file's header, so it is held to the first
    // video stream.
    if (GST_PAD_PARENT(pad) != splitter) return at(declaredVideo, 0);
    gchar* name = gst_pad_get_name(pad);
    GstClockTime end = GST_CLOCK_TIME_NONE;
    unsigned n = 0;
    // "audio_1" gives the second audio end; a name without a number, or one past the end of its
    // list, gives no announced end.
    if (std::sscanf(name, "video_%u", &n) == 1)
        end = at(declaredVideo, n);
    else if (std::sscanf(name, "audio_%u", &n) == 1)
        end = at(declaredAudio, n);
    g_free(name);
    return end;
}

// Call it once Source has filled the announced ends. The record belongs to the probe, which
// deletes it when it is removed; the splitter in it is only borrowed.
void TCdm::TBuild::WatchEnd(GstPad* pad)
{
    auto* watch = new TEndWatch;
    watch->element = splitter;
    watch->declared = DeclaredEnd(pad);
    watch->declaredOnly = cutShort;
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), EndProbe,
                      watch, [](gpointer data) { delete static_cast<TEndWatch*>(data); });
}

// Consumes a stream nobody wants. Without sync the sink drops buffers as they arrive instead of
// waiting for their time on the clock, so it does not slow the conversion to playing speed.
bool TCdm::TBuild::ToNullRenderer(GstPad* pad)
{
    GstElement* queue = Make("queue");
    GstElement* sink = Make("fakesink");
    if (!queue || !sink) return false;
    g_object_set(sink, "sync", FALSE, nullptr);
    return Chain({queue, sink}) && TPipeline::LinkPad(pad, queue);
}

} // namespace kalvio
