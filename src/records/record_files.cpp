/*
 * Writes the text records of play into a folder: one line for each move in the games file, one
 * block for a finished board in the boards file, and dashed lines as separators. Each function
 * sets the file name in the game state and then creates or appends through a helper that drops the
 * result, so no failure reported that way reaches the caller. The move record also leaves freshly
 * computed totals and percentage shares in the state.
 */
#include "records/record_files.hpp"

#include <string>

#include "board/cells.hpp"
#include "evaluation/static_value.hpp"
#include "records/number_picture.hpp"

namespace vortelan {

namespace {

constexpr const char* kGamesFile = "LASTGAMESSAVED.TXT";
constexpr const char* kBoardsFile = "LASTBOARDSSAVED.TXT";
constexpr const char* kLineEnd = "\r\n";

// The record files are for the user alone: a file that cannot be created,
// opened or written is skipped without a message, and play goes on.
void create_or_skip(Folder& folder, const std::string& name) {
    const bool created = folder.create_empty(name);
    static_cast<void>(created);
}

// One write per record, so a failed record is given up whole and the next
// one is tried afresh.
void append_or_skip(Folder& folder, const std::string& name, const std::string& bytes) {
    const bool written = folder.append(name, bytes);
    static_cast<void>(written);
}

}  // namespace

void clear_games_record(GameState& state, Folder& folder) {
    state.games_file_name = kGamesFile;
    create_or_skip(folder, state.games_file_name);
}

void clear_boards_record(GameState& state, Folder& folder) {
    state.boards_file_name = kBoardsFile;
    create_or_skip(folder, state.boards_file_name);
}

void append_move_record(GameState& state, Folder& folder) {
    state.x_static_total = 0.0;
    state.o_static_total = 0.0;
    // Both totals start from 1, so the quotient stays defined when the two calls below add
    // nothing: 1 / 2 gives each side 50 percent. Totals of 3 and 1 give shares of 75 and 25,
    // written as " 75.000" and " 25.000".
    state.x_static_total += 1.0;
    state.o_static_total += 1.0;
    state.x_static_share = 0.0;
    state.o_static_share = 0.0;
    state.static_total_sum = 0.0;
    total_static_value_x(state);
    total_static_value_o(state);
    state.static_total_sum = state.x_static_total + state.o_static_total;
    // The quotient is rounded to a double before it is scaled.
    state.x_static_share = state.x_static_total / state.static_total_sum;
    state.o_static_share = state.o_static_total / state.static_total_sum;
    state.x_static_share = 100.0 * state.x_static_share;
    state.o_static_share = 100.0 * state.o_static_share;

    std::string record = " GAMEPLD =";
    // A move is numbered with games_played + 1, while append_final_board writes games_played as it
    // stands. The two agree for one game only if the count goes up by one in between.
    record += number_text(state.games_played + 1) + " ";
    record += " : ";
    record += " MOVENUM = ";
    record += number_text(state.move_count) + " ";
    record += " : ";
    record += " MOVTYPN = " + state.mover_mark;
    record += " : ";
    record += " MOVMADE = " + state.move_text;
    record += " : ";
    record += "(O)SCORE = " + picture_3_3(state.o_static_share);
    record += " : ";
    record += "(X)SCORE = " + picture_3_3(state.x_static_share);
    record += kLineEnd;

    state.games_file_name = kGamesFile;
    append_or_skip(folder, state.games_file_name, record);
}

void append_final_board(GameState& state, Folder& folder) {
    std::string block = " GAMEPLD =" + number_text(state.games_played) + " " + kLineEnd;
    // The highest row comes first, so the block reads like an upright board. Each row has a line
    // end before and after it, which leaves a blank line between rows.
    for (int row_index = 7; row_index >= 0; --row_index) {
        block += kLineEnd;
        for (int column = 0; column < kColumns; ++column) {
            const int cell = cell_index(column, row_index);
            const auto k = static_cast<std::size_t>(cell);
            // A cell is its label, its mark and its move number with nothing added between them.
            block += cell_label(cell) + state.board_cell[k] + state.cell_move_number[k];
        }
        block += kLineEnd;
    }

    state.boards_file_name = kBoardsFile;
    append_or_skip(folder, state.boards_file_name, block);
}

void append_games_separator(GameState& state, Folder& folder) {
    state.games_file_name = kGamesFile;
    append_or_skip(folder, state.games_file_name, " " + std::string(106, '-') + kLineEnd);
}

void append_boards_separator(GameState& state, Folder& folder) {
    state.boards_file_name = kBoardsFile;
    append_or_skip(folder, state.boards_file_name, " " + std::string(77, '-') + kLineEnd);
}

}  // namespace vortelan
