/*
 * An event filter on the whole application checks the caller's condition at widget paints. The
 * first time it holds, the filter prints the system clock and queues the quit. The watcher is the
 * application's child, which settles its ownership.
 */
#include "app/firstpaintexit.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace kalvio {

namespace {

class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QApplication& app, std::function<bool()> ready) : QObject(&app), ready_(std::move(ready)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The condition is called last, for widget paints only; done_ prevents a second line if
        // more paints precede the quit.
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() && ready_()) {
            done_ = true;
            // As the paint starts: the application's events may wait for long work before the
            // quit comes round.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            QTimer::singleShot(0, this, [] { QApplication::quit(); });
        }
        return false;
    }

private:
    std::function<bool()> ready_;
    bool done_ = false;
};

} // namespace

void ExitAfterFirstPaint(QApplication& app, std::function<bool()> ready)
{
    app.installEventFilter(new TFirstPaintWatch(app, std::move(ready)));
}

} // namespace kalvio
