#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.hpp"

namespace vortelan {

// Thrown by any console call once the user has closed the window; the
// driver lets it end `main_program`.
struct WindowClosed {};

// Everything the driver needs of the window, keyboard and clock. The text
// output half is the `Screen`; the board display takes only that half.
class Console : public Screen {
public:
    // Window set-up of the title screen.
    virtual void hide_window() = 0;
    virtual void show_window() = 0;
    virtual void set_screen_mode() = 0;  // 640 x 480, 80 x 30 text, white on black
    virtual void delay_seconds(double seconds) = 0;
    virtual void move_window_to_centre() = 0;

    // Line input at the cursor, at most 255 characters, Enter ends the entry
    // and the line. A text comes as typed (a leading double quote delivers up
    // to the next one, without the quotes; a comma outside quotes is refused).
    // For an integer, keys that would make the entry invalid are refused and
    // an empty entry gives 0.
    virtual std::string read_text() = 0;
    virtual std::int64_t read_int64() = 0;
    virtual std::int16_t read_int16() = 0;

    // "Press any key to continue" on the bottom row, then waits for a key.
    virtual void wait_for_key() = 0;

    // Seconds since midnight, in steps of 1/18.2 second.
    virtual double clock_seconds_since_midnight() = 0;

    // Screen back to its start-up state, keyboard buffer emptied.
    virtual void restart_reset() = 0;
};

}  // namespace vortelan
