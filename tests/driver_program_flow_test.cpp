/*
 * Runs the whole program against a scripted console and checks how it ends, restarts or stops. The
 * first two tests play a short human game up to the quit question and follow what the answer leads
 * to, with the window calls as the trace of each start. The parameterized test gives a case's
 * answers and then has no more, which acts as a closed window at the next prompt. In the looping
 * tests each round gets a fresh console, while the files in the fixture's folder carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/driver_session.hpp"

namespace vortelan {
namespace {

const std::vector<std::string> kWindowSetUp = {"hide_window", "show_window", "set_screen_mode",
                                               "delay_seconds 0.05", "move_window_to_centre"};

// A one-game series of type 4 that X wins in column A.
void play_one_human_game(ScriptedConsole& console) {
    // The moves alternate, so X gets A1 to A4 and O gets B1 to B3; the seventh answer ends the
    // game and the quit question follows.
    answer_start(console, 1);
    console.answer("4");
    console.answer("X");
    for (const char* move : {"A1", "B1", "A2", "B2", "A3", "B3", "A4"}) console.answer(move);
}

class ProgramFlow : public DriverSession {};

TEST_F(ProgramFlow, QOrLowerQEndsTheProgramAfterAKey) {
    for (const char* quit : {"Q", "q"}) {
        SCOPED_TRACE(quit);
        // A new console per round, because the window log and the keys left are compared as
        // totals.
        ScriptedConsole console;
        console.log_screens(true);
        play_one_human_game(console);
        console.answer(quit);
        console.type("z");
        main_program(console, folder_, *experience_, backlog_);
        EXPECT_EQ(console.keys_left(), 0U);
        EXPECT_EQ(console.window_log(), kWindowSetUp);
        ASSERT_EQ(console.input_screens().back().kind, "key");
        EXPECT_EQ(console.row(30), "Press any key to continue");
    }
}

TEST_F(ProgramFlow, AnyOtherQuitAnswerRestartsWithEverythingCleared) {
    // The answer is taken whole and untrimmed, so "QUIT", "qq" and " q" restart just as an empty
    // answer does.
    for (const char* again : {"", "x", "QUIT", "qq", " q"}) {
        SCOPED_TRACE(again);
        ScriptedConsole console;
        console.log_screens(true);
        play_one_human_game(console);
        console.answer(again);
        answer_start(console, 1);  // asked again after the restart
        console.answer("2");       // the game-type menu is back
        // The empty answer picks match mode. Type 2 draws its starter, so no further answer is
        // queued.
        console.answer("");
        // The length of the computer game is not known beforehand, so the quit question is
        // answered from the screen; the extra key is for the key wait after it.
        console.on_out_of_keys([](ScriptedConsole& c) {
            if (c.row(c.screen().cursor_row()).find("(Q) TO QUIT!") == std::string::npos) return false;
            c.answer("q");
            c.type("k");
            return true;
        });
        main_program(console, folder_, *experience_, backlog_);

        std::vector<std::string> expected_log = kWindowSetUp;
        // One restart entry between two complete set-ups: the second start prepares the window
        // again from the beginning.
        expected_log.push_back("restart_reset");
        expected_log.insert(expected_log.end(), kWindowSetUp.begin(), kWindowSetUp.end());
        EXPECT_EQ(console.window_log(), expected_log);

        // The second series starts from nothing: game 1, no last result, its
        // own statistics, and the record files hold its game alone.
        const auto games = check_series_records(folder_);
        ASSERT_EQ(games.size(), 1U);
        bool first_thinking_line_seen = false;
        // Two humans played the first series, so the thinking lines all come from the second one.
        for (const auto& line : console.ended_lines()) {
            if (line.find("THINKING!") == std::string::npos) continue;
            EXPECT_NE(line.find("GMS( 1 ) LAST(GM)"), std::string::npos) << line;
            if (!first_thinking_line_seen) {
                EXPECT_TRUE(line.ends_with("GMS( 1 ) LAST(GM)")) << line;
            }
            first_thinking_line_seen = true;
        }
        EXPECT_TRUE(first_thinking_line_seen);
        // The last logged input is the key wait, so the quit question with its statistics is the
        // one before it.
        const auto& quit = console.input_screens()[console.input_screens().size() - 2].rows;
        const bool x_won = games[0].result == 'X';
        // X also won the first series, so a count carried over would show up as an extra win or as
        // GAMES = 2.
        EXPECT_EQ(trimmed_row(quit, 27),
                  std::string("          WINS(O) = ") + (games[0].result == 'O' ? "1" : "0") +
                      "   WINS(X) = " + (x_won ? "1" : "0") +
                      "   DRAWS = " + (games[0].result == 'D' ? "1" : "0") + "   GAMES = 1");
    }
}

struct ClosedAt {
    const char* name;
    std::vector<std::string> answers;  // the answers given before the window is closed
    const char* input_kind;            // the input the window is closed at
    const char* prompt;                // text on the prompt's row
    bool records_emptied;
};

void PrintTo(const ClosedAt& at, std::ostream* out) { *out << at.name; }

class WindowClosedAt : public DriverSession, public testing::WithParamInterface<ClosedAt> {};

TEST_P(WindowClosedAt, EndsTheProgramAtOnce) {
    const ClosedAt& at = GetParam();
    // Old lines in both record files show afterwards whether the program got as far as emptying
    // them, which happens once a play speed is accepted.
    ASSERT_TRUE(folder_.append(kGamesRecord, "old games\r\n"));
    ASSERT_TRUE(folder_.append(kBoardsRecord, "old boards\r\n"));
    for (const auto& answer : at.answers) console_.answer(answer);
    run_program();

    ASSERT_FALSE(console_.input_screens().empty());
    const auto& last = console_.input_screens().back();
    EXPECT_EQ(last.kind, at.input_kind);
    bool prompt_found = false;
    // The prompts stand on different rows, so the whole screen is searched.
    for (int r = 1; r <= 30; ++r)
        prompt_found = prompt_found || trimmed_row(last.rows, r).find(at.prompt) != std::string::npos;
    EXPECT_TRUE(prompt_found) << at.prompt;
    // Nothing more is shown once the window is closed.
    for (int r = 1; r <= 30; ++r) EXPECT_EQ(console_.row(r), trimmed_row(last.rows, r));
    if (at.records_emptied) {
        EXPECT_NE(file(kGamesRecord), "old games\r\n");
        EXPECT_EQ(file(kBoardsRecord).find("old boards"), std::string::npos);
    } else {
        EXPECT_EQ(file(kGamesRecord), "old games\r\n");
        EXPECT_EQ(file(kBoardsRecord), "old boards\r\n");
    }
}

// Title, one game, play speed 1: the answers that lead to the game-type menu.
const std::vector<std::string> kStart = {"", "1", "1"};

// Takes the first list by value, so kStart stays unchanged for the other cases.
std::vector<std::string> with(std::vector<std::string> answers, const std::vector<std::string>& more) {
    answers.insert(answers.end(), more.begin(), more.end());
    return answers;
}

// Where the last answer is a refused one ("0", "-1", "zz"), the window closes at the repeated
// prompt. The last field is true from GameType on, since the play speed has been accepted by then.
// Quit and KeyWait use the same game, which O wins in column A.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfPrompt, WindowClosedAt,
    testing::Values(
        ClosedAt{"Title", {}, "text", "PRESS (ENTER) TO START PROGRAM!", false},
        ClosedAt{"GameCount", {"", "0"}, "int64", "ENTER HOW MANY GAMES TO PLAY", false},
        ClosedAt{"PlaySpeed", {"", "2", "-1"}, "int64", "ENTER THE PLAY SPEED", false},
        ClosedAt{"GameType", kStart, "int16", "ENTER THE GAME TYPE...", true},
        ClosedAt{"Mode", with(kStart, {"1"}), "text", "NEW! FOR MATCH MODE", true},
        ClosedAt{"FirstMover", with(kStart, {"1", ""}), "text", "ENTER WHO MOVES FIRST!", true},
        ClosedAt{"HumanMove", with(kStart, {"4", "o", "D1", "zz"}), "text", "HUMAN(X) MOVE!", true},
        ClosedAt{"Quit", with(kStart, {"4", "o", "A1", "B1", "A2", "B2", "A3", "B3", "A4"}), "text",
                 "(Q) TO QUIT!", true},
        ClosedAt{"KeyWait", with(kStart, {"4", "o", "A1", "B1", "A2", "B2", "A3", "B3", "A4", "Q"}), "key",
                 "Press any key to continue", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortelan
