// The end of a start-up measurement (bench/startup-vs-qt): once `ready` holds as one of the
// application's widgets starts to paint, the time of day is printed on the standard output in
// nanoseconds since the epoch, and the application quits.
#pragma once

#include <functional>

class QApplication;

namespace kalvio {

void ExitAfterFirstPaint(QApplication& app, std::function<bool()> ready);

} // namespace kalvio
