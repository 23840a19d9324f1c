#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/line_input.hpp"
#include "platform/text_screen.hpp"

namespace vortelan {

// Keys reach the program as the line editor's keys (printable characters,
// kBackspaceKey, kEnterKey) or as this one: a key without a character, which
// only the key wait takes.
inline constexpr char kOtherKey = '\0';

// What the program thread asks of the window itself.
enum class WindowRequest { hide, show, set_mode, centre };

// The console of a window that another thread owns. The program thread makes
// the Console calls; the window thread feeds keys, serves window requests and
// copies the screen to draw it. All they share sits behind one mutex. Once the
// window is closed every Console call throws WindowClosed, and a call that
// waits (for a key, a request or a delay) wakes up to throw it at once.
class WindowConsole : public Console {
public:
    // Keys beyond this many waiting are dropped, as a full keyboard buffer does.
    static constexpr std::size_t kKeyBufferSize = 4096;

    // Program thread.
    void clear_screen() override;
    void print_text(std::string_view text) override;
    void print_item(std::string_view item) override;
    void end_line() override;
    void tab_to_column(int n) override;

    void hide_window() override;
    void show_window() override;
    void set_screen_mode() override;
    void delay_seconds(double seconds) override;
    void move_window_to_centre() override;

    std::string read_text() override;
    std::int64_t read_int64() override;
    std::int16_t read_int16() override;
    void wait_for_key() override;
    double clock_seconds_since_midnight() override;
    void restart_reset() override;

    // Window thread.
    void push_key(char key);
    void close();
    bool closed() const;
    // The request the program thread waits on, if any; the window thread
    // performs it, then calls finish_request.
    std::optional<WindowRequest> pending_request() const;
    void finish_request();

    struct Frame {
        TextScreen screen;
        bool awaiting_input = false;  // a line input waits at the screen's cursor
        std::uint64_t version = 0;
    };
    // Copies the screen into `frame` when it changed since `frame.version`.
    bool refresh(Frame& frame) const;

protected:
    // Called on the program thread after a request is posted, so that a
    // window thread asleep in its event wait can be woken.
    virtual void wake_window() {}
    // Called on the program thread, with the console's lock held, after every
    // change that `refresh` would report; it must not call the console.
    virtual void screen_changed() {}

private:
    using Lock = std::unique_lock<std::mutex>;

    Lock open_lock();  // the lock, or WindowClosed
    template <typename Change>
    void change_screen(Change change);
    void request(WindowRequest what);
    char next_key(Lock& lock);
    LineEditor edit(EntryKind kind);
    void note_change();  // with the lock held

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TextScreen screen_;
    std::uint64_t version_ = 1;
    std::deque<char> keys_;
    std::optional<WindowRequest> request_;
    bool awaiting_input_ = false;
    // Also read without the lock, by the clock.
    std::atomic<bool> closed_ = false;
    TimeOfDayClock clock_;  // program thread only
};

}  // namespace vortelan
