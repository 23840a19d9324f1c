/*
 * Presses keys into a LineEditor one at a time and checks which of them it keeps, what number or
 * text it reads from them and what it draws on a TextScreen. The table tests build the editor from
 * a key string, while the screen tests hold editor and screen themselves so that they can look
 * between two keys. The last test works one level up, where a ScriptedConsole hands queued answers
 * to its read calls in order and logs screens and window calls.
 */
#include "platform/line_input.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_console.hpp"

namespace vortelan {
namespace {

std::string trimmed(std::string_view row) {
    // A row of blanks only gives npos and so length 0; otherwise the length is one past the last
    // other character, which is 9 for "PROMPT? 4".
    const auto end = row.find_last_not_of(' ');
    return std::string(row.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// Feeds every key of `keys` and returns the editor.
LineEditor entry(EntryKind kind, std::string_view keys, TextScreen& screen) {
    LineEditor editor(kind);
    // The result of press is dropped, so a refused key does not stop the feed: for "12a3" the 3
    // still arrives after the a.
    for (char key : keys) editor.press(key, screen);
    return editor;
}

LineEditor entry(EntryKind kind, std::string_view keys) {
    TextScreen screen;
    return entry(kind, keys, screen);
}

struct IntegerCase {
    EntryKind kind;
    const char* keys;
    const char* typed;  // what the refusals leave
    std::int64_t value;
};

// A refused key is dropped and the entry goes on. What counts is the number the key would lead to:
// for Int16 "32768" the last 8 would pass 32767, which leaves 3276, while "-32768" is kept because
// the negative side reaches one further. An empty entry and a lone minus both read as 0.
TEST(LineEditor, IntegerKeysThatWouldMakeTheEntryInvalidAreRefused) {
    const std::vector<IntegerCase> cases = {
        {EntryKind::Int64, "", "", 0},
        {EntryKind::Int64, "-", "-", 0},
        {EntryKind::Int64, "12a3", "123", 123},
        {EntryKind::Int64, " 1 2", "12", 12},
        {EntryKind::Int64, "1-2", "12", 12},
        {EntryKind::Int64, "--5", "-5", -5},
        {EntryKind::Int64, "+5", "5", 5},
        {EntryKind::Int64, "1.5", "15", 15},
        {EntryKind::Int64, "007", "007", 7},
        {EntryKind::Int64, "9223372036854775807", "9223372036854775807", INT64_MAX},
        {EntryKind::Int64, "92233720368547758079", "9223372036854775807", INT64_MAX},
        {EntryKind::Int64, "9223372036854775808", "922337203685477580", 922337203685477580},
        {EntryKind::Int64, "-9223372036854775808", "-9223372036854775808", INT64_MIN},
        {EntryKind::Int64, "-9223372036854775809", "-922337203685477580", -922337203685477580},
        {EntryKind::Int16, "32767", "32767", 32767},
        {EntryKind::Int16, "32768", "3276", 3276},
        {EntryKind::Int16, "-32768", "-32768", -32768},
        {EntryKind::Int16, "-327689", "-32768", -32768},
        {EntryKind::Int16, "4", "4", 4},
        {EntryKind::Int16, "99999", "9999", 9999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const LineEditor editor = entry(c.kind, c.keys);
        EXPECT_EQ(editor.typed(), c.typed);
        if (c.kind == EntryKind::Int16) {
            EXPECT_EQ(editor.int16_value(), c.value);
        } else {
            EXPECT_EQ(editor.int64_value(), c.value);
        }
    }
}

// The limit is on the value and not on the number of digits: ten keys are kept here for a kind
// whose largest value has five digits.
TEST(LineEditor, LeadingZerosDoNotCountTowardsTheRange) {
    const LineEditor editor = entry(EntryKind::Int16, "0000032767");
    EXPECT_EQ(editor.typed(), "0000032767");
    EXPECT_EQ(editor.int16_value(), 32767);
}

// `typed` holds the kept keys with their quotes, `text` the answer read from them, without a
// leading quote and the one that closes it.
struct TextCase {
    const char* keys;
    const char* typed;
    const char* text;
};

TEST(LineEditor, TextCommasQuotesAndBlanks) {
    const std::vector<TextCase> cases = {
        {"", "", ""},
        {"  d1 ", "  d1 ", "  d1 "},
        {"a,b", "ab", "ab"},
        {"\"d1\"", "\"d1\"", "d1"},
        {"\"a,b\"", "\"a,b\"", "a,b"},
        {"\"a,b\"c,", "\"a,b\"", "a,b"},  // nothing after the closing quote
        {"\"ab", "\"ab", "ab"},           // unclosed: up to the end
        {"\"\"", "\"\"", ""},
        {"a\"b,c\"", "a\"bc\"", "a\"bc\""},  // a quote inside a text is a character
        {" \"x\"", " \"x\"", " \"x\""},      // only a leading quote counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const LineEditor editor = entry(EntryKind::Text, c.keys);
        EXPECT_EQ(editor.typed(), c.typed);
        EXPECT_EQ(editor.text(), c.text);
    }
}

TEST(LineEditor, BackspaceReopensAClosedQuoteAndIsIgnoredWhenEmpty) {
    TextScreen screen;
    LineEditor editor(EntryKind::Text);
    EXPECT_FALSE(editor.accepts(kBackspaceKey));
    // The second quote closes the entry and the backspace takes it away again, so the comma, which
    // is refused outside quotes, is kept.
    for (char key : std::string("\"a\"\b,b\"")) editor.press(key, screen);
    EXPECT_EQ(editor.text(), "a,b");
}

TEST(LineEditor, ControlKeysAndKeysBeyond255AreRefused) {
    TextScreen screen;
    LineEditor editor(EntryKind::Text);
    editor.press('\t', screen);
    editor.press('\x7f', screen);
    editor.press('\n', screen);
    EXPECT_EQ(editor.typed(), "");
    EXPECT_FALSE(editor.finished());
    for (int i = 0; i < 300; ++i) editor.press('z', screen);
    EXPECT_EQ(editor.typed().size(), LineEditor::kMaxLength);
    editor.press(kBackspaceKey, screen);
    editor.press('y', screen);
    // The backspace frees one place and the y takes it, so the limit is 254 + 1 = 255 keys.
    EXPECT_EQ(editor.typed(), std::string(254, 'z') + "y");

    LineEditor digits(EntryKind::Int64);
    // Further zeros never take the value out of range, so here the length limit alone stops the
    // entry.
    for (int i = 0; i < 300; ++i) digits.press('0', screen);
    EXPECT_EQ(digits.typed().size(), LineEditor::kMaxLength);
}

TEST(LineEditor, EchoesAtTheCursorAndEndsTheLineOnEnter) {
    TextScreen screen;
    screen.print_text("PROMPT? ");
    LineEditor editor(EntryKind::Int64);
    EXPECT_FALSE(editor.press('4', screen));
    // The refused x returns false just like the kept digits: the result tells whether the line has
    // ended, not whether the key was taken.
    EXPECT_FALSE(editor.press('x', screen));
    EXPECT_FALSE(editor.press('2', screen));
    EXPECT_EQ(trimmed(screen.row(1)), "PROMPT? 42");
    EXPECT_FALSE(editor.press(kBackspaceKey, screen));
    EXPECT_EQ(trimmed(screen.row(1)), "PROMPT? 4");
    EXPECT_TRUE(editor.press(kEnterKey, screen));
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_FALSE(editor.accepts('1'));
    editor.press('1', screen);  // after Enter nothing more is taken
    EXPECT_EQ(editor.int64_value(), 4);
}

TEST(LineEditor, BackspaceFollowsAnEntryBackOverTheLineWrap) {
    TextScreen screen;
    screen.print_text(std::string(75, '.'));
    LineEditor editor(EntryKind::Text);
    for (char key : std::string("abcdefgh")) editor.press(key, screen);  // a..e on row 1, f..h on row 2
    EXPECT_EQ(trimmed(screen.row(2)), "fgh");
    // The dots leave five of the 80 columns free. Four backspaces remove h, g and f from row 2 and
    // then e from row 1, so the cursor has to step back over the wrap.
    for (int i = 0; i < 4; ++i) editor.press(kBackspaceKey, screen);
    EXPECT_EQ(trimmed(screen.row(2)), "");
    EXPECT_EQ(trimmed(screen.row(1)), std::string(75, '.') + "abcd");
    editor.press('Z', screen);
    EXPECT_EQ(trimmed(screen.row(1)), std::string(75, '.') + "abcdZ");
    editor.press('Y', screen);
    EXPECT_EQ(trimmed(screen.row(2)), "Y");
    for (int i = 0; i < 20; ++i) editor.press(kBackspaceKey, screen);  // never into the prompt
    EXPECT_EQ(trimmed(screen.row(1)), std::string(75, '.'));
    EXPECT_EQ(editor.typed(), "");
}

TEST(ScriptedConsole, AnswersComeFromTheScriptAndAnEmptyScriptClosesTheWindow) {
    ScriptedConsole console;
    console.log_screens(true);
    console.answer("12x");
    console.answer("\"d1\"");
    // `answer` queues a whole line, `type` bare keys, which is why the 7 needs its own Enter.
    console.type("7");
    console.type(std::string(1, kEnterKey));
    console.type("k");
    console.print_text("A? ");
    EXPECT_EQ(console.read_int64(), 12);
    EXPECT_EQ(console.read_text(), "d1");
    EXPECT_EQ(console.read_int16(), 7);
    console.wait_for_key();
    EXPECT_EQ(console.row(30), "Press any key to continue");
    EXPECT_EQ(console.row(1), "A? 12");
    EXPECT_EQ(console.row(2), "\"d1\"");
    EXPECT_THROW(console.read_text(), WindowClosed);
    // The fifth screen belongs to the read that threw, so a screen is logged before the script is
    // found to be empty. Logging also comes before the echo: the first screen shows "A?" where the
    // live row now reads "A? 12".
    ASSERT_EQ(console.input_screens().size(), 5U);
    EXPECT_EQ(console.input_screens()[0].kind, "int64");
    EXPECT_EQ(trimmed_row(console.input_screens()[0].rows, 1), "A?");
    EXPECT_EQ(console.input_screens()[3].kind, "key");

    console.set_clock(123.5);
    EXPECT_EQ(console.clock_seconds_since_midnight(), 123.5);
    console.hide_window();
    console.delay_seconds(0.05);
    console.restart_reset();
    EXPECT_EQ(console.window_log(),
              (std::vector<std::string>{"hide_window", "delay_seconds 0.05", "restart_reset"}));
    EXPECT_EQ(console.row(1), "");
}

}  // namespace
}  // namespace vortelan
