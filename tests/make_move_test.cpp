/*
 * Plays moves through make_move and checks what it leaves in the GameState, on the screen and in
 * the record of saved games. `play` writes the cell and the mark into the state and hands
 * make_move a record step that writes to a temporary folder. The state carries over from one play
 * to the next within a test, so keys, history and flags build up; some tests place marks directly
 * or start a fresh state to reach a position sooner. The last test passes its own record step to
 * see how far the state has come when it runs.
 */
#include "board/make_move.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text_screen.hpp"
#include "records/record_files.hpp"
#include "support/game_setup.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

class MakeMove : public ::testing::Test {
protected:
    void play(std::string_view cell, std::string_view mark) {
        // make_move takes the move from the state and not from arguments, so both fields have to
        // be set before the call.
        state.move_text = std::string(cell);
        state.mover_mark = std::string(mark);
        make_move(state, screen, move_record_step(folder));
    }

    std::string games_record() { return folder.read_all("LASTGAMESSAVED.TXT").value_or("<missing>"); }

    // Members are built in the order they are declared, and `folder` needs the path of `temp`, so
    // `temp` has to stay above it.
    TempFolder temp;
    DiskFolder folder{temp.path()};
    TextScreen screen;
    GameState state = [] {
        GameState s = new_game_state();
        // In game type 1 the computer plays X and a human O, which decides the moved flags that
        // the tests expect.
        s.game_type = 1;
        return s;
    }();
};

std::string key_with(std::size_t cell, char mark) {
    // A key has one character per cell, '#' for an empty one, so a single move changes a single
    // position.
    std::string key(64, '#');
    key[cell] = mark;
    return key;
}

TEST_F(MakeMove, XPlaysD1InANewGame) {
    play("D1", "X");

    EXPECT_EQ(state.board_cell[at("D1")], "X");
    EXPECT_EQ(state.move_count, 1);
    EXPECT_EQ(state.move_number_text, "01");
    EXPECT_EQ(state.cell_move_number[at("D1")], "01");
    EXPECT_EQ(state.last_move_text, "D1");
    EXPECT_EQ(state.last_mover_mark, "X");
    // The first move sets this to the side that did not make it.
    EXPECT_EQ(state.first_mover, "O");
    EXPECT_EQ(state.key_cell[at("D1")], "X");
    EXPECT_EQ(state.other_mark, "O");
    EXPECT_EQ(state.swapped_key_cell[at("D1")], "O");
    // Cells are numbered up each column: D1 is 3 * 8 + 0 = 24 and D2, right above it, 25.
    EXPECT_EQ(at("D1"), 24U);
    EXPECT_EQ(state.board_key, key_with(24, 'X'));
    EXPECT_EQ(state.swapped_board_key, key_with(24, 'O'));
    EXPECT_EQ(state.key_history[0], state.board_key);
    EXPECT_EQ(state.swapped_key_history[0], state.swapped_board_key);
    EXPECT_EQ(state.move_history[0], "D1");
    // Move n is stored at n - 1, so after one move slot 1 still holds its starting values.
    EXPECT_EQ(state.key_history[1], "");
    EXPECT_EQ(state.move_history[1], "#");
    // A blank means that the cell can be played and '#' that it cannot; a piece on D1 opens D2 but
    // not yet D3.
    EXPECT_EQ(state.playable_mark[at("D2")], " ");
    EXPECT_EQ(state.playable_mark[at("D3")], "#");
    EXPECT_EQ(state.line_text[15], "X   ");
    EXPECT_EQ(state.board_full, 0);
    EXPECT_EQ(state.x_four_found, 0);
    EXPECT_EQ(state.o_four_found, 0);
    EXPECT_EQ(state.computer_x_moved, 1);
    EXPECT_EQ(state.human_o_moved, 0);
    // The two scores are shares of 100: 1.220 + 98.780.
    EXPECT_EQ(games_record(),
              " GAMEPLD = 1  :  MOVENUM =  1  :  MOVTYPN = X :  MOVMADE = D1 : "
              "(O)SCORE =   1.220 : (X)SCORE =  98.780\r\n");
    EXPECT_EQ(screen.cursor_row(), 27);
    // A board row has five blanks and then nine columns per cell. D begins at 5 + 3 * 9 = 32, and
    // its mark and move number follow the four characters "D1= " at 36.
    EXPECT_EQ(screen.row(24).substr(36, 3), "X01");
}

TEST_F(MakeMove, KeysAndHistoryFollowEveryMove) {
    play("D1", "X");
    play("D2", "O");
    play("E1", "X");
    EXPECT_EQ(state.first_mover, "O");  // only move 1 sets it
    EXPECT_EQ(state.other_mark, "O");

    std::string key(64, '#');
    key[at("D1")] = 'X';
    key[at("D2")] = 'O';
    key[at("E1")] = 'X';
    EXPECT_EQ(state.board_key, key);
    EXPECT_EQ(state.swapped_board_key, side_swap(key));
    EXPECT_EQ(state.key_history[0], key_with(at("D1"), 'X'));
    // Positions 24 and 25 are D1 and D2, which hold X and O and so read "OX" with the sides
    // exchanged.
    EXPECT_EQ(state.swapped_key_history[1].substr(24, 2), "OX");
    EXPECT_EQ(state.move_history[0], "D1");
    EXPECT_EQ(state.move_history[1], "D2");
    EXPECT_EQ(state.move_history[2], "E1");
    EXPECT_EQ(state.cell_move_number[at("E1")], "03");
}

TEST_F(MakeMove, FirstMoveByOMakesXTheNextFirstMover) {
    // Set to O beforehand, so that the X below can only come from the move.
    state.first_mover = "O";
    play("A1", "O");
    EXPECT_EQ(state.first_mover, "X");
    EXPECT_EQ(state.other_mark, "X");
    EXPECT_EQ(state.human_o_moved, 1);
}

TEST_F(MakeMove, MovedFlagFollowsGameTypeAndMark) {
    using Flag = std::int16_t GameState::*;
    struct Case {
        std::int16_t game_type;
        const char* mark;
        Flag flag;
    };
    const Case cases[] = {
        {1, "X", &GameState::computer_x_moved}, {1, "O", &GameState::human_o_moved},
        {2, "X", &GameState::computer_x_moved}, {2, "O", &GameState::computer_o_moved},
        {3, "X", &GameState::computer_x_moved}, {3, "O", &GameState::random_o_moved},
        {4, "X", &GameState::human_x_moved},    {4, "O", &GameState::human_o_moved},
    };
    const Flag all[] = {&GameState::human_x_moved, &GameState::human_o_moved, &GameState::computer_x_moved,
                        &GameState::computer_o_moved, &GameState::random_o_moved};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game_type) + c.mark);
        // A fresh state is needed for each case, since make_move leaves the flags of the other
        // sections as they are and an earlier case would show through.
        state = new_game_state();
        state.game_type = c.game_type;
        play("C1", c.mark);
        // The member pointers let one loop check that the expected flag is 1 and the other four
        // are still 0.
        for (Flag f : all) EXPECT_EQ(state.*f, f == c.flag ? 1 : 0);
    }
}

TEST_F(MakeMove, MovedFlagsOfOtherSectionsStay) {
    state.human_o_moved = 1;
    play("C1", "X");
    EXPECT_EQ(state.human_o_moved, 1);
    EXPECT_EQ(state.computer_x_moved, 1);
}

TEST_F(MakeMove, FourInARowIsFoundInEveryDirectionAndStays) {
    struct Case {
        const char* name;
        std::initializer_list<std::string_view> cells;
    };
    const Case cases[] = {
        {"vertical", {"C1", "C2", "C3", "C4"}},
        {"horizontal", {"B3", "C3", "D3", "E3"}},
        {"rising right", {"A1", "B2", "C3", "D4"}},
        {"rising left", {"D1", "C2", "B3", "A4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = new_game_state();
        state.game_type = 2;
        auto last = c.cells.end() - 1;
        // All but the last cell are put down directly, so the four is completed by the one move
        // that goes through make_move.
        for (auto it = c.cells.begin(); it != last; ++it) put(state, "O", {*it});
        play(*last, "O");
        EXPECT_EQ(state.o_four_found, 1);
        EXPECT_EQ(state.x_four_found, 0);
        play("H1", "X");  // a later move never clears the flag
        EXPECT_EQ(state.o_four_found, 1);
    }
}

TEST_F(MakeMove, AMoveCompletingTwoLinesLeavesTheFlagAtOne) {
    // D1 fills the gap between two threes and completes A1-D1, B1-E1, C1-F1 and D1-G1 at once; the
    // flag is set to 1 and not counted up.
    put(state, "X", {"A1", "B1", "C1", "E1", "F1", "G1"});
    play("D1", "X");
    EXPECT_EQ(state.x_four_found, 1);
    EXPECT_EQ(state.o_four_found, 0);
}

TEST_F(MakeMove, ThePlayableMarkAboveTheNewPieceOpensOnly) {
    const CellTexts before = state.playable_mark;
    play("F1", "X");
    for (std::size_t k = 0; k < kCells; ++k) {
        // F2 is the one cell that may change. F1 itself keeps its playable mark although it is now
        // taken, so a blank there does not prove that a cell is empty.
        EXPECT_EQ(state.playable_mark[k], k == at("F2") ? " " : before[k]) << cell_name(static_cast<int>(k));
    }
}

TEST_F(MakeMove, APieceInRow8OpensNothing) {
    for (int r = 1; r <= 7; ++r) {
        put(state, "O", {"F" + std::to_string(r)});
        // Opened by hand, as seven plays in the column would leave F2 to F8. Nothing lies above
        // F8: it is cell 47, and 48 is already G1, the foot of the next column.
        state.playable_mark[at("F" + std::to_string(r + 1))] = " ";
    }
    const CellTexts before = state.playable_mark;
    play("F8", "X");
    EXPECT_EQ(state.playable_mark, before);
}

TEST_F(MakeMove, TheSixtyFourthMoveFillsTheBoard) {
    state.game_type = 4;
    int n = 0;
    for (int column = 0; column < 8; ++column) {
        for (int row = 0; row < 8; ++row) {
            ++n;
            // Each column is filled X, O, X, O from the bottom, so whole rows end up with one
            // mark. Fours therefore appear long before the end, and make_move still goes on taking
            // moves.
            play(cell_name(cell_index(column, row)), n % 2 == 1 ? "X" : "O");
            if (n == 7) {
                EXPECT_EQ(state.move_number_text, "07");
            }
            if (n == 63) {
                EXPECT_EQ(state.board_full, 0);
            }
        }
    }
    EXPECT_EQ(state.move_count, 64);
    EXPECT_EQ(state.board_full, 1);
    EXPECT_EQ(state.move_number_text, "64");
    EXPECT_EQ(state.cell_move_number[at("H8")], "64");
    EXPECT_EQ(state.move_history[63], "H8");
    EXPECT_EQ(state.board_key.find('#'), std::string::npos);
    EXPECT_EQ(state.x_static_total + state.o_static_total, 3202.0);
}

// A legal game, X first, with no four until O's 64th move, D8, completes
// A5, B6, C7, D8: the four and the full board are found by the same move.
TEST_F(MakeMove, TheLastMoveOfAFullBoardWins) {
    state.game_type = 2;
    const std::vector<std::string> moves = {
        "A1", "A2", "A3", "A4", "C1", "A5", "D1", "A6", "A7", "A8", "D2", "B1", "B2", "B3", "F1", "B4",
        "B5", "B6", "F2", "B7", "B8", "C2", "H1", "C3", "C4", "C5", "C6", "C7", "C8", "D3", "D4", "E1",
        "D5", "E2", "E3", "D6", "E4", "D7", "E5", "E6", "E7", "G1", "E8", "G2", "G3", "F3", "G4", "F4",
        "G5", "F5", "F6", "H2", "F7", "H3", "F8", "H4", "H5", "G6", "H6", "G7", "H7", "H8", "G8", "D8"};
    for (std::size_t m = 0; m < moves.size(); ++m) {
        ASSERT_EQ(state.board_cell[at(moves[m])], " ");
        ASSERT_EQ(state.playable_mark[at(moves[m])], " ") << moves[m];
        // Tested before each move, so the game is still open when D8 is played; the two checks
        // above show that the move lands on an empty, playable cell.
        ASSERT_EQ(state.o_four_found + state.x_four_found + state.board_full, 0) << "before move " << m + 1;
        play(moves[m], m % 2 == 0 ? "X" : "O");
    }
    EXPECT_EQ(state.o_four_found, 1);
    EXPECT_EQ(state.x_four_found, 0);
    EXPECT_EQ(state.board_full, 1);
    EXPECT_EQ(state.move_count, 64);
    EXPECT_EQ(state.cell_move_number[at("D8")], "64");
    EXPECT_EQ(state.move_history[63], "D8");
    EXPECT_EQ(state.computer_o_moved, 1);
    const std::string record = games_record();
    // The file holds the records of all the moves, so rfind picks out the start of the last one.
    EXPECT_EQ(record.substr(record.rfind(" GAMEPLD")),
              " GAMEPLD = 1  :  MOVENUM =  64  :  MOVTYPN = O :  MOVMADE = D8 : "
              "(O)SCORE =  47.502 : (X)SCORE =  52.498\r\n");
    // Screen row 3 is the top row of the board. The numbers give the order of play, so A8, the
    // tenth move, reads O10.
    EXPECT_EQ(screen.row(3),
              "     A8= O10  B8= X21  C8= X29  D8= O64  E8= X43  F8= X55  G8= X63  H8= O62     ");
}

TEST_F(MakeMove, AnOccupiedCellKeepsItsMarkAndNumber) {
    play("D1", "X");
    play("D1", "O");
    EXPECT_EQ(state.board_cell[at("D1")], "X");
    EXPECT_EQ(state.cell_move_number[at("D1")], "01");
    // The move still counts although the cell was taken: make_move does not turn it down, so
    // choosing an empty cell is up to the caller.
    EXPECT_EQ(state.move_count, 2);
}

TEST_F(MakeMove, ARedrawChangesNothingButTheScreen) {
    play("D1", "X");
    play("E1", "O");
    const GameState before = state;
    const std::string record = games_record();
    // A play leaves the cursor on row 27, below the board, so the text lands there and the redraw
    // has to wipe it.
    screen.print_text("left over below the board");

    // An empty mover mark is what asks make_move for a redraw in place of a move.
    state.mover_mark = "";
    state.move_text = "A1";  // not read by a redraw
    make_move(state, screen, move_record_step(folder));

    EXPECT_EQ(state.board_cell, before.board_cell);
    EXPECT_EQ(state.move_count, before.move_count);
    EXPECT_EQ(state.move_number_text, before.move_number_text);
    EXPECT_EQ(state.last_move_text, before.last_move_text);
    EXPECT_EQ(state.last_mover_mark, before.last_mover_mark);
    EXPECT_EQ(state.board_key, before.board_key);
    EXPECT_EQ(state.swapped_board_key, before.swapped_board_key);
    EXPECT_EQ(state.key_history, before.key_history);
    EXPECT_EQ(state.move_history, before.move_history);
    EXPECT_EQ(state.line_text, before.line_text);
    EXPECT_EQ(state.playable_mark, before.playable_mark);
    EXPECT_EQ(state.first_mover, before.first_mover);
    EXPECT_EQ(state.other_mark, before.other_mark);
    EXPECT_EQ(state.human_o_moved, before.human_o_moved);
    EXPECT_EQ(state.computer_x_moved, before.computer_x_moved);
    EXPECT_EQ(state.x_static_total, before.x_static_total);
    EXPECT_EQ(games_record(), record);
    EXPECT_EQ(screen.row(27), std::string(80, ' '));
    EXPECT_EQ(screen.row(24).substr(36, 12), "X01  E1= O02");
}

// The record step comes from the caller; it must still run once, after the
// cell above is opened and before the full-board test and the moved flag.
TEST_F(MakeMove, TheRecordStepSeesEveryEarlierStepAndNoLaterOne) {
    for (const auto& [cell, mark] :
         {std::pair{"D1", "X"}, {"E1", "O"}, {"D2", "X"}, {"E2", "O"}, {"D3", "X"}}) {
        play(cell, mark);
    }
    state.move_count = 63;       // so that D4 is a 64th move
    state.computer_x_moved = 0;  // as X's turn head leaves it
    std::vector<GameState> seen;
    // The state is copied by value, so what make_move changes after the record step does not reach
    // the copy.
    const MoveRecordStep record = [&seen](GameState& s) { seen.push_back(s); };
    state.move_text = "D4";
    state.mover_mark = "X";
    make_move(state, screen, record);

    ASSERT_EQ(seen.size(), 1U);
    const GameState& at_record = seen.front();
    EXPECT_EQ(at_record.board_key, state.board_key);
    // The raised count makes D4 move 64, which is stored in slot 64 - 1 = 63.
    EXPECT_EQ(at_record.key_history[63], state.board_key);
    EXPECT_EQ(at_record.line_text, state.line_text);
    EXPECT_EQ(at_record.x_four_found, 1);
    EXPECT_EQ(at_record.playable_mark[at("D5")], " ");
    // The full-board and moved flags are still 0 in the copy and 1 in the state after the call,
    // which places the record step between the opening of D5 and both of them.
    EXPECT_EQ(at_record.board_full, 0);
    EXPECT_EQ(at_record.computer_x_moved, 0);
    EXPECT_EQ(state.board_full, 1);
    EXPECT_EQ(state.computer_x_moved, 1);

    state.mover_mark = "";
    make_move(state, screen, record);
    EXPECT_EQ(seen.size(), 1U) << "a redraw records nothing";
}

}  // namespace
}  // namespace vortelan
