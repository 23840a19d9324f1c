#pragma once

#include <chrono>

namespace vortelan {

// Local time of day in seconds since midnight, rounded down to whole steps of
// 1/18.2 second, the resolution of the clock the random draw is seeded from.
double seconds_since_midnight(std::chrono::system_clock::time_point now);

// The same readings, cheap enough to take before every draw of a long column
// scan: the local time of day is worked out once per whole second, so a new
// date or a new offset from UTC (time zone rules change it at a whole second)
// is taken up at the first reading that can show it.
class TimeOfDayClock {
public:
    double seconds_since_midnight(std::chrono::system_clock::time_point now);
    // Now, from the coarse real-time clock: a few nanoseconds a read, at most
    // one kernel tick (a few milliseconds) behind the exact time.
    double now();

private:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint second_ = TimePoint::min();
    double whole_seconds_ = 0.0;              // local seconds since midnight at `second_`
    TimePoint last_read_ = TimePoint::min();  // the coarse clock reads the same for a tick
    double last_reading_ = 0.0;
};

}  // namespace vortelan
