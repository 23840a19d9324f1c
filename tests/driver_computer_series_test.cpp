/*
 * Plays whole series through a scripted console, each test once in match mode and once in risky
 * mode, and checks what they leave behind. A test queues the start answers, installs a handler
 * that reads later prompts off the screen, runs the program to its end and then reads the games
 * back from the record files. Expected lines and counts are derived from those games, because the
 * moves depend on random draws. The queued answers have to follow the order of the prompts: start,
 * game type, mode and, for type 1, the first mover.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/cells.hpp"
#include "experience/learning_rule.hpp"
#include "support/driver_session.hpp"

namespace vortelan {
namespace {

// The cell shown on the board display (mark or blank) for cell index k.
char shown_cell(const ScriptedConsole& console, int k) {
    // Screen rows run downwards while board rows run upwards, three lines to a board row: A1 is at
    // row 24, column 10, and H8 at row 3, column 73.
    const int screen_row = 3 + (7 - row_of(k)) * 3;
    return console.screen().at(screen_row, 9 * column_of(k) + 10);
}

// Answers from the screen: a human O plays the lowest empty cell of the
// first column (from `column_order`) that is not full; the quit question gets
// "q" and the key wait a key.
void answer_from_screen(ScriptedConsole& console, std::vector<int> column_order) {
    // The column order is captured by value because the handler is used after this call has
    // returned. Returning true says that input was supplied, false that there is none.
    console.on_out_of_keys([column_order](ScriptedConsole& c) {
        // Row 30 holds text once the key wait is shown; the other prompts are recognised by the
        // row the cursor is on.
        if (!c.row(30).empty()) {
            c.type("k");
            return true;
        }
        const std::string prompt = c.row(c.screen().cursor_row());
        if (prompt.find("PRESS (ENTER) FOR A NEW GAME OR (Q) TO QUIT!") != std::string::npos) {
            c.answer("q");
            return true;
        }
        if (prompt.find("HUMAN(O) MOVE!") == std::string::npos) return false;
        for (int column : column_order) {
            for (int row_index = 0; row_index < 8; ++row_index) {
                const int k = cell_index(column, row_index);
                if (shown_cell(c, k) == ' ') {
                    c.answer(cell_name(k));
                    return true;
                }
            }
        }
        return false;
    });
}

struct ModeCase {
    const char* answer;
    bool risky;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << (c.risky ? "risky" : "match"); }

class ComputerSeries : public DriverSession, public testing::WithParamInterface<ModeCase> {
protected:
    // The first move of the computer side `mark` in a game follows the opening
    // draw: a match cell (D1, E1, D2, E2) or, in risky mode, a cell of rows 1-2.
    void expect_opening(const PlayedGame& game, char mark) const {
        // The sides alternate, so the side that did not start makes its first move at index 1. The
        // ASSERT leaves this helper alone; the calling test goes on.
        const std::size_t m = game.first == mark ? 0 : 1;
        ASSERT_GT(game.moves.size(), m);
        const std::string& cell = game.moves[m];
        SCOPED_TRACE(testing::Message() << "game " << game.number << " opening " << cell);
        if (GetParam().risky) {
            // The second character is the row digit. Row 2 can come up when the other side has
            // opened in the same column.
            EXPECT_TRUE(cell[1] == '1' || cell[1] == '2');
        } else {
            EXPECT_TRUE(cell == "D1" || cell == "E1" || cell == "D2" || cell == "E2");
        }
    }

    // The learning files hold the records of every won game, and the
    // statistics show the series' counts.
    void expect_series_end(const std::vector<PlayedGame>& games) const {
        std::int64_t records = 0;
        int x_wins = 0;
        int o_wins = 0;
        int draws = 0;
        for (const auto& game : games) {
            if (game.result == 'X') ++x_wins;
            if (game.result == 'O') ++o_wins;
            if (game.result == 'D') ++draws;
            // A draw teaches nothing. A win in 7 moves gives 9 records, so two such games make 18.
            if (game.result != 'D')
                records += learning_rule_size(static_cast<std::int64_t>(game.moves.size()));
        }
        // A won game is written to both files, whichever side won, so the two counts are equal. A
        // file that cannot be read counts as empty.
        EXPECT_EQ(static_cast<std::int64_t>(file_lines(folder_.read_all(kXLearning).value_or("")).size()),
                  records);
        EXPECT_EQ(static_cast<std::int64_t>(file_lines(folder_.read_all(kOLearning).value_or("")).size()),
                  records);
        const auto quit = screens_of("text").back();
        EXPECT_EQ(trimmed_row(quit, 27),
                  "          WINS(O) = " + std::to_string(o_wins) + "   WINS(X) = " + std::to_string(x_wins) +
                      "   DRAWS = " + std::to_string(draws) + "   GAMES = " + std::to_string(games.size()));
        EXPECT_NE(trimmed_row(quit, 28).find("  LEARN(TT) = " + std::to_string(records)), std::string::npos);
    }

    // Every ended line holding `who`, in order.
    std::vector<std::string> lines_with(std::string_view who) const {
        std::vector<std::string> out;
        for (const auto& line : console_.ended_lines()) {
            if (line.find(who) != std::string::npos) out.push_back(line);
        }
        return out;
    }
};

std::string result_text(char result) {
    return result == 'X' ? "(X)WIN!" : result == 'O' ? "(O)WIN!" : "DRAW!";
}

TEST_P(ComputerSeries, HumanAgainstComputer) {
    answer_start(console_, 2);
    // Type 1 asks for the starter: X opens game 1 and, by alternation, O opens game 2.
    console_.answer("1");
    console_.answer(GetParam().answer);
    console_.answer("X");
    answer_from_screen(console_, {0, 1, 2, 3, 4, 5, 6, 7});
    run_program();

    const auto games = check_series_records(folder_);
    ASSERT_EQ(games.size(), 2U);
    EXPECT_EQ(games[0].first, 'X');
    EXPECT_EQ(games[1].first, 'O');
    for (const auto& game : games) expect_opening(game, 'X');
    expect_series_end(games);

    const auto thinking = lines_with("ZEPHRAXI(X) THINKING!");
    ASSERT_FALSE(thinking.empty());
    EXPECT_EQ(thinking.front(), "  LAST MOVE = () ZEPHRAXI(X) THINKING!....GMS( 1 ) LAST(GM)");
    // The last move shown before the name varies, so the comparison starts at the name. Game 2 has
    // to carry the result of game 1, which is games[0].
    EXPECT_EQ(thinking.back().substr(thinking.back().find(" ZEPHRAXI")),
              " ZEPHRAXI(X) THINKING!....GMS( 2 ) LAST(GM) " + result_text(games[0].result));
    // One line per computer move: X has the odd moves of game 1 and the even ones of game 2. Two
    // games of 7 moves would give 4 + 3 = 7 lines.
    EXPECT_EQ(thinking.size(), (games[0].moves.size() + 1) / 2 + games[1].moves.size() / 2);
}

TEST_P(ComputerSeries, ComputerAgainstComputer) {
    answer_start(console_, 4);
    console_.answer("2");
    console_.answer(GetParam().answer);
    // No human plays, so the column order is empty and the handler just answers the quit question
    // and the key wait.
    answer_from_screen(console_, {});
    run_program();

    const auto games = check_series_records(folder_);
    ASSERT_EQ(games.size(), 4U);
    for (std::size_t g = 0; g < games.size(); ++g) {
        expect_opening(games[g], 'X');
        expect_opening(games[g], 'O');
        if (g > 0) {
            EXPECT_NE(games[g].first, games[g - 1].first) << "the first mover alternates";
        }
    }
    expect_series_end(games);

    std::size_t moves = 0;
    for (const auto& game : games) moves += game.moves.size();
    const auto x_lines = lines_with("ZEPHRAXI(X) THINKING!....GMS(");
    const auto o_lines = lines_with("ZEPHRAXI(O) THINKING!....GMS(");
    EXPECT_EQ(x_lines.size() + o_lines.size(), moves);
    // Lines of game 4 show the result of game 3 whichever side is thinking, so there are as many
    // as game 4 has moves.
    EXPECT_EQ(lines_with("GMS( 4 ) LAST(GM) " + result_text(games[2].result)).size(), games[3].moves.size());
}

TEST_P(ComputerSeries, RandomAgainstComputer) {
    answer_start(console_, 3);
    console_.answer("3");
    console_.answer(GetParam().answer);
    answer_from_screen(console_, {});
    run_program();

    const auto games = check_series_records(folder_);
    ASSERT_EQ(games.size(), 3U);
    for (const auto& game : games) {
        expect_opening(game, 'X');
        if (game.first == 'O') {
            // On an empty board just the bottom row can be played.
            EXPECT_EQ(game.moves[0][1], '1') << "the random player opens in row 1";
        }
    }
    EXPECT_NE(games[1].first, games[0].first);
    EXPECT_NE(games[2].first, games[1].first);
    expect_series_end(games);

    const auto random_lines = lines_with(" RANDOM(O) THINKING!......GMS(");
    ASSERT_FALSE(random_lines.empty());
    // X may have started, so the text compared begins at the bracket that closes the last move,
    // whether that is blank or not.
    EXPECT_TRUE(random_lines.front().ends_with(") RANDOM(O) THINKING!......GMS( 1 ) LAST(GM)"))
        << random_lines.front();
    EXPECT_TRUE(random_lines.back().ends_with(" RANDOM(O) THINKING!......GMS( 3 ) LAST(GM) " +
                                              result_text(games[1].result)))
        << random_lines.back();
    std::size_t o_moves = 0;
    // The starter gets the extra move of an odd game: of 9 moves O makes (9 + 1) / 2 = 5 when it
    // starts and 9 / 2 = 4 when it does not.
    for (const auto& game : games) o_moves += (game.moves.size() + (game.first == 'O' ? 1 : 0)) / 2;
    EXPECT_EQ(random_lines.size(), o_moves);
}

// An empty answer selects match mode and "r" risky mode. The names become part of the test names,
// where GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ComputerSeries, testing::Values(ModeCase{"", false}, ModeCase{"r", true}),
                         [](const auto& info) { return info.param.risky ? "Risky" : "Match"; });

}  // namespace
}  // namespace vortelan
