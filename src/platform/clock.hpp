#pragma once

#include <chrono>

namespace vortelan {

// Local time of day in seconds since midnight, rounded down to whole steps of
// 1/18.2 second, the resolution of the clock the random draw is seeded from.
double seconds_since_midnight(std::chrono::system_clock::time_point now);

}  // namespace vortelan
