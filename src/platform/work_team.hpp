#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vortelan {

// A few threads kept for one long piece of work that falls into independent
// tasks, so that it takes the time of its share and not of the whole. The
// caller's thread works too; the threads end with the team.
class WorkTeam {
public:
    // What does a task, given the task and which of the team does it
    // (0 .. size() - 1; the caller is 0).
    using Work = std::function<void(std::size_t task, unsigned member)>;

    // `size` members with the caller; fewer when the system gives no more threads.
    explicit WorkTeam(unsigned size);
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;
    ~WorkTeam();

    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Does tasks 0 .. tasks - 1, each once, and returns when all are done;
    // then rethrows the first failure, if any.
    void run(std::size_t tasks, const Work& work);

    // Threads the machine runs at once.
    static unsigned machine_threads();

private:
    void serve(unsigned member);
    void take_tasks(unsigned member);

    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable ended_;
    const Work* work_ = nullptr;
    std::size_t tasks_ = 0;
    std::atomic<std::size_t> next_task_{0};
    std::size_t round_ = 0;
    unsigned busy_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace vortelan
