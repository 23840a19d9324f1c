/*
 * Turns a system time into local seconds since midnight, rounded down to clock steps. A reading
 * passes two caches in the object: an unchanged time returns the last result, and a time within
 * the same second reuses the local conversion. The free function makes a new clock per call, so it
 * gains from neither.
 */
#include "platform/clock.hpp"

#include <time.h>

#include <cmath>
#include <ctime>

namespace vortelan {

namespace {

constexpr double kTicksPerSecond = 18.2;

double local_whole_seconds(std::chrono::system_clock::time_point second) {
    const std::time_t t = std::chrono::system_clock::to_time_t(second);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

}  // namespace

double seconds_since_midnight(std::chrono::system_clock::time_point now) {
    return TimeOfDayClock().seconds_since_midnight(now);
}

double TimeOfDayClock::seconds_since_midnight(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    if (now == last_read_) return last_reading_;
    // Unlike a truncating cast, floor keeps the fraction added below non-negative even before the
    // epoch.
    const auto whole = floor<seconds>(now);
    if (whole != second_) {
        whole_seconds_ = local_whole_seconds(whole);
        second_ = whole;
    }
    const double seconds = whole_seconds_ + duration<double>(now - whole).count();
    last_read_ = now;
    // One second past midnight gives floor(18.2) = 18 steps, read as 18 / 18.2, about 0.989.
    last_reading_ = std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
    return last_reading_;
}

double TimeOfDayClock::now() {
    using namespace std::chrono;
    timespec read{};
#ifdef CLOCK_REALTIME_COARSE
    clock_gettime(CLOCK_REALTIME_COARSE, &read);
#else
    clock_gettime(CLOCK_REALTIME, &read);
#endif
    const auto since_epoch = seconds(read.tv_sec) + nanoseconds(read.tv_nsec);
    return seconds_since_midnight(
        system_clock::time_point(duration_cast<system_clock::duration>(since_epoch)));
}

}  // namespace vortelan
