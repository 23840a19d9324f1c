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

std::int64_t time_grain(const FileStamp& stamp) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    const auto grain_of = [](std::int64_t time) {
        std::int64_t within_second = time % kSecond;
        if (within_second < 0) within_second += kSecond;
        if (within_second == 0) return 2 * kSecond;
        std::int64_t grain = 1;
        while (within_second % (grain * 10) == 0) grain *= 10;
        return grain;
    };
    return std::max(grain_of(stamp.modified_ns), grain_of(stamp.changed_ns));
}

// Every change of a file in memory changes its stamp.
bool Folder::changes_show(const FileStamp&) const { return true; }

bool DiskFolder::changes_show(const FileStamp& stamp) const {
    const std::int64_t latest = std::max(stamp.modified_ns, stamp.changed_ns);
    const std::int64_t now = clock_now(kFileClock);
    // A time ahead of the clock proves nothing: a change late in a tick may
    // be stamped with the next one, another machine's file system keeps its
    // own clock, and the next change may get the same time again.
    if (latest > now) return false;
    return now - latest >= time_grain(stamp);
}

}  // namespace vortelan
