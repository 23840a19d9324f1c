#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/process_ending.hpp"
#include "platform/window_console.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace vortelan {

// The console in a real desktop window. The thread that makes it owns SDL:
// it keeps the window, queues the keys and draws the text screen into the
// window's own surface, with no OpenGL. It sleeps in SDL's event wait until
// a key, a window request, a change of the screen (drawn at most about 60
// times a second) or the cursor's next blink, while `run` hands the program
// to a thread of its own.
class SdlConsole final : public WindowConsole {
public:
    // Opens the window, still hidden. Throws std::runtime_error with a
    // one-line message when there is no display to show it on.
    SdlConsole();
    ~SdlConsole() override;
    SdlConsole(const SdlConsole&) = delete;
    SdlConsole& operator=(const SdlConsole&) = delete;

    // Runs `program` on the program thread until it returns or the window is
    // closed, then the ending's work; the result is the process's exit
    // status, 1 when that work was not all done. A window destroyed by
    // another client, SIGHUP, SIGINT and SIGTERM close it too. A program
    // thread that does not stop soon after the close (a long busy pause
    // makes no console call) is not waited for: the ending's work is done,
    // and the process ends as soon as the write guard is free, so no file
    // write is cut off. So does a lost display, with status 1. `ending` must
    // outlive the console.
    int run(const std::function<void(Console&)>& program, ProcessEnding& ending);

protected:
    void wake_window() override;
    void screen_changed() override;

private:
    class SignalWatch;

    void handle(const SDL_Event& event);
    void serve_request();
    void draw(bool cursor_shown);
    void paint(const Frame& frame, bool cursor_shown);

    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;
    std::uint32_t wake_event_ = 0;
    // Set by the program thread when the screen changed and the window has
    // not drawn it yet; while set, further changes push no wake event.
    std::atomic<bool> change_pending_ = true;
    Frame frame_;
    bool cursor_painted_ = false;
    bool stale_ = true;  // the window must be drawn again even if the screen did not change
};

}  // namespace vortelan
