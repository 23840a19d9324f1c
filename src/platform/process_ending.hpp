#pragma once

#include <functional>
#include <mutex>

namespace vortelan {

// What every ending of the process lets finish before it exits.
struct ProcessEnding {
    // Held through every file write: the process never ends while it is taken.
    std::mutex& write_guard;
    // The work left for the end, which may wait a few seconds. It may run on
    // any thread, and more than once: false when some of it could not be
    // done, which it has then told on stderr, and the process ends with
    // status 1.
    std::function<bool()> finish;
};

}  // namespace vortelan
