/*
 * A stage under one mutex moves from not_begun through under_way to done, and decides whether a
 * caller of finish runs the work or sleeps on the condition variable. Both exit paths go through
 * finish before they end the process.
 */
#include "platform/process_ending.hpp"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace vortelan {

ProcessEnding::ProcessEnding(std::mutex& write_guard, std::function<bool()> work, std::function<void()> waiting)
    : write_guard_(write_guard), work_(std::move(work)), waiting_(std::move(waiting)) {}

bool ProcessEnding::finish() {
    std::unique_lock lock(stage_guard_);
    if (stage_ == Stage::not_begun) {
        stage_ = Stage::under_way;
        // Released while the work runs, so that other callers can see under_way and start their
        // wait.
        lock.unlock();
        bool done = false;
        try {
            done = work_();
        } catch (...) {
            // Nothing may keep the other callers waiting: the work counts as failed.
        }
        lock.lock();
        all_done_ = done;
        stage_ = Stage::done;
        stage_changed_.notify_all();
        return all_done_;
    }
    if (stage_ == Stage::under_way && waiting_) {
        lock.unlock();
        waiting_();
        lock.lock();
    }
    stage_changed_.wait(lock, [this] { return stage_ == Stage::done; });
    return all_done_;
}

void ProcessEnding::exit_process(int status) {
    const bool done = finish();
    // Never unlocked, so no guarded write can begin before _Exit. The calling thread must not hold
    // it already, since std::mutex is not recursive.
    write_guard_.lock();
    std::_Exit(done ? status : 1);
}

void ProcessEnding::exit_after_lost_display() {
    if (!display_loss_told_.test_and_set()) say_display_lost();
    exit_process(1);
}

void say_display_lost() {
    constexpr char kMessage[] = "vortelan: the connection to the display was lost\n";
    [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
}

}  // namespace vortelan
