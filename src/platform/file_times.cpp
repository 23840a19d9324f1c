#include <time.h>

#include <algorithm>
#include <cstdint>

#include "platform/files.hpp"

namespace vortelan {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t clock_now(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return nanoseconds(now);
}

// The clock that file times are taken from, which moves in ticks.
#ifdef CLOCK_REALTIME_COARSE
constexpr clockid_t kFileClock = CLOCK_REALTIME_COARSE;
#else
constexpr clockid_t kFileClock = CLOCK_REALTIME;
#endif

}  // namespace

// Every change of a file in memory changes its stamp.
bool Folder::wait_until_changes_show(const FileStamp&) const { return true; }

bool DiskFolder::wait_until_changes_show(const FileStamp& stamp) const {
    constexpr std::int64_t kSecond = 1'000'000'000;
    // A file system that keeps whole seconds (FAT: two) or microseconds shows it in its times.
    const std::int64_t within_second = stamp.modified_ns % kSecond;
    const std::int64_t grain = within_second == 0 ? 2 * kSecond : within_second % 1000 == 0 ? 1000 : 1;
    const std::int64_t shows_from = stamp.modified_ns + grain;
    constexpr std::int64_t kLongestWait = 50'000'000;
    std::int64_t now = clock_now(kFileClock);
    // A time ahead of the clock is either finer than its ticks, which a
    // file system gives once a time was looked at, and a later change then
    // gets a later one; or set ahead by hand, and a change now gets an
    // earlier one.
    if (stamp.modified_ns > now) return true;
    if (shows_from - now > kLongestWait) return false;
    // Sleep until the tick that takes the file clock past the change.
    timespec resolution{};
    ::clock_getres(kFileClock, &resolution);
    const std::int64_t tick = std::clamp<std::int64_t>(nanoseconds(resolution), 1, 10'000'000);
    for (int naps = 0; now < shows_from; ++naps) {
        if (naps == 100) return false;
        const std::int64_t ticks = (shows_from - now + tick - 1) / tick;
        const std::int64_t nap = std::clamp<std::int64_t>(now + ticks * tick - clock_now(CLOCK_REALTIME) + 20'000,
                                                          20'000, kLongestWait);
        const timespec pause{0, static_cast<long>(nap)};
        ::nanosleep(&pause, nullptr);
        now = clock_now(kFileClock);
    }
    return true;
}

}  // namespace vortelan
