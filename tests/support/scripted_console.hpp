#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"
#include "platform/line_input.hpp"
#include "platform/text_screen.hpp"

namespace vortelan {

// A console for tests: keys come from a script, the screen is a TextScreen
// the test reads, the clock reads what the test set. When the script has no
// key left for an input, the user "closes the window": the call throws
// `WindowClosed`. The script models keys typed while the program waits, so
// `restart_reset` has no typed-ahead keys to drop.
class ScriptedConsole final : public Console {
public:
    using Rows = std::array<std::string, TextScreen::kRows>;

    // The screen as an input began, and what the input was.
    struct InputScreen {
        std::string kind;  // "text", "int64", "int16" or "key"
        Rows rows;
    };

    // Appends raw keys (printable characters, kBackspaceKey, kEnterKey).
    void type(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    // Appends an answer: its keys, then Enter.
    void answer(std::string_view text) {
        type(text);
        keys_.push_back(kEnterKey);
    }
    std::size_t keys_left() const { return keys_.size(); }
    // Called when an input finds no key left; it may add keys (and return
    // true) to go on, for answers that depend on the screen.
    void on_out_of_keys(std::function<bool(ScriptedConsole&)> refill) { refill_ = std::move(refill); }

    void set_clock(double seconds) {
        clock_ = seconds;
        reads_per_tick_ = 0;
    }
    // A clock that moves on by itself: tick `first_tick` (of 1/18.2 s) for
    // `reads_per_tick` reads, then the next tick, and so on.
    void run_clock(std::int64_t first_tick, std::int64_t reads_per_tick) {
        tick_ = first_tick;
        reads_per_tick_ = reads_per_tick;
        reads_in_tick_ = 0;
    }
    // Reads of the clock so far: one for every random draw.
    std::int64_t clock_reads() const { return clock_reads_; }
    // Keeps a copy of the screen at every input (off by default).
    void log_screens(bool on) { log_screens_ = on; }

    const TextScreen& screen() const { return screen_; }
    // Row r (1..30) without its trailing blanks.
    std::string row(int r) const;
    const std::vector<InputScreen>& input_screens() const { return input_screens_; }
    // Every screen line as it was ended, without trailing blanks (logged with the screens).
    const std::vector<std::string>& ended_lines() const { return ended_lines_; }
    // Window operations in the order made, e.g. "hide_window", "delay_seconds 0.05".
    const std::vector<std::string>& window_log() const { return window_log_; }
    std::size_t inputs() const { return inputs_; }

    // Screen
    void clear_screen() override { screen_.clear_screen(); }
    void print_text(std::string_view text) override { screen_.print_text(text); }
    void print_item(std::string_view item) override { screen_.print_item(item); }
    void end_line() override;
    void tab_to_column(int n) override { screen_.tab_to_column(n); }

    // Console
    void hide_window() override { window_log_.emplace_back("hide_window"); }
    void show_window() override { window_log_.emplace_back("show_window"); }
    void set_screen_mode() override { window_log_.emplace_back("set_screen_mode"); }
    void delay_seconds(double seconds) override;
    void move_window_to_centre() override { window_log_.emplace_back("move_window_to_centre"); }
    std::string read_text() override;
    std::int64_t read_int64() override;
    std::int16_t read_int16() override;
    void wait_for_key() override;
    double clock_seconds_since_midnight() override;
    void restart_reset() override;

private:
    LineEditor edit(EntryKind kind, const char* name);
    void note_input(const char* kind);
    char next_key();

    TextScreen screen_;
    std::deque<char> keys_;
    double clock_ = 0.0;
    std::int64_t clock_reads_ = 0;
    std::int64_t tick_ = 0;
    std::int64_t reads_per_tick_ = 0;  // 0: the clock stands
    std::int64_t reads_in_tick_ = 0;
    bool log_screens_ = false;
    std::size_t inputs_ = 0;
    std::vector<InputScreen> input_screens_;
    std::vector<std::string> ended_lines_;
    std::function<bool(ScriptedConsole&)> refill_;
    std::vector<std::string> window_log_;
};

// Row r of a logged screen without its trailing blanks.
std::string trimmed_row(const ScriptedConsole::Rows& rows, int r);

}  // namespace vortelan
