// Time as AVI headers and stream positions count it: in units of 100 nanoseconds.
#pragma once

#include <cstdint>

namespace kalvio {

// 100-ns units in a second.
inline constexpr int64_t kUnitsPerSecond = 10'000'000;
// The same, for arithmetic in doubles (rates, rounding).
inline constexpr double kUnitsPerSecondF = 1e7;

} // namespace kalvio
