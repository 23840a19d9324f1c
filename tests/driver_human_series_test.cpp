/*
 * Plays one series of three human games from typed answers and compares the outcome with values
 * built here: learning files, record files, window calls and the screens at the prompts. The
 * helpers rebuild the expected file text from move lists, which must stay in step with the moves
 * the test types. Screens are picked by their position in the log, so a refused answer added or
 * removed shifts the indexes and totals further down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/cells.hpp"
#include "board/resets.hpp"
#include "evaluation/static_value.hpp"
#include "experience/learning_rule.hpp"
#include "records/number_picture.hpp"
#include "support/driver_session.hpp"

namespace vortelan {
namespace {

// Four in one column win on the seventh move: the starter takes D1 to D4 while the other side gets
// E1 to E3 in between.
const std::vector<std::string> kXWins = {"D1", "E1", "D2", "E2", "D3", "E3", "D4"};  // X first
const std::vector<std::string> kOWins = {"A1", "B1", "A2", "B2", "A3", "B3", "A4"};  // O first
// 64 moves, X first, that fill the board without a four.
const std::vector<std::string> kDraw = {
    "G1", "E1", "G2", "H1", "D1", "D2", "B1", "D3", "A1", "H2", "E2", "G3", "D4", "B2", "A2", "H3",
    "B3", "C1", "H4", "A3", "E3", "A4", "A5", "F1", "D5", "D6", "A6", "H5", "A7", "E4", "G4", "A8",
    "H6", "C2", "D7", "F2", "D8", "F3", "H7", "H8", "F4", "G5", "F5", "E5", "F6", "E6", "G6", "G7",
    "C3", "B4", "G8", "C4", "E7", "F7", "E8", "F8", "C5", "B5", "C6", "B6", "B7", "C7", "B8", "C8"};

// Both prompts end in a space that trimmed_row cuts off, which is why the comparisons below drop
// the last character.
const std::string kXPrompt = " HUMAN(X) MOVE! ENTER (A-H) & (1-8) FOR YOUR MOVE ? ";
const std::string kOPrompt = " HUMAN(O) MOVE! ENTER (A-H) & (1-8) FOR YOUR MOVE ? ";

// The games record lines of one game played by humans (no unsafe marks).
std::string expected_move_records(std::int64_t game, const std::vector<std::string>& moves, char first) {
    // Replays the moves on a board of its own and scores them with the program's evaluation
    // functions. What is compared is therefore the layout of the lines and the moment the scores
    // are taken, not a second way of computing them.
    GameState board;
    reset_game(board);
    set_up_empty_board(board);
    std::string out;
    char mark = first;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        // The piece is put down before the scoring, so the scores in a line include the move it
        // reports.
        board.board_cell[static_cast<std::size_t>(*cell_from_name(moves[m]))] = std::string(1, mark);
        // Both totals are set back before each scoring, so no line builds on those of the line
        // before.
        board.x_static_total = 1.0;
        board.o_static_total = 1.0;
        total_static_value_x(board);
        total_static_value_o(board);
        const double sum = board.x_static_total + board.o_static_total;
        // The shares add up to 100: totals of 1.0 and 3.0 give 25 and 75. Dividing before
        // multiplying matters, since another order may round differently and the lines are
        // compared byte for byte.
        const double x_share = 100.0 * (board.x_static_total / sum);
        const double o_share = 100.0 * (board.o_static_total / sum);
        out += " GAMEPLD =" + number_text(game) +
               "  :  MOVENUM = " + number_text(static_cast<std::int64_t>(m + 1)) +
               "  :  MOVTYPN = " + std::string(1, mark) + " :  MOVMADE = " + moves[m] +
               " : (O)SCORE = " + picture_3_3(o_share) + " : (X)SCORE = " + picture_3_3(x_share) + "\r\n";
        mark = mark == 'X' ? 'O' : 'X';
    }
    return out + " " + std::string(106, '-') + "\r\n";
}

// The learning-file lines of a won game, keys as played or side-swapped.
std::string expected_learning(const std::vector<std::string>& moves, char first, View view) {
    GameState game;
    // A key has one character per cell, # for an empty one. Index m of the histories holds the
    // position after that move, both as played and with the sides swapped, so either view can be
    // asked for.
    std::string key(64, '#');
    char mark = first;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        key[static_cast<std::size_t>(*cell_from_name(moves[m]))] = mark;
        game.key_history[m] = key;
        game.swapped_key_history[m] = side_swap(key);
        game.move_history[m] = moves[m];
        mark = mark == 'X' ? 'O' : 'X';
    }
    game.move_count = static_cast<std::int64_t>(moves.size());
    std::string out;
    // The callback turns a record into one line, and the lines keep the order in which the rule
    // delivers them. The last field is 1 in each.
    learning_rule(WonGame::of(game), view,
                  [&](std::string_view k, std::string_view cell, std::int64_t weight) {
                      out += "\"" + std::string(k) + "\",\"" + std::string(cell) + "\"," +
                             std::to_string(weight) + ",1\r\n";
                  });
    return out;
}

// Answers `moves` in turn, with the refused answers of `refused` typed
// before move m (index) first.
void answer_moves(ScriptedConsole& console, const std::vector<std::string>& moves,
                  const std::vector<std::pair<std::size_t, std::string>>& refused = {}) {
    for (std::size_t m = 0; m < moves.size(); ++m) {
        // A refused answer does not use up a move, since the same prompt comes back. Several
        // refusals before one move are typed in the order of the list.
        for (const auto& [before, answer] : refused) {
            if (before == m) console.answer(answer);
        }
        console.answer(moves[m]);
    }
}

std::string padded(std::string text) {
    // Fills up to the screen width of 80; a longer text would be cut.
    text.resize(80, ' ');
    return text;
}

class HumanSeries : public DriverSession {};

// Three games of type 4, "x" moving first: an X win with refused answers, an
// O win and a full board; then "q" and a key end the program.
TEST_F(HumanSeries, WinsForEachSideAndADrawWithRefusedAnswers) {
    ScriptedConsole& c = console_;
    c.answer("");  // title
    // Zero, a negative number and an empty answer are refused one after the other, so the count is
    // asked four times before 3 is taken.
    for (const char* refused : {"0", "-3", ""}) c.answer(refused);
    c.answer("3");
    c.answer("-5");
    c.answer("1");
    for (const char* refused : {"5", "0", "", "-1"}) c.answer(refused);
    c.answer("4");
    // Answers are not trimmed, so a space on either side is enough for a refusal.
    for (const char* refused : {"", "xx", " x", "X "}) c.answer(refused);
    c.answer("x");
    // Before the first move come stray spaces, cells off the board, a missing digit, a digit too
    // many, and D2, which lies above the still empty D1. Before the second, D1 is already taken.
    // Small letters are accepted.
    answer_moves(
        c, {"d1", "e1", "D2", "E2", "D3", "E3", "D4"},
        {{0, " d1"}, {0, "D2"}, {0, "A9"}, {0, "d 1"}, {0, "D"}, {0, "d10"}, {0, "I1"}, {1, "D1"}, {1, ""}});
    // The starter is not asked for again: O opens game 2 and X opens game 3. The quotes around a4
    // do not stop it from being played as A4.
    answer_moves(c, {"A1", "B1", "A2", "B2", "A3", "B3", "\"a4\""});
    answer_moves(c, kDraw);
    c.answer("q");
    c.type("k");

    run_program();
    // No key left over means that the program asked as often as the script expects.
    EXPECT_EQ(c.keys_left(), 0U);

    // The learning files keep what the series learned: the X win, then the O win.
    EXPECT_EQ(file(kXLearning), expected_learning(kXWins, 'X', View::AsPlayed) +
                                    expected_learning(kOWins, 'O', View::SideSwapped));
    EXPECT_EQ(file(kOLearning), expected_learning(kXWins, 'X', View::SideSwapped) +
                                    expected_learning(kOWins, 'O', View::AsPlayed));

    // Record files, byte for byte.
    EXPECT_EQ(file(kGamesRecord), expected_move_records(1, kXWins, 'X') +
                                      expected_move_records(2, kOWins, 'O') +
                                      expected_move_records(3, kDraw, 'X'));
    const std::string separator = " " + std::string(77, '-') + "\r\n";
    EXPECT_EQ(file(kBoardsRecord), expected_board_block(1, kXWins, 'X') + separator +
                                       expected_board_block(2, kOWins, 'O') + separator +
                                       expected_board_block(3, kDraw, 'X') + separator);

    EXPECT_EQ(c.window_log(), (std::vector<std::string>{"hide_window", "show_window", "set_screen_mode",
                                                        "delay_seconds 0.05", "move_window_to_centre"}));

    // Title screen, rows and columns.
    const auto texts = screens_of("text");
    ScriptedConsole::Rows title;
    title.fill(std::string(80, ' '));
    const std::string q7 = [] {
        std::string line;
        for (int i = 0; i < 30; ++i) line += "Q7";
        return line;
    }();
    // The rows are an array counted from 0, so title[2] is screen row 3, while trimmed_row takes
    // rows counted from 1.
    title[2] = padded(std::string(10, ' ') + q7);
    title[5] = padded(std::string(9, ' ') + "             { THE K.T.V VORTELAN PROGRAM V(8X8) }  ");
    title[8] = padded(std::string(9, ' ') + "            ( THE STRONGEST PROGRAM IN THE WORLD! ) ");
    title[11] = padded(std::string(9, ' ') + "              VERSION 24/04/2024 + { RISKY+ MODE } ");
    title[14] = padded(std::string(9, ' ') + "             + { TURBO LEARN! } + { PERFECT-AI } ");
    title[17] = padded(std::string(9, ' ') + "                BY, [K][T][V] COMPUTER SOFTWARE. ");
    title[20] = padded(std::string(9, ' ') + "   Enjoy this Milestone of a program... Leopold.K.Vance :) ");
    title[23] = title[2];
    title[25] = padded(" PRESS (ENTER) TO START PROGRAM! ? ");
    EXPECT_EQ(texts.front(), title);

    // Prompts of the start, asked again on a cleared screen.
    const auto numbers = screens_of("int64");
    // Three refused counts and the accepted one, then a refused speed and the accepted one: 4 + 2
    // = 6.
    ASSERT_EQ(numbers.size(), 6U);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ScriptedConsole::Rows expected;
        expected.fill(std::string(80, ' '));
        expected[2] = padded(i < 4 ? " ENTER HOW MANY GAMES TO PLAY ? "
                                   : " ENTER THE PLAY SPEED (ENTER) = DEFAULT 123456789 ? ");
        EXPECT_EQ(numbers[i], expected) << "prompt " << i;
    }

    const auto menus = screens_of("int16");
    ASSERT_EQ(menus.size(), 5U);
    ScriptedConsole::Rows menu;
    menu.fill(std::string(80, ' '));
    menu[2] = " " + std::string(78, '#') + " ";
    menu[5] = padded("                               <( THE ENGINE ROOM )> ");
    menu[8] = padded("           HUMAN(O) V ZEPHRAXI(X) = 1    :   ZEPHRAXI(O) V ZEPHRAXI(X) = 2 ");
    menu[10] = padded("           RANDOM(O) V ZEPHRAXI(X) = 3   :   HUMAN(O) V HUMAN(X) = 4 ");
    menu[13] = menu[2];
    menu[15] = padded("                          ENTER THE GAME TYPE... ? ");
    for (const auto& shown : menus) EXPECT_EQ(shown, menu);

    // The title is texts[0]; the four refused answers and the accepted x follow at 1 to 5. The
    // prompt stays on row 3 each time instead of moving down.
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(trimmed_row(texts[i], 3), " ENTER WHO MOVES FIRST!  HUMAN(O) = O  HUMAN(X) = X  ?");
        EXPECT_EQ(trimmed_row(texts[i], 4), "");
    }

    // Move prompts: the last-move line and the prompt on row 27; a refused
    // answer brings back the very same screen.
    std::vector<std::string> move_lines;
    // The final text screen is left out because it is the quit question.
    for (std::size_t i = 6; i + 1 < texts.size(); ++i) move_lines.push_back(trimmed_row(texts[i], 27));
    // The moves of the three games plus nine refused answers: 87 prompts.
    ASSERT_EQ(move_lines.size(), 7U + 9U + 7U + 64U);
    // Seven refusals and the accepted d1 make eight prompts for the first move.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(move_lines[i], "  LAST MOVE = ()" + kXPrompt.substr(0, kXPrompt.size() - 1));
        if (i > 0) {
            EXPECT_EQ(texts[6 + i], texts[6]);
        }
    }
    // O's first move has three prompts, 8 to 10, because D1 and an empty answer are refused. D1X01
    // reads as cell, side and two-digit move number.
    EXPECT_EQ(move_lines[8], "  LAST MOVE = (D1X01)" + kOPrompt.substr(0, kOPrompt.size() - 1));
    EXPECT_EQ(texts[6 + 9], texts[6 + 8]);
    EXPECT_EQ(texts[6 + 10], texts[6 + 8]);
    EXPECT_EQ(move_lines[11], "  LAST MOVE = (E1O02)" + kXPrompt.substr(0, kXPrompt.size() - 1));
    // Game 1 took 7 + 9 = 16 prompts, so game 2 starts at index 16 and game 3 seven moves later at
    // 23. A new game begins with a blank last move.
    EXPECT_EQ(move_lines[16],
              "  LAST MOVE = ()" + kOPrompt.substr(0, kOPrompt.size() - 1));  // game 2: O starts
    EXPECT_EQ(move_lines[23],
              "  LAST MOVE = ()" + kXPrompt.substr(0, kXPrompt.size() - 1));  // game 3: X starts
    EXPECT_EQ(move_lines.back(), "  LAST MOVE = (B8X63)" + kOPrompt.substr(0, kOPrompt.size() - 1));

    // Statistics under the last board, the quit question, the key wait.
    const auto& quit = texts.back();
    EXPECT_EQ(trimmed_row(quit, 27), "          WINS(O) = 1   WINS(X) = 1   DRAWS = 1   GAMES = 3");
    // Each win in seven moves gives 9 learning records and the draw none, so the total is 18.
    EXPECT_EQ(trimmed_row(quit, 28), "          LAST MOVE = (C8O64)  LAST RESULT = DRAW!  LEARN(TT) = 18");
    EXPECT_EQ(quit[28], padded("          PRESS (ENTER) FOR A NEW GAME OR (Q) TO QUIT! ? "));
    // A piece is shown with the number of its move: A1 is the ninth entry of kDraw, hence X09.
    EXPECT_EQ(quit[23],
              padded("     A1= X09  B1= X07  C1= O18  D1= X05  E1= O02  F1= O24  G1= X01  H1= O04"));
    const auto keys = screens_of("key");
    ASSERT_EQ(keys.size(), 1U);
    EXPECT_EQ(trimmed_row(keys[0], 30), "Press any key to continue");
}

}  // namespace
}  // namespace vortelan
