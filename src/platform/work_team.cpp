/*
 * Shares numbered tasks between the calling thread and helper threads that sleep between rounds.
 * run posts the work under the mutex and raises round_; every member then draws task numbers from
 * one atomic counter until it passes the count. The last helper to finish wakes run, which
 * rethrows the first stored failure. The fields describe a single round, so calls to run must not
 * overlap.
 */
#include "platform/work_team.hpp"

#include <algorithm>
#include <utility>

namespace vortelan {

WorkTeam::WorkTeam(unsigned size) {
    const unsigned helpers = std::max(size, 1u) - 1;
    try {
        threads_.reserve(helpers);
        for (unsigned member = 1; member <= helpers; ++member) threads_.emplace_back([this, member] { serve(member); });
    } catch (const std::exception&) {
        // The team works with the threads it got.
    }
}

WorkTeam::~WorkTeam() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkTeam::run(std::size_t tasks, const Work& work) {
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        tasks_ = tasks;
        next_task_.store(0);
        busy_ = static_cast<unsigned>(threads_.size());
        failure_ = nullptr;
        ++round_;
    }
    started_.notify_all();
    take_tasks(0);
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

unsigned WorkTeam::machine_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

void WorkTeam::serve(unsigned member) {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Comparing rounds means a helper that reaches this wait after the notification still
            // joins the round.
            started_.wait(lock, [&] { return closing_ || round_ != seen; });
            if (closing_) return;
            seen = round_;
        }
        take_tasks(member);
        bool last = false;
        {
            const std::lock_guard lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) ended_.notify_one();
    }
}

void WorkTeam::take_tasks(unsigned member) {
    // Each fetch_add hands out a different number, so no task is done twice. A task that throws
    // does not stop the others.
    for (std::size_t task; (task = next_task_.fetch_add(1)) < tasks_;) {
        try {
            (*work_)(task, member);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

}  // namespace vortelan
