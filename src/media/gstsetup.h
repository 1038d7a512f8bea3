// GStreamer set up once for the process, with the program's own elements registered.
#pragma once

namespace kalvio {

// Initialises GStreamer and registers the own elements; safe to call any number of times from
// any thread. False when GStreamer could not start.
bool EnsureMediaFramework();

} // namespace kalvio
