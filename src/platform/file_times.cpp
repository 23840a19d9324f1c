#include <time.h>

#include <cstdint>

#include "platform/files.hpp"

namespace vortelan {

namespace {

// The clock that file times are taken from.
std::int64_t file_clock_now() {
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    ::clock_gettime(CLOCK_REALTIME, &now);
#endif
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// Every change of a file in memory changes its stamp.
bool Folder::wait_until_changes_show(const FileStamp&) const { return true; }

bool DiskFolder::wait_until_changes_show(const FileStamp& stamp) const {
    constexpr std::int64_t kSecond = 1'000'000'000;
    // A file system that keeps whole seconds (FAT: two) or microseconds shows it in its times.
    const std::int64_t nanoseconds = stamp.modified_ns % kSecond;
    const std::int64_t grain = nanoseconds == 0 ? 2 * kSecond : nanoseconds % 1000 == 0 ? 1000 : 1;
    const std::int64_t shows_from = stamp.modified_ns + grain;
    constexpr std::int64_t kLongestWait = 50'000'000;
    std::int64_t now = file_clock_now();
    // A time set ahead by hand: a change now gets an earlier one.
    if (stamp.modified_ns > now + kSecond) return true;
    if (shows_from - now > kLongestWait) return false;
    // The clock moves in ticks of a few milliseconds at most.
    for (int naps = 0; now < shows_from; ++naps) {
        if (naps == 200) return false;
        const std::int64_t nap = shows_from - now < 1'000'000 ? shows_from - now : 1'000'000;
        const timespec pause{0, static_cast<long>(nap)};
        ::nanosleep(&pause, nullptr);
        now = file_clock_now();
    }
    return true;
}

}  // namespace vortelan
