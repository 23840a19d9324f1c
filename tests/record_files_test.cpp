/*
 * Checks, byte for byte, the text of the games record and the boards record, and what happens when
 * a file cannot be opened. Moves go through make_move with move_record_step, or a test fills
 * GameState by hand and calls append_move_record directly. Final boards and separators are
 * appended by separate calls, and the files are read back and compared with text built by local
 * helpers. A move record shows games_played + 1 but a final board shows games_played itself, so
 * the counter has to go up between the two.
 */
#include "records/record_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "board/make_move.hpp"
#include "platform/text_screen.hpp"
#include "records/number_picture.hpp"
#include "support/game_setup.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

constexpr const char* kGames = "LASTGAMESSAVED.TXT";
constexpr const char* kBoards = "LASTBOARDSSAVED.TXT";

TEST(Picture33, RoundsHalfUpOnTheExactDecimalValue) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {57.8125, " 57.813"},
        {42.1875, " 42.188"},
        {10.9375, " 10.938"},
        {89.0625, " 89.063"},
        {9.9996, " 10.000"},
        {0.05, "  0.050"},
        {50.0, " 50.000"},
        {100.0, "100.000"},
        {1.0005, "  1.000"},  // the double lies just below the half
        {0.0005, "  0.001"},  // the double lies just above the half
        {0.0004999, "  0.000"},
        {100.0 * (1.0 / 82.0), "  1.220"},
        {100.0 * (81.0 / 82.0), " 98.780"},
        {999.9996, "%1000.000"},
        {12345.6789, "%12345.679"},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_3_3(c.value), c.text) << c.value;
}

class RecordFiles : public ::testing::Test {
protected:
    // The marker text keeps a file that does not exist apart from an empty one.
    std::string read(const char* name) { return folder.read_all(name).value_or("<missing>"); }

    // Must stay above folder: members are built in order of declaration, and folder takes its path
    // from temp.
    TempFolder temp;
    DiskFolder folder{temp.path()};
    GameState state = new_game_state();
};

// game and move carry their own leading blank, so a two-digit number makes the line one character
// longer.
std::string move_record(const char* game, const char* move, const char* mark, const char* cell,
                        const char* o_share, const char* x_share) {
    return std::string(" GAMEPLD =") + game + "  :  MOVENUM = " + move + "  :  MOVTYPN = " + mark +
           " :  MOVMADE = " + cell + " : (O)SCORE = " + o_share + " : (X)SCORE = " + x_share + "\r\n";
}

TEST_F(RecordFiles, FirstMovesOfAGame) {
    TextScreen screen;
    state.game_type = 4;
    state.move_text = "D1";
    state.mover_mark = "O";
    make_move(state, screen, move_record_step(folder));
    EXPECT_EQ(state.x_static_total, 1.0);
    EXPECT_EQ(state.o_static_total, 81.0);
    EXPECT_EQ(state.static_total_sum, 82.0);
    const std::string first = move_record(" 1", " 1", "O", "D1", " 98.780", "  1.220");
    EXPECT_EQ(first.size(), 103U + 2U);
    EXPECT_EQ(read(kGames), first);

    state.move_text = "E1";
    state.mover_mark = "X";
    make_move(state, screen, move_record_step(folder));
    EXPECT_EQ(read(kGames), first + move_record(" 1", " 2", "X", "E1", " 50.000", " 50.000"));
    EXPECT_EQ(state.games_file_name, kGames);
}

TEST_F(RecordFiles, ExactHalvesRoundUp) {
    // X 480 and O 350 on this board and these marks: shares 57.8125 and 42.1875.
    put(state, "X", {"C1", "F1", "F2", "E4"});
    put(state, "O", {"D1", "E1", "D4"});
    state.o_unsafe_mark[at("D2")] = "N";
    state.games_played = 0;
    state.move_count = 7;
    state.mover_mark = "X";
    state.move_text = "E4";
    append_move_record(state, folder);
    // Each total is the score plus 1, so the sum is 832 and X gets 100 * 481 / 832 = 57.8125
    // exactly. Both shares end on a half and both go up, so the printed pair adds up to 100.001.
    EXPECT_EQ(state.x_static_total, 481.0);
    EXPECT_EQ(state.o_static_total, 351.0);
    EXPECT_EQ(state.x_static_share, 57.8125);
    EXPECT_EQ(read(kGames), move_record(" 1", " 7", "X", "E4", " 42.188", " 57.813"));
}

TEST_F(RecordFiles, NumbersOfTwoDigitsWidenTheRecord) {
    put(state, "O", {"A1", "B1"});
    put(state, "X", {"H1"});
    state.o_unsafe_mark[at("D1")] = "N";  // X 20 and O 170: shares 10.9375 and 89.0625
    state.mover_mark = "O";
    state.move_text = "B1";
    state.move_count = 10;
    // With 0 games played the line says game 1, and with 9 it says game 10, so the second line is
    // wider in both numbers.
    state.games_played = 0;
    append_move_record(state, folder);
    state.games_played = 9;
    append_move_record(state, folder);

    const std::string one = move_record(" 1", " 10", "O", "B1", " 89.063", " 10.938");
    const std::string two = move_record(" 10", " 10", "O", "B1", " 89.063", " 10.938");
    EXPECT_EQ(one.size(), 104U + 2U);
    EXPECT_EQ(two.size(), 105U + 2U);
    EXPECT_EQ(read(kGames), one + two);
}

// The final board of the example game: X wins in column D at move 7.
std::string example_block(const char* game) {
    // A row is 75 characters: 12 for column A and 9 for each of B to H. The last three of each
    // field stay blank for a mark and its move number.
    auto row = [](int r) {
        const std::string d = std::to_string(r);
        std::string line = "     A" + d + "=    ";
        for (char c = 'B'; c <= 'H'; ++c) line += std::string("  ") + c + d + "=    ";
        return line;
    };
    std::string block = std::string(" GAMEPLD =") + game + " \r\n";
    for (int r = 8; r >= 1; --r) {
        std::string line = row(r);
        const char* d[] = {"", "X01", "X03", "X05", "X07"};
        const char* e[] = {"", "O02", "O04", "O06"};
        // Column D's field starts at 12 + 2 * 9 = 30 and its text six further on, at 36; column
        // E's text is nine later, at 45. Entry 0 of both arrays is a filler, as rows count from 1.
        if (r <= 4) line.replace(36, 3, d[r]);
        if (r <= 3) line.replace(45, 3, e[r]);
        block += "\r\n" + line + "\r\n";
    }
    return block;
}

TEST_F(RecordFiles, FinalBoardThenSeparators) {
    TextScreen screen;
    state.game_type = 1;
    const char* moves[] = {"D1", "E1", "D2", "E2", "D3", "E3", "D4"};
    for (int m = 0; m < 7; ++m) {
        state.move_text = moves[m];
        state.mover_mark = m % 2 == 0 ? "X" : "O";
        make_move(state, screen, move_record_step(folder));
    }
    ASSERT_EQ(state.x_four_found, 1);
    state.games_played = 1;
    append_final_board(state, folder);
    append_games_separator(state, folder);
    append_boards_separator(state, folder);

    const std::string block = example_block(" 1");
    // The heading takes 15 characters and each of the eight rows 2 + 75 + 2, with a line end
    // before and after it: 15 + 8 * 79 = 647.
    EXPECT_EQ(block.size(), 647U);
    const std::string board_separator = " " + std::string(77, '-') + "\r\n";
    EXPECT_EQ(board_separator.size(), 80U);
    EXPECT_EQ(read(kBoards), block + board_separator);
    EXPECT_EQ(state.boards_file_name, kBoards);

    const std::string games = read(kGames);
    const std::string games_separator = " " + std::string(106, '-') + "\r\n";
    EXPECT_EQ(games_separator.size(), 109U);
    ASSERT_GT(games.size(), games_separator.size());
    EXPECT_EQ(games.substr(games.size() - 109), games_separator);
    EXPECT_EQ(std::count(games.begin(), games.end(), '\n'), 8);
}

TEST_F(RecordFiles, TenthGameWidensTheGameLine) {
    state.board_cell[at("D1")] = "X";
    state.cell_move_number[at("D1")] = "01";
    state.games_played = 10;
    append_final_board(state, folder);
    const std::string block = read(kBoards);
    EXPECT_EQ(block.size(), 648U);
    EXPECT_EQ(block.substr(0, 16), " GAMEPLD = 10 \r\n");
    // The last row without its line end is the 75 characters that start 77 from the end, and D's
    // field is the nine at 30.
    EXPECT_EQ(block.substr(block.size() - 77, 75).substr(30, 9), "  D1= X01");
}

TEST_F(RecordFiles, ClearingEmptiesOrCreatesBothFiles) {
    ASSERT_TRUE(folder.append(kGames, "old game lines\r\n"));
    clear_games_record(state, folder);
    clear_boards_record(state, folder);
    EXPECT_EQ(read(kGames), "");
    EXPECT_EQ(read(kBoards), "");
    EXPECT_EQ(state.games_file_name, kGames);
    EXPECT_EQ(state.boards_file_name, kBoards);

    append_games_separator(state, folder);
    clear_games_record(state, folder);
    EXPECT_EQ(read(kGames), "");
}

// The separator begins with a blank of its own and no line end is put before it, so it joins
// whatever text the file ends with.
TEST_F(RecordFiles, ASeparatorFollowsAnUnendedLineDirectly) {
    ASSERT_TRUE(folder.append(kBoards, "edited by hand"));
    append_boards_separator(state, folder);
    EXPECT_EQ(read(kBoards), "edited by hand " + std::string(77, '-') + "\r\n");
}

// A folder of the record file's name cannot be opened as a file.
TEST_F(RecordFiles, AFileThatCannotBeOpenedIsSkippedSilently) {
    std::filesystem::create_directory(temp.path() / kGames);
    TextScreen screen;
    state.game_type = 3;
    clear_games_record(state, folder);
    // The boards file must still be created although the clear before it failed: read then gives
    // empty text, not the marker.
    clear_boards_record(state, folder);
    EXPECT_EQ(read(kBoards), "");

    state.move_text = "D1";
    state.mover_mark = "O";
    make_move(state, screen, move_record_step(folder));
    EXPECT_EQ(state.o_static_total, 81.0);  // set all the same
    EXPECT_EQ(state.random_o_moved, 1);
    EXPECT_EQ(state.playable_mark[at("D2")], " ");
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / kGames));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path() / kGames));
    EXPECT_EQ(screen.row(27), std::string(80, ' '));  // nothing shown

    state.games_played = 1;
    append_final_board(state, folder);
    append_games_separator(state, folder);
    append_boards_separator(state, folder);
    EXPECT_EQ(state.games_file_name, kGames);
    EXPECT_EQ(read(kBoards).size(), 647U + 80U);

    // Once the file can be opened again, the next record is written.
    std::filesystem::remove(temp.path() / kGames);
    // The record lost for D1 does not come back, but its move was counted, so this line says move
    // 2; with games_played at 1 it says game 2.
    state.move_text = "E1";
    state.mover_mark = "X";
    make_move(state, screen, move_record_step(folder));
    EXPECT_EQ(read(kGames), move_record(" 2", " 2", "X", "E1", " 50.000", " 50.000"));
}

// Neither parent folder exists and none may be created. The four in column A, the move count and
// the file name in the state must still come out as they do when the records can be written.
TEST_F(RecordFiles, AMissingFolderStopsNothing) {
    DiskFolder missing(temp.path() / "no" / "such");
    TextScreen screen;
    state.game_type = 2;
    clear_games_record(state, missing);
    clear_boards_record(state, missing);
    for (const char* cell : {"A1", "A2", "A3"}) {
        state.move_text = cell;
        state.mover_mark = "X";
        make_move(state, screen, move_record_step(missing));
    }
    state.move_text = "A4";
    state.mover_mark = "X";
    make_move(state, screen, move_record_step(missing));
    EXPECT_EQ(state.x_four_found, 1);
    EXPECT_EQ(state.computer_x_moved, 1);
    EXPECT_EQ(state.move_count, 4);
    state.games_played = 1;
    append_final_board(state, missing);
    append_games_separator(state, missing);
    append_boards_separator(state, missing);
    EXPECT_EQ(state.boards_file_name, kBoards);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "no"));
}

}  // namespace
}  // namespace vortelan
