/*
 * Joins a program thread that prints and reads with a window thread that draws and feeds keys,
 * through one mutex and one condition variable. Each screen change raises version_, by which
 * refresh tells whether a frame is stale. Keys pass through a bounded queue to next_key, and a
 * window request stays in request_ until finish_request clears it. Closing sets closed_ and wakes
 * the waiting call, which then throws WindowClosed.
 */
#include "platform/window_console.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vortelan {

namespace {
constexpr std::string_view kKeyWaitText = "Press any key to continue";
}

WindowConsole::Lock WindowConsole::open_lock() {
    Lock lock(mutex_);
    if (closed_) throw WindowClosed{};
    return lock;
}

void WindowConsole::note_change() {
    ++version_;
    screen_changed();
}

template <typename Change>
void WindowConsole::change_screen(Change change) {
    // The lock lasts until the function returns, so refresh never copies a half-made change and
    // screen_changed runs with the lock held.
    Lock lock = open_lock();
    change(screen_);
    note_change();
}

void WindowConsole::clear_screen() {
    change_screen([](TextScreen& s) { s.clear_screen(); });
}

void WindowConsole::print_text(std::string_view text) {
    change_screen([text](TextScreen& s) { s.print_text(text); });
}

void WindowConsole::print_item(std::string_view item) {
    change_screen([item](TextScreen& s) { s.print_item(item); });
}

void WindowConsole::end_line() {
    change_screen([](TextScreen& s) { s.end_line(); });
}

void WindowConsole::tab_to_column(int n) {
    change_screen([n](TextScreen& s) { s.tab_to_column(n); });
}

void WindowConsole::request(WindowRequest what) {
    {
        Lock lock = open_lock();
        request_ = what;
    }
    // Called with the mutex free, so the woken window thread can read the request at once. It may
    // even finish before the wait below begins; the predicate then finds request_ empty and
    // returns without sleeping.
    wake_window();
    Lock lock(mutex_);
    wake_.wait(lock, [this] { return !request_ || closed_; });
    if (closed_) throw WindowClosed{};
}

void WindowConsole::hide_window() { request(WindowRequest::hide); }
void WindowConsole::show_window() { request(WindowRequest::show); }
void WindowConsole::set_screen_mode() { request(WindowRequest::set_mode); }
void WindowConsole::move_window_to_centre() { request(WindowRequest::centre); }

void WindowConsole::delay_seconds(double seconds) {
    // A day at most, so that the deadline cannot overflow the clock.
    const double bounded = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 86400.0);
    Lock lock = open_lock();
    wake_.wait_for(lock, std::chrono::duration<double>(bounded), [this] { return closed_.load(); });
    if (closed_) throw WindowClosed{};
}

char WindowConsole::next_key(Lock& lock) {
    // Waiting releases the mutex, which lets push_key and refresh work while a line is being
    // typed. A close wins over keys still in the queue.
    wake_.wait(lock, [this] { return !keys_.empty() || closed_; });
    if (closed_) throw WindowClosed{};
    const char key = keys_.front();
    keys_.pop_front();
    return key;
}

LineEditor WindowConsole::edit(EntryKind kind) {
    LineEditor editor(kind);
    Lock lock = open_lock();
    awaiting_input_ = true;
    note_change();
    // Declared after the lock and so destroyed before it: the flag is cleared and the change noted
    // with the mutex still held, also when next_key throws because the window closed.
    struct InputEnds {
        WindowConsole& console;
        ~InputEnds() {
            console.awaiting_input_ = false;
            console.note_change();
        }
    } ends{*this};
    while (!editor.press(next_key(lock), screen_)) note_change();
    return editor;
}

std::string WindowConsole::read_text() { return edit(EntryKind::Text).text(); }
std::int64_t WindowConsole::read_int64() { return edit(EntryKind::Int64).int64_value(); }
std::int16_t WindowConsole::read_int16() { return edit(EntryKind::Int16).int16_value(); }

void WindowConsole::wait_for_key() {
    Lock lock = open_lock();
    // Only a key pressed once the question is on the screen answers it.
    keys_.clear();
    screen_.put_row(TextScreen::kRows, kKeyWaitText);
    note_change();
    next_key(lock);
}

double WindowConsole::clock_seconds_since_midnight() {
    // Read before every draw of the column scan: no lock.
    if (closed_.load(std::memory_order_acquire)) throw WindowClosed{};
    return clock_.now();
}

void WindowConsole::restart_reset() {
    Lock lock = open_lock();
    screen_ = TextScreen();
    keys_.clear();
    note_change();
}

void WindowConsole::push_key(char key) {
    {
        Lock lock(mutex_);
        if (keys_.size() >= kKeyBufferSize) return;
        keys_.push_back(key);
    }
    wake_.notify_all();
}

void WindowConsole::close() {
    {
        Lock lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

bool WindowConsole::closed() const {
    Lock lock(mutex_);
    return closed_;
}

std::optional<WindowRequest> WindowConsole::pending_request() const {
    Lock lock(mutex_);
    return request_;
}

void WindowConsole::finish_request() {
    {
        Lock lock(mutex_);
        request_.reset();
    }
    wake_.notify_all();
}

bool WindowConsole::refresh(Frame& frame) const {
    Lock lock(mutex_);
    // A new Frame has version 0 and the console starts at 1, so the first refresh copies the
    // screen even if nothing was printed.
    if (frame.version == version_) return false;
    frame.screen = screen_;
    frame.awaiting_input = awaiting_input_;
    frame.version = version_;
    return true;
}

}  // namespace vortelan
