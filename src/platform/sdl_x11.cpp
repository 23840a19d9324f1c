#include "platform/sdl_x11.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>

namespace vortelan {

namespace {

// Xlib's handlers take no context of their own, and SDL talks to the display
// through more than one connection, so the ending is the one thing kept for
// the whole process.
std::atomic<ProcessEnding*> exit_ending = nullptr;

// Errors come from requests on a window that another client destroyed, which
// ends the game through its destroy event instead; the default handler would
// end the process on the spot.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Called on whichever thread found the connection gone, never on one inside
// a file write; Xlib would exit as soon as this returned.
int exit_after_write(Display*) {
    if (ProcessEnding* ending = exit_ending.load()) ending->exit_after_lost_display();
    // Lost before the window ran: nothing has been learned that could be left.
    say_display_lost();
    std::_Exit(1);
}

}  // namespace

void take_over_x11_endings() {
    XSetErrorHandler(ignore_error);
    XSetIOErrorHandler(exit_after_write);
}

void finish_before_x11_exit(ProcessEnding& ending) { exit_ending = &ending; }

void watch_x11_events() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool x11_window_destroyed(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11 || event.syswm.msg->msg.x11.event.type != DestroyNotify) {
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
           event.syswm.msg->msg.x11.event.xdestroywindow.window == info.info.x11.window;
}

}  // namespace vortelan
