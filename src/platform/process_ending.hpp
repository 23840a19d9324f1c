#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vortelan {

// The one ending of the process, whichever thread, signal or lost display
// starts it. Its work runs once; every other caller waits for that work to
// be done, lines on stderr included, and ends with its result, so no caller
// ends the process while another is still landing records or telling of them.
class ProcessEnding {
public:
    // `write_guard` is held through every file write: the process never ends
    // while it is taken. `work` is what is left for the end, which may wait a
    // few seconds: false when some of it could not be done, which it has then
    // told on stderr, and the process ends with status 1.
    //
    // `waiting` is for tests alone, to hold a race at its point: it is called
    // by a caller that finds the work under way on another thread, just
    // before it waits for it. The program passes none.
    ProcessEnding(std::mutex& write_guard, std::function<bool()> work, std::function<void()> waiting = {});
    ProcessEnding(const ProcessEnding&) = delete;
    ProcessEnding& operator=(const ProcessEnding&) = delete;

    // Runs the work at the first call; any other call waits until it is
    // done. True when it was all done.
    bool finish();

    // Ends the process after the work and any file write under way: with
    // `status`, or 1 when the work was not all done.
    [[noreturn]] void exit_process(int status);

    // The display is gone: says so on stderr, once however many threads find
    // out, then ends the process as exit_process(1) does.
    [[noreturn]] void exit_after_lost_display();

private:
    enum class Stage { not_begun, under_way, done };

    std::mutex& write_guard_;
    std::function<bool()> work_;
    std::function<void()> waiting_;
    std::mutex stage_guard_;
    std::condition_variable stage_changed_;
    Stage stage_ = Stage::not_begun;
    bool all_done_ = false;
    std::atomic_flag display_loss_told_;
};

// Says on stderr that the connection to the display was lost; a stderr
// that takes nothing more does not matter.
void say_display_lost();

}  // namespace vortelan
