#pragma once

#include <condition_variable>
#include <mutex>

namespace vortelan {

// A flag one thread raises, once or more, and others wait for: holds a
// thread at a point of a race without sleeping.
class Signal {
public:
    void set() {
        {
            const std::lock_guard lock(guard_);
            set_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(guard_);
        changed_.wait(lock, [this] { return set_; });
    }

private:
    std::mutex guard_;
    std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace vortelan
