#include "analysis/datecodedetector.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/displaysettings.h"
#include "dv/dvframemeta.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

constexpr double MSECS_PER_DAY = 86400000.0;

// Whole milliseconds of a span of days. Datecodes carry whole seconds, so this is exact and
// keeps a step of exactly five seconds from counting as more than five by a rounding error.
int64_t spanMsecs(TDateTime days) { return std::llround(days * MSECS_PER_DAY); }

bool longerThan(TDateTime span, TDateTime limit) { return spanMsecs(span) > spanMsecs(limit); }

int dayOfMonth(TDateTime value)
{
    DateTimeParts parts;
    return DecodeDateTime(value, parts) ? parts.day : 0;
}

bool formatDiffers(const TDVFrameInfo& a, const TDVFrameInfo& b)
{
    return a.wide != b.wide || a.system525 != b.system525 || a.sampleRate != b.sampleRate ||
           a.bitsPerSample != b.bitsPerSample;
}

} // namespace

bool Tdv_sceneDetect::acceptsCaps(TMajorType major, std::string_view subtype)
{
    return major == TMajorType::InterleavedDV || (major == TMajorType::Video && subtype == "dvsd");
}

bool Tdv_sceneDetect::AcceptsMediaType(const char* capsName)
{
    return capsName && std::strcmp(capsName, "video/x-dv") == 0;
}

Tdv_sceneDetect::Tdv_sceneDetect()
{
    reset();
}

void Tdv_sceneDetect::start(int64_t avgTimePerFrame)
{
    m_lastSent1.clear();
    m_lastSent2.clear();
    m_current.frameNumber = 0;
    std::lock_guard lock(m_lock);
    m_avgTimePerFrame = avgTimePerFrame;
    m_countdown = m_displayFrames - 1;
    m_latest1.clear();
    m_latest2.clear();
    m_sampleCount = 0;
    m_blocks[0].sampleNumber = -1;
    m_currentFrameInfo = m_current;
    m_decodedFrame = false;
    m_running = true;
}

void Tdv_sceneDetect::setAvgTimePerFrame(int64_t avgTimePerFrame)
{
    std::lock_guard lock(m_lock);
    m_avgTimePerFrame = avgTimePerFrame;
}

void Tdv_sceneDetect::processSample(const uint8_t* data, size_t size)
{
    const int n = data ? DVSequenceCount(size) : 0;
    if (n == 0) {
        std::lock_guard lock(m_lock);
        ++m_sampleCount;
        return;
    }
    processFrame(DecodeFrameMeta(data, n), n, data, n);
}

void Tdv_sceneDetect::processFirstSequence(const uint8_t* sequence0)
{
    DVFrameMeta meta;
    if (!sequence0 || !DecodeFrameMetaFromFirstSequence(sequence0, meta) || !meta.hasSystem) {
        std::lock_guard lock(m_lock);
        ++m_sampleCount;
        return;
    }
    processFrame(meta, meta.is525 ? 10 : 12, sequence0, 1);
}

void Tdv_sceneDetect::processFrame(const DVFrameMeta& meta, int n, const uint8_t* data, int given)
{
    const int64_t frameDuration = n == 10 ? DV_FRAME_DURATION_525 : DV_FRAME_DURATION_625;

    m_previous = m_current;

    m_current.dateValid = meta.hasDatecode ? 1 : 0;
    m_current.dateTime = meta.hasDatecode ? meta.datecode : 0;
    if (meta.hasTimecode) m_current.timecode = meta.timecode;
    m_current.timecodeValid = meta.hasTimecode ? 1 : 0;
    // A pack that is missing leaves the previous frame's value.
    if (meta.hasAudio) {
        m_current.sampleRate = meta.audio.sampleRate;
        m_current.bitsPerSample = meta.audio.bitsPerSample;
        m_current.channels = meta.audio.channels;
    }
    if (meta.hasWide) m_current.wide = meta.wide ? 1 : 0;
    if (meta.hasSystem) m_current.system525 = meta.is525 ? 1 : 0;
    m_current.formatValid = meta.hasAudio && meta.hasWide ? 1 : 0;

    const bool shown = advanceCountdown();
    m_previousDate = m_current.dateTime;
    updateText(shown);

    // A change of picture or sound format ends the scene, and the next date step is not
    // compared: the reference restarts at this frame.
    if (m_sceneStart.formatValid && m_current.formatValid && formatDiffers(m_sceneStart, m_current)) {
        if (OnScene) OnScene(m_sceneStart, m_current);
        m_reference = false;
        m_sceneStart = m_current;
    }

    if (m_previous.dateValid && !m_current.dateValid) {
        if (m_current.frameNumber > 0) reportScene();
    } else if (!m_previous.dateValid && m_current.dateValid) {
        const int64_t gap = int64_t(m_current.frameNumber) - int64_t(m_sceneStart.frameNumber);
        if (std::llabs(gap) > GapFrames) reportScene();
        m_lastValidDate = m_current.dateTime;
    } else if (m_previous.dateValid && m_current.dateValid) {
        if (m_reference && longerThan(std::fabs(m_current.dateTime - m_lastValidDate), JumpThreshold))
            reportScene();
        m_lastValidDate = m_current.dateTime;
        m_reference = true;
    }

    if (m_firstFrame) {
        m_sceneStart = m_current;
        m_firstFrame = false;
    }

    std::lock_guard lock(m_lock);
    m_lastFrameInfo = m_current;
    for (int i = 0; i < given; ++i) {
        std::memcpy(m_blocks[i].bytes, data + size_t(i) * DV_SEQUENCE_SIZE, METADATA_BLOCK_BYTES);
        m_blocks[i].sampleNumber = m_sampleCount;
    }
    ++m_current.frameNumber;
    m_currentFrameInfo = m_current;
    m_frameDuration = frameDuration;
    m_decodedFrame = true;
    ++m_sampleCount;
}

bool Tdv_sceneDetect::advanceCountdown()
{
    std::lock_guard lock(m_lock);
    if (m_countdown > 0) --m_countdown;
    // The first frame of a run has no previous frame to compare with.
    if (m_current.dateValid && !m_firstFrame) {
        const TDateTime step = m_current.dateTime - m_previousDate;
        if (m_displayMode == dmEachScene) {
            if (longerThan(step, DisplayJump) || spanMsecs(step) < 0) m_countdown = m_displayFrames;
        } else if (m_displayMode == dmEachDay) {
            if (dayOfMonth(m_current.dateTime) != dayOfMonth(m_previousDate) ||
                longerThan(std::fabs(step), DayChangeSpan))
                m_countdown = m_displayFrames;
        }
    }
    return m_displayMode == dmAlways || m_countdown > 0;
}

void Tdv_sceneDetect::updateText(bool shown)
{
    QString line1, line2;
    if (!shown) {
        if (m_onText && (!m_lastSent1.isEmpty() || !m_lastSent2.isEmpty())) {
            m_onText(m_current, QString(), QString());
            m_lastSent1.clear();
            m_lastSent2.clear();
        }
    } else {
        m_lines.Build(m_current.dateValid, m_current.dateTime, m_current.timecodeValid, m_current.timecode, line1,
                      line2);
        if (m_onText && (line1 != m_lastSent1 || line2 != m_lastSent2)) {
            m_onText(m_current, line1, line2);
            m_lastSent1 = line1;
            m_lastSent2 = line2;
        }
    }
    std::lock_guard lock(m_lock);
    m_latest1 = line1;
    m_latest2 = line2;
}

void Tdv_sceneDetect::reportScene()
{
    if (OnScene) OnScene(m_sceneStart, m_current);
    m_sceneStart = m_current;
}

void Tdv_sceneDetect::stop()
{
    if (OnScene) OnScene(m_sceneStart, m_current);
    if (m_onText && (!m_lastSent1.isEmpty() || !m_lastSent2.isEmpty()))
        m_onText(m_current, QString(), QString());
    if (OnStop) OnStop();
    reset();
}

void Tdv_sceneDetect::reset()
{
    m_sceneStart.frameNumber = 0;
    m_sceneStart.dateValid = 0;
    m_sceneStart.timecodeValid = 0;
    m_sceneStart.formatValid = 0;
    m_firstFrame = true;
    m_current.frameNumber = 0;
    m_current.dateValid = 1;
    m_lastValidDate = 0;
    m_reference = false;
    m_onText = nullptr;
    m_lines.ClearOwnTemplates();
    m_lastSent1.clear();
    m_lastSent2.clear();
    std::lock_guard lock(m_lock);
    m_countdown = 0;
    m_currentFrameInfo = m_current;
    m_running = false;
}

void Tdv_sceneDetect::SetDisplaySeconds(double seconds)
{
    std::lock_guard lock(m_lock);
    if (m_avgTimePerFrame > 0) {
        const double frames = std::nearbyint(seconds * kUnitsPerSecondF / double(m_avgTimePerFrame));
        // A count that no int can hold (or no number at all) leaves the setting as it was.
        if (std::isfinite(frames) && std::fabs(frames) <= double(std::numeric_limits<int>::max()))
            m_displayFrames = int(frames);
    }
    m_countdown = m_displayFrames - 1;
}

void Tdv_sceneDetect::SetDisplayMode(int mode)
{
    std::lock_guard lock(m_lock);
    m_displayMode = mode;
    m_countdown = m_displayFrames - 1;
}

void Tdv_sceneDetect::SetTextCallback(TTextCallback callback)
{
    m_onText = std::move(callback);
}

void Tdv_sceneDetect::SetLineTemplates(const QString& template1, const QString& template2)
{
    m_lines.SetOwnTemplates(template1, template2);
}

void Tdv_sceneDetect::ClearLineTemplates() { m_lines.ClearOwnTemplates(); }

int Tdv_sceneDetect::DisplayMode() const
{
    std::lock_guard lock(m_lock);
    return m_displayMode;
}

int Tdv_sceneDetect::DisplayFrames() const
{
    std::lock_guard lock(m_lock);
    return m_displayFrames;
}

int64_t Tdv_sceneDetect::AvgTimePerFrame() const
{
    std::lock_guard lock(m_lock);
    return m_avgTimePerFrame;
}

TDVFrameInfo Tdv_sceneDetect::LastFrameInfo() const
{
    std::lock_guard lock(m_lock);
    return m_lastFrameInfo;
}

TDVFrameInfo Tdv_sceneDetect::CurrentFrameInfo() const
{
    std::lock_guard lock(m_lock);
    return m_currentFrameInfo;
}

void Tdv_sceneDetect::MetadataBlocks(TMetadataBlock out[METADATA_SLOTS]) const
{
    std::lock_guard lock(m_lock);
    for (int i = 0; i < METADATA_SLOTS; ++i) out[i] = m_blocks[i];
}

int64_t Tdv_sceneDetect::FrameDuration() const
{
    std::lock_guard lock(m_lock);
    return m_frameDuration;
}

void Tdv_sceneDetect::LatestLines(QString& line1, QString& line2) const
{
    std::lock_guard lock(m_lock);
    line1 = m_latest1;
    line2 = m_latest2;
}

int64_t Tdv_sceneDetect::SampleCount() const
{
    std::lock_guard lock(m_lock);
    return m_sampleCount;
}

bool Tdv_sceneDetect::decodedFrameSinceStart() const
{
    std::lock_guard lock(m_lock);
    return m_decodedFrame;
}

bool Tdv_sceneDetect::Running() const
{
    std::lock_guard lock(m_lock);
    return m_running;
}

} // namespace kalvio
