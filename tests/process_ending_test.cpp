#include "platform/process_ending.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "support/signal.hpp"

namespace vortelan {
namespace {

// The window's ending comes while the program's ending is about to print
// its line: it waits for that line and ends with the same result.
TEST(ProcessEnding, AnEndingThatFindsTheWorkUnderWayWaitsForIt) {
    std::mutex write_guard;
    Signal about_to_print;
    Signal other_waits;
    std::atomic<int> runs = 0;
    std::atomic<bool> printed = false;
    ProcessEnding ending(
        write_guard,
        [&] {
            ++runs;
            about_to_print.set();
            other_waits.wait();
            printed = true;
            return false;
        },
        [&] { other_waits.set(); });

    std::thread program([&] { EXPECT_FALSE(ending.finish()); });
    about_to_print.wait();
    bool printed_before_it_returned = false;
    bool window_result = true;
    std::thread window([&] {
        window_result = ending.finish();
        printed_before_it_returned = printed;
        other_waits.set();  // a caller that did not wait must not hold the work forever
    });
    window.join();
    program.join();
    EXPECT_TRUE(printed_before_it_returned);
    EXPECT_FALSE(window_result);
    EXPECT_EQ(runs, 1);
    // A later caller gets the result at once.
    EXPECT_FALSE(ending.finish());
    EXPECT_EQ(runs, 1);
}

TEST(ProcessEnding, WorkThatThrowsCountsAsNotDone) {
    std::mutex write_guard;
    ProcessEnding ending(write_guard, []() -> bool { throw std::runtime_error("no room"); });
    EXPECT_FALSE(ending.finish());
    EXPECT_FALSE(ending.finish());
}

// Everything the child process wrote on stderr, and how it ended.
struct Ended {
    std::string stderr_text;
    int status = -1;
};

// A child that deadlocks is ended by its alarm, and the test fails.
template <class Child>
Ended run_child(Child child) {
    constexpr unsigned kMostSeconds = 60;
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kMostSeconds);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        child();
        ::_exit(99);
    }
    ::close(fds[1]);
    Ended ended;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) ended.stderr_text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    return ended;
}

// Two threads find the display gone; the ending's work is under way on the
// first when the second comes: one line for the display, the work's own
// line, and the process ends once, with status 1.
TEST(ProcessEnding, TwoThreadsThatLoseTheDisplay) {
    const Ended ended = run_child([] {
        std::mutex write_guard;
        Signal second_waits;
        ProcessEnding ending(
            write_guard,
            [&] {
                second_waits.wait();
                std::fprintf(stderr, "vortelan: 3 learned records could not be written to VRTLNB8X8DATA1.TXT\n");
                return false;
            },
            [&] { second_waits.set(); });
        std::thread first([&] { ending.exit_after_lost_display(); });
        std::thread second([&] { ending.exit_after_lost_display(); });
        first.join();
        second.join();
    });
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.stderr_text,
              "vortelan: the connection to the display was lost\n"
              "vortelan: 3 learned records could not be written to VRTLNB8X8DATA1.TXT\n");
}

// The process never ends in the middle of a file write.
TEST(ProcessEnding, ExitWaitsForTheWriteUnderWay) {
    const Ended ended = run_child([] {
        std::mutex write_guard;
        ProcessEnding ending(write_guard, [] { return true; });
        Signal writing;
        std::thread writer([&] {
            const std::lock_guard write(write_guard);
            writing.set();
            std::fprintf(stderr, "written\n");
        });
        writing.wait();
        ending.exit_process(0);
    });
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.stderr_text, "written\n");
}

}  // namespace
}  // namespace vortelan
