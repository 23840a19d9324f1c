/*
 * Checks WindowConsole, which joins a program thread that prints, reads and waits to a window
 * thread that draws and passes on keys. The test thread plays the window, and a call expected to
 * block runs on a ProgramThread; input whose keys are already buffered is read directly. refresh
 * carries the screen, its version and the input state to the window, while push_key and
 * finish_request carry the answers back. After close, waiting calls and later ones on the
 * program's side end in WindowClosed.
 */
#include "platform/window_console.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"

namespace vortelan {
namespace {

using namespace std::chrono_literals;

std::string trimmed(std::string_view row) {
    const auto end = row.find_last_not_of(' ');
    return std::string(row.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// Starts from a new Frame, which has seen no version yet, so refresh fills it even if nothing
// changed since an earlier look.
TextScreen screen_of(const WindowConsole& console) {
    WindowConsole::Frame frame;
    console.refresh(frame);
    return frame.screen;
}

// Runs one console call on a program thread while the test plays the window.
class ProgramThread {
public:
    // launch::async forces a thread of its own. A deferred call would run only inside get(), and
    // wait_for would never report it ready.
    explicit ProgramThread(std::function<void()> call)
        : result_(std::async(std::launch::async, std::move(call))) {}
    // The tests use it both ways: false after a short limit shows that the call is blocked, true
    // within a long one that it was released.
    bool finished_within(std::chrono::milliseconds limit) {
        return result_.wait_for(limit) == std::future_status::ready;
    }
    // Rethrows what the call threw, which is how WindowClosed reaches the test. It can be called
    // once, as it uses up the future.
    void get() { result_.get(); }

private:
    // The destructor of a future from std::async waits for the call to end, so a test must release
    // the call before this object goes. The console has to be declared first, so that it outlives
    // the thread.
    std::future<void> result_;
};

void type(WindowConsole& console, std::string_view keys) {
    for (char c : keys) console.push_key(c);
}

bool awaiting_input(const WindowConsole& console) {
    WindowConsole::Frame frame;
    console.refresh(frame);
    return frame.awaiting_input;
}

TEST(WindowConsole, ScreenCallsReachTheSharedScreenAndBumpItsVersion) {
    WindowConsole console;
    WindowConsole::Frame frame;
    EXPECT_TRUE(console.refresh(frame));
    EXPECT_FALSE(console.refresh(frame));  // nothing changed since
    console.tab_to_column(90);
    console.print_text("Q7");
    console.end_line();
    console.print_item("AB");
    EXPECT_TRUE(console.refresh(frame));
    // Tab 90 wraps to column 10, which leaves nine blanks before the text.
    EXPECT_EQ(trimmed(frame.screen.row(1)), "         Q7");
    EXPECT_EQ(trimmed(frame.screen.row(2)), "AB");
    console.clear_screen();
    EXPECT_TRUE(console.refresh(frame));
    EXPECT_EQ(trimmed(frame.screen.row(1)), "");
}

TEST(WindowConsole, WindowRequestsWaitUntilTheWindowThreadHasServedThem) {
    using Call = void (WindowConsole::*)();
    const std::vector<std::pair<Call, WindowRequest>> cases = {
        {&WindowConsole::hide_window, WindowRequest::hide},
        {&WindowConsole::show_window, WindowRequest::show},
        {&WindowConsole::set_screen_mode, WindowRequest::set_mode},
        {&WindowConsole::move_window_to_centre, WindowRequest::centre},
    };
    for (const auto& [call, expected] : cases) {
        WindowConsole console;
        ProgramThread program([&console, call = call] { (console.*call)(); });
        while (!console.pending_request()) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(console.pending_request(), expected);
        // The request can be seen but is not served yet, so the caller must still be held.
        EXPECT_FALSE(program.finished_within(20ms));
        console.finish_request();
        EXPECT_TRUE(program.finished_within(5s));
        program.get();
        EXPECT_FALSE(console.pending_request());
    }
}

TEST(WindowConsole, ClosingWakesEveryWaitWithWindowClosed) {
    const std::vector<std::function<void(WindowConsole&)>> waits = {
        [](WindowConsole& c) { c.read_text(); },
        [](WindowConsole& c) { c.read_int64(); },
        [](WindowConsole& c) { c.wait_for_key(); },
        [](WindowConsole& c) { c.delay_seconds(1e300); },  // bounded, not overflowing
        [](WindowConsole& c) { c.move_window_to_centre(); },
    };
    for (const auto& wait : waits) {
        WindowConsole console;
        ProgramThread program([&] { wait(console); });
        // Gives the call time to start waiting, so that close() has to wake it rather than be met
        // on entry.
        EXPECT_FALSE(program.finished_within(20ms));
        console.close();
        // ASSERT, not EXPECT: get() on a call that is still stuck would hang the test.
        ASSERT_TRUE(program.finished_within(5s));
        EXPECT_THROW(program.get(), WindowClosed);
    }
}

TEST(WindowConsole, EveryCallAfterTheCloseThrows) {
    WindowConsole console;
    console.close();
    EXPECT_TRUE(console.closed());
    EXPECT_THROW(console.print_text("x"), WindowClosed);
    EXPECT_THROW(console.print_item("x"), WindowClosed);
    EXPECT_THROW(console.end_line(), WindowClosed);
    EXPECT_THROW(console.tab_to_column(3), WindowClosed);
    EXPECT_THROW(console.clear_screen(), WindowClosed);
    EXPECT_THROW(console.hide_window(), WindowClosed);
    // A delay of no length has nothing to wait for and must notice the close all the same.
    EXPECT_THROW(console.delay_seconds(0.0), WindowClosed);
    EXPECT_THROW(console.clock_seconds_since_midnight(), WindowClosed);
    EXPECT_THROW(console.restart_reset(), WindowClosed);
    EXPECT_THROW(console.wait_for_key(), WindowClosed);
    EXPECT_THROW(console.read_int16(), WindowClosed);
    console.push_key('a');  // the window thread never throws
    // hide_window threw above without leaving its request behind.
    EXPECT_FALSE(console.pending_request());
}

TEST(WindowConsole, KeyWaitShowsItsLineAtTheBottomAndAnswersOnlyToANewKey) {
    WindowConsole console;
    console.print_text("statistics");
    // These keys are in the buffer before the wait begins and must not answer it.
    type(console, "typed ahead");
    ProgramThread program([&] { console.wait_for_key(); });
    // The line on row 30 is the sign that the wait has begun. A key pushed before that would count
    // as typed ahead, and the wait would go on.
    for (;;) {
        const TextScreen screen = screen_of(console);
        if (trimmed(screen.row(30)) == "Press any key to continue") break;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(program.finished_within(20ms));
    console.push_key(kOtherKey);
    ASSERT_TRUE(program.finished_within(5s));
    program.get();
    // The text printed before the wait is still there after it.
    EXPECT_EQ(trimmed(screen_of(console).row(1)), "statistics");
}

TEST(WindowConsole, RestartResetGivesAFreshScreenAndAnEmptyKeyBuffer) {
    WindowConsole console;
    console.print_text("board");
    type(console, "xyz");
    console.restart_reset();
    const TextScreen screen = screen_of(console);
    EXPECT_EQ(trimmed(screen.row(1)), "");
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
    type(console, "ok\r");
    // Had the old keys survived the reset, this would read "xyzok".
    EXPECT_EQ(console.read_text(), "ok");
}

TEST(WindowConsole, LineInputEchoesAtTheCursorWithTheEditorsRules) {
    WindowConsole console;
    console.print_text(" ENTER HOW MANY GAMES TO PLAY ? ");
    std::int64_t games = 0;
    ProgramThread program([&] { games = console.read_int64(); });
    while (!awaiting_input(console)) std::this_thread::sleep_for(1ms);
    type(console, "x1");
    console.push_key(kOtherKey);  // an arrow key, say
    // Traced with the keys above: "x" is refused, "1" stays, the other key does nothing, "2" is
    // taken and rubbed out by \b, "5" stays and the comma is refused, which leaves 15.
    type(console, "2\b5,");
    EXPECT_FALSE(program.finished_within(20ms));
    console.push_key(kEnterKey);
    ASSERT_TRUE(program.finished_within(5s));
    program.get();
    // The program thread wrote this value; get() has returned, so the write is visible here.
    EXPECT_EQ(games, 15);
    const TextScreen screen = screen_of(console);
    EXPECT_EQ(trimmed(screen.row(1)), " ENTER HOW MANY GAMES TO PLAY ? 15");
    EXPECT_EQ(screen.cursor_row(), 2);  // Enter ended the line
    EXPECT_FALSE(awaiting_input(console));
}

TEST(WindowConsole, KeysTypedAheadAnswerTheNextInputsInTurn) {
    WindowConsole console;
    type(console, "\"d1\"\r-7\r");
    // The quotes are not part of the answer, and the first \r ends this input, so the next one
    // starts at the minus sign.
    EXPECT_EQ(console.read_text(), "d1");
    EXPECT_EQ(console.read_int16(), -7);
}

TEST(WindowConsole, APasteOfLongTextStopsAtTheEditorsLimit) {
    WindowConsole console;
    type(console, std::string(1000, 'a'));
    console.push_key(kEnterKey);
    // Characters past the limit are dropped, but the Enter after them still ends the input.
    EXPECT_EQ(console.read_text(), std::string(LineEditor::kMaxLength, 'a'));
}

TEST(WindowConsole, TheKeyBufferDropsKeysBeyondItsSize) {
    WindowConsole console;
    type(console, std::string(WindowConsole::kKeyBufferSize - 1, '1'));
    // The ones and this first Enter fill the buffer to its last place, so "2" and its Enter find
    // no room.
    type(console, "\r2\r");  // the Enter still fits, the rest is dropped
    EXPECT_EQ(console.read_text().size(), LineEditor::kMaxLength);
    // If "2" and its Enter had been kept, this input would return at once. It waits instead, until
    // the close ends it.
    ProgramThread program([&] { console.read_text(); });
    EXPECT_FALSE(program.finished_within(20ms));
    console.close();
    ASSERT_TRUE(program.finished_within(5s));
    EXPECT_THROW(program.get(), WindowClosed);
}

// The window thread sleeps until it is told of a change, so each one that
// `refresh` would report must be announced.
class AnnouncingConsole final : public WindowConsole {
public:
    // A plain counter that the program thread also raises, so the test reads it only after get()
    // has returned.
    std::uint64_t announced = 0;

protected:
    void screen_changed() override { ++announced; }
};

TEST(WindowConsole, EveryChangeOfTheScreenIsAnnounced) {
    AnnouncingConsole console;
    const auto expect_all_announced = [&console](std::string_view after) {
        WindowConsole::Frame frame;
        console.refresh(frame);
        // A new console is at version 1 and each change adds one, so n announcements must go with
        // version 1 + n. A change that skips screen_changed leaves the version ahead.
        EXPECT_EQ(frame.version, 1 + console.announced) << "after " << after;
    };
    console.print_text("Q7");
    console.print_item("AB");
    console.end_line();
    console.tab_to_column(9);
    console.clear_screen();
    expect_all_announced("the screen calls");

    // Typed ahead so that the reading below does not block: "1" is rubbed out, "2" stays and "x"
    // is refused.
    type(console, "1\b2x\r");
    EXPECT_EQ(console.read_int64(), 2);
    expect_all_announced("a line input");

    ProgramThread program([&] { console.wait_for_key(); });
    while (trimmed(screen_of(console).row(30)).empty()) std::this_thread::sleep_for(1ms);
    console.push_key(kOtherKey);
    ASSERT_TRUE(program.finished_within(5s));
    program.get();
    expect_all_announced("the key wait");

    console.restart_reset();
    expect_all_announced("the restart");
}

TEST(WindowConsole, DelayWaitsAboutItsLength) {
    WindowConsole console;
    const auto start = std::chrono::steady_clock::now();
    console.delay_seconds(0.05);
    // Only the lower bound is checked, as a busy machine may wake the thread later than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Clock, SecondsSinceMidnightInStepsOfTheTimerTick) {
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 3;
    local.tm_mday = 24;
    local.tm_hour = 1;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Leaves it to mktime to find out whether daylight saving time applies, so that the hour is 1
    // by the local clock.
    local.tm_isdst = -1;
    const auto one_am = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // 3600 * 18.2 = 65520 is a whole tick, so rounding down to the tick changes nothing.
    EXPECT_DOUBLE_EQ(seconds_since_midnight(one_am), 3600.0);
    // 3600.06 s is tick 65521.09: the clock shows tick 65521.
    EXPECT_DOUBLE_EQ(seconds_since_midnight(one_am + 60ms), 65521 / 18.2);
    const double now = seconds_since_midnight(std::chrono::system_clock::now());
    EXPECT_GE(now, 0.0);
    // Leaves one second beyond the 86400 of a day, as tm_sec may reach 60.
    EXPECT_LT(now, 86401.0);
}

}  // namespace
}  // namespace vortelan
