// Listens to a pipeline's bus while it runs: the end of the stream and an error each call the
// caller's wake-up, from whatever thread posts them, and the first error's text is kept. The
// pipeline is stopped when the watch ends, so that no streaming thread posts any more.
#pragma once

#include <functional>
#include <mutex>

#include <gst/gst.h>

#include <QString>

#include "media/pipeline.h"

namespace kalvio {

class TPipelineWatch {
public:
    TPipelineWatch(TPipeline& graph, std::function<void()> wake);
    ~TPipelineWatch();
    TPipelineWatch(const TPipelineWatch&) = delete;
    TPipelineWatch& operator=(const TPipelineWatch&) = delete;

    // An error already waiting on the bus (a source that could not be read fails its preroll),
    // or one seen since the watch began.
    bool ErrorBefore(QString& text);
    // The same, waiting at most `timeoutMs` for it: a pipeline whose state change failed posts
    // the error that says why a moment later.
    bool ErrorWithin(int timeoutMs, QString& text);
    // An error seen since the watch began; its text in `text`.
    bool Failed(QString& text) const;
    // The end of the stream was seen.
    bool Ended() const;

private:
    static void Posted(GstBus*, GstMessage* message, gpointer data);

    TPipeline& graph_;
    std::function<void()> wake_;
    GstBus* bus_ = nullptr;
    gulong handler_ = 0;
    mutable std::mutex mutex_;
    bool failed_ = false;
    bool ended_ = false;
    QString error_;
};

} // namespace kalvio
