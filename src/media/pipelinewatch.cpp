/*
 * Hooks the bus's sync-message signal, which runs Posted on the posting thread before the message
 * is queued. An error or end of stream is therefore remembered here even after someone has taken
 * its message off the bus. The error queries look at the queue first, then at what was remembered;
 * mutex_ guards the fields shared with the posting threads.
 */
#include "media/pipelinewatch.h"

namespace kalvio {

TPipelineWatch::TPipelineWatch(TPipeline& graph, std::function<void()> wake) : graph_(graph), wake_(std::move(wake))
{
    // This is the bus of the current pipeline: after a TPipeline::Reset the watch would not hear
    // the new one.
    bus_ = gst_element_get_bus(graph.pipeline());
    gst_bus_enable_sync_message_emission(bus_);
    handler_ = g_signal_connect(bus_, "sync-message", G_CALLBACK(&TPipelineWatch::Posted), this);
}

TPipelineWatch::~TPipelineWatch()
{
    // Comes before the disconnect, which does not wait for a Posted call already running.
    graph_.Stop();
    g_signal_handler_disconnect(bus_, handler_);
    gst_bus_disable_sync_message_emission(bus_);
    gst_object_unref(bus_);
}

bool TPipelineWatch::ErrorBefore(QString& text)
{
    QString queued;
    // Takes a message off the bus even when it is an end of stream; Ended still reports that one.
    if (graph_.WaitForEnd(0, &queued) == TPipeline::Outcome::Error) {
        text = queued;
        return true;
    }
    return Failed(text);
}

bool TPipelineWatch::ErrorWithin(int timeoutMs, QString& text)
{
    if (ErrorBefore(text)) return true;
    QString queued;
    if (graph_.WaitForEnd(timeoutMs, &queued) == TPipeline::Outcome::Error) {
        text = queued;
        return true;
    }
    return Failed(text);
}

bool TPipelineWatch::Failed(QString& text) const
{
    std::lock_guard lock(mutex_);
    if (failed_) text = error_;
    return failed_;
}

bool TPipelineWatch::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

void TPipelineWatch::Posted(GstBus*, GstMessage* message, gpointer data)
{
    auto* self = static_cast<TPipelineWatch*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const QString text = TPipeline::ErrorText(message);
        {
            std::lock_guard lock(self->mutex_);
            if (!self->failed_) self->error_ = text;
            self->failed_ = true;
        }
        // Called with the mutex released, so the wake-up may itself call Failed or Ended.
        if (self->wake_) self->wake_();
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        {
            std::lock_guard lock(self->mutex_);
            self->ended_ = true;
        }
        if (self->wake_) self->wake_();
    }
}

} // namespace kalvio
