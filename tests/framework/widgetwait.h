// Waiting in the widget tests: the event loop runs until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace kalvio::widgettesting {

// Runs the event loop until the condition holds, at most `ms`.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace kalvio::widgettesting
