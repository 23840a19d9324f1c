/*
 * Feeds scripted keys to the program's inputs and keeps what a test wants to look at afterwards.
 * An input first records the screen, then takes keys one by one, through a line editor if it reads
 * an entry, and leaves the rest for the next input. Delays are only logged, and the clock moves by
 * the number of reads, so runs do not depend on real time.
 */
#include "support/scripted_console.hpp"

#include <sstream>

namespace vortelan {

namespace {

std::string trim_right(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

std::string trimmed_row(const ScriptedConsole::Rows& rows, int r) {
    return trim_right(rows[static_cast<std::size_t>(r - 1)]);
}

std::string ScriptedConsole::row(int r) const { return trim_right(screen_.row(r)); }

void ScriptedConsole::delay_seconds(double seconds) {
    std::ostringstream entry;
    entry << "delay_seconds " << seconds;
    window_log_.push_back(entry.str());
}

double ScriptedConsole::clock_seconds_since_midnight() {
    constexpr std::int64_t kTicksPerDay = 1'572'480;  // 86400 s of 18.2 ticks
    ++clock_reads_;
    if (reads_per_tick_ == 0) return clock_;
    // The tick changes on the read after its share is used up: with 3 reads per tick, reads 1 to 3
    // give the first tick and read 4 the next. After tick 1,572,479 comes 0, as at midnight.
    if (reads_in_tick_ == reads_per_tick_) {
        tick_ = (tick_ + 1) % kTicksPerDay;
        reads_in_tick_ = 0;
    }
    ++reads_in_tick_;
    return static_cast<double>(tick_) / 18.2;
}

void ScriptedConsole::restart_reset() {
    window_log_.emplace_back("restart_reset");
    screen_ = TextScreen();
}

void ScriptedConsole::note_input(const char* kind) {
    ++inputs_;
    if (!log_screens_) return;
    InputScreen shot{kind, {}};
    for (int r = 1; r <= TextScreen::kRows; ++r) {
        shot.rows[static_cast<std::size_t>(r - 1)] = std::string(screen_.row(r));
    }
    input_screens_.push_back(std::move(shot));
}

void ScriptedConsole::end_line() {
    // Copied first, because ending the line may move the cursor to another row.
    if (log_screens_) ended_lines_.push_back(trim_right(screen_.row(screen_.cursor_row())));
    screen_.end_line();
}

char ScriptedConsole::next_key() {
    // The refill must both return true and leave a key; true alone still throws, which keeps
    // front() off an empty queue.
    if (keys_.empty() && !(refill_ && refill_(*this) && !keys_.empty())) throw WindowClosed{};
    const char key = keys_.front();
    keys_.pop_front();
    return key;
}

LineEditor ScriptedConsole::edit(EntryKind kind, const char* name) {
    note_input(name);
    LineEditor editor(kind);
    while (!editor.press(next_key(), screen_)) {
    }
    return editor;
}

std::string ScriptedConsole::read_text() { return edit(EntryKind::Text, "text").text(); }

std::int64_t ScriptedConsole::read_int64() { return edit(EntryKind::Int64, "int64").int64_value(); }

std::int16_t ScriptedConsole::read_int16() { return edit(EntryKind::Int16, "int16").int16_value(); }

void ScriptedConsole::wait_for_key() {
    // Printed before the input is noted, so the logged screen and a refill callback both see the
    // prompt.
    screen_.put_row(TextScreen::kRows, "Press any key to continue");
    note_input("key");
    // Takes exactly one key, so a scripted answer("q") here would leave its Enter for the next
    // input.
    next_key();
}

}  // namespace vortelan
