#pragma once

#include "platform/process_ending.hpp"

struct SDL_Window;
union SDL_Event;

namespace vortelan {

// What the window needs of X11 beneath SDL, so that no ending of the display
// cuts a file write short.
//
// X's errors no longer end the process: a window destroyed by another client
// comes as an event and is closed like any other. A lost connection to the
// display ends the process through the one ending, once the write guard is
// free, with one line on stderr however many threads find it gone. Called
// before SDL_Init, which keeps the handlers it finds and puts them back at
// SDL_Quit.
void take_over_x11_endings();

// What a lost display lets finish before the process ends; it must outlive
// the process's use of the display.
void finish_before_x11_exit(ProcessEnding& ending);

// Has X's own events reach SDL's queue, for x11_window_destroyed.
void watch_x11_events();

// Whether `event` tells that X destroyed `window`.
bool x11_window_destroyed(const SDL_Event& event, SDL_Window* window);

}  // namespace vortelan
