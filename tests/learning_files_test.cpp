/*
 * Exercises the code that appends a finished game to two comma-separated text files, scores
 * positions from them and counts their records. A game is built with played, handed to a writer,
 * and the resulting bytes are compared with lines put together here or read back through the
 * record reader. MemoryFolder stands in for the disk where a test needs a failing open, read,
 * write or undo, while DiskFolder with TempFolder covers real files, a FIFO and a file-size limit.
 * Byte counts recur throughout, because a torn line is judged by exactly where it was cut.
 */
#include "experience/learning_files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "support/memory_folder.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

// A line as the learning files hold it, with any text in the number fields.
std::string text_line(std::string_view key, std::string_view cell, std::string_view weight,
                      std::string_view count = "1") {
    // With a 64-character key, a two-character cell and one-digit weight and count, this gives 66
    // + 1 + 4 + 1 + 1 + 1 + 1 + 2 = 77 bytes. The weight starts at offset 72 and the record
    // without its CR LF is 75 bytes long. The cuts made in later tests rest on these offsets.
    return "\"" + std::string(key) + "\",\"" + std::string(cell) + "\"," + std::string(weight) + "," +
           std::string(count) + "\r\n";
}

// An int weight picks this overload and gets count 1. Weights given as text go to the one above,
// which lets a test write values such as "abc" or "2.5".
std::string text_line(std::string_view key, std::string_view cell, int weight) {
    return text_line(key, cell, std::to_string(weight));
}

// Builds a 64-character key from cell names. Names must be valid, since the lookup result is
// dereferenced unchecked. O cells are written last, so a cell named in both lists ends up as O.
std::string position(std::initializer_list<const char*> x_cells, std::initializer_list<const char*> o_cells) {
    std::string key(64, '#');
    for (const char* cell : x_cells) key[static_cast<std::size_t>(*cell_from_name(cell))] = 'X';
    for (const char* cell : o_cells) key[static_cast<std::size_t>(*cell_from_name(cell))] = 'O';
    return key;
}

// The game history after the cells were played in turn, `first` moving first.
GameState played(const std::vector<std::string>& cells, char first) {
    GameState state;
    std::string key(64, '#');
    char mark = first;
    // Entry t holds the board after move t has been made. The position a player faced before move
    // i is therefore key_history[i - 1], and the expected records below index the history that
    // way.
    for (std::size_t t = 0; t < cells.size(); ++t) {
        key[static_cast<std::size_t>(*cell_from_name(cells[t]))] = mark;
        state.key_history[t] = key;
        state.swapped_key_history[t] = side_swap(key);
        state.move_history[t] = cells[t];
        mark = mark == 'X' ? 'O' : 'X';
    }
    state.move_count = static_cast<std::int64_t>(cells.size());
    state.board_key = key;
    return state;
}

// Every cell, column by column from the bottom.
std::vector<std::string> all_cells() {
    std::vector<std::string> cells;
    // Cell numbers run up a column before going to the next one, so A1 is 0, A2 is 1, B1 is 8 and
    // D1 is 24. Played in this order, move t lands on cell t.
    for (int cell = 0; cell < kCells; ++cell) cells.push_back(cell_name(cell));
    return cells;
}

// An expected record without its count, which lines_of writes as 1. The cell is a plain pointer
// and may be null in lines that come from read_back, so those must not be passed to lines_of.
struct Line {
    std::string key;
    const char* cell;
    int weight;
};

// Turns expected records into file bytes. With swap_keys the X and O marks in each key trade
// places while cells and weights stay, which is how the same win looks in the other side's file.
std::string lines_of(const std::vector<Line>& lines, bool swap_keys = false) {
    std::string out;
    for (const Line& l : lines) out += text_line(swap_keys ? side_swap(l.key) : l.key, l.cell, l.weight);
    return out;
}

struct Reading {
    std::vector<Line> lines;
    std::vector<std::string> keys;
    bool reached_end;
};

// Reads with the general path, so a result here does not depend on the fast reader that
// only_record_lines uses. Keys are copied into strings and therefore outlive the bytes they were
// read from.
Reading read_back(std::string_view bytes) {
    Reading reading;
    const ReadOutcome outcome = read_records(bytes, ReadPath::GeneralOnly, [&](const LearningRecord& r) {
        reading.keys.emplace_back(r.key);
        reading.lines.push_back({std::string(r.key), nullptr, static_cast<int>(r.weight)});
    });
    reading.reached_end = outcome.reached_end;
    return reading;
}

std::vector<std::string> read_keys(std::string_view bytes) { return read_back(bytes).keys; }

// ---------------------------------------------------------------- writers

const std::string kOldLinesForOpen = text_line(std::string(64, '#'), "D1", 7);

// When the winner moved first, each winning-side move i from the last back to the third move of
// the game gives three records: the board before it, that board swapped, and the swapped board one
// move earlier. Seven moves give winning-side moves 6, 4 and 2, hence 9 records, weighted from 9
// down to 1.
TEST(LearnWin, WorkedExampleXMovedFirst) {
    const GameState game = played({"D1", "E1", "D2", "E2", "D3", "E3", "D4"}, 'X');
    const std::vector<Line> expected = {
        {position({"D1", "D2", "D3"}, {"E1", "E2", "E3"}), "D4", 9},
        {position({"E1", "E2", "E3"}, {"D1", "D2", "D3"}), "D4", 8},
        {position({"E1", "E2"}, {"D1", "D2", "D3"}), "D4", 7},
        {position({"D1", "D2"}, {"E1", "E2"}), "D3", 6},
        {position({"E1", "E2"}, {"D1", "D2"}), "D3", 5},
        {position({"E1"}, {"D1", "D2"}), "D3", 4},
        {position({"D1"}, {"E1"}), "D2", 3},
        {position({"E1"}, {"D1"}), "D2", 2},
        {position({}, {"D1"}), "D2", 1},
    };
    GameState state = game;
    MemoryFolder folder;
    learn_x_win_for_x(state, folder);
    learn_x_win_for_o(state, folder);
    EXPECT_EQ(folder.files[kXLearningFile], lines_of(expected));
    // An X win is stored for O with the marks exchanged, so O's file describes the same moves as
    // if O had made them.
    EXPECT_EQ(folder.files[kOLearningFile], lines_of(expected, true));
    EXPECT_EQ(state.x_learning_file_name, "VRTLNB8X8DATA1.TXT");
    EXPECT_EQ(state.o_learning_file_name, "VRTLNB8X8DATA2.TXT");
    // Nine records were written, yet this is 1: it holds the count field put in a record, not the
    // number of lines. The weight beside it is 1 because the last record written carries the
    // lowest weight.
    EXPECT_EQ(state.learn_out_count, 1);
    EXPECT_EQ(state.learn_out_weight, 1);
}

// When the winner moved second, move i gives the board before it, the board one move earlier, and
// that earlier board swapped. The winner's first move has only one board before it and gives a
// single record, so 8 moves make 3 * 3 + 1 = 10 records.
TEST(LearnWin, WorkedExampleOMovedFirst) {
    GameState state = played({"A1", "D1", "A2", "D2", "B1", "D3", "B2", "D4"}, 'O');
    const std::vector<Line> expected = {
        {position({"D1", "D2", "D3"}, {"A1", "A2", "B1", "B2"}), "D4", 10},
        {position({"D1", "D2", "D3"}, {"A1", "A2", "B1"}), "D4", 9},
        {position({"A1", "A2", "B1"}, {"D1", "D2", "D3"}), "D4", 8},
        {position({"D1", "D2"}, {"A1", "A2", "B1"}), "D3", 7},
        {position({"D1", "D2"}, {"A1", "A2"}), "D3", 6},
        {position({"A1", "A2"}, {"D1", "D2"}), "D3", 5},
        {position({"D1"}, {"A1", "A2"}), "D2", 4},
        {position({"D1"}, {"A1"}), "D2", 3},
        {position({"A1"}, {"D1"}), "D2", 2},
        {position({}, {"A1"}), "D1", 1},
    };
    MemoryFolder folder;
    learn_x_win_for_x(state, folder);
    learn_x_win_for_o(state, folder);
    const std::string& x_file = folder.files[kXLearningFile];
    EXPECT_EQ(x_file, lines_of(expected));
    EXPECT_EQ(folder.files[kOLearningFile], lines_of(expected, true));
    EXPECT_TRUE(x_file.ends_with("\"O" + std::string(63, '#') + "\",\"D1\",1,1\r\n"));
}

// The same scheme with the roles exchanged: for an O win it is O's file that holds the boards as
// played and X's file that holds the swapped ones. Keys are spelled out here, so the expected text
// does not depend on position.
TEST(LearnWin, WorkedExampleOfAnOWin) {
    GameState state = played({"A1", "D1", "A2", "D2", "B1", "D3", "H1", "D4"}, 'X');
    const std::vector<Line> expected = {
        {"XX######X###############OOO#############################X#######", "D4", 10},
        {"XX######X###############OOO#####################################", "D4", 9},
        {"OO######O###############XXX#####################################", "D4", 8},
        {"XX######X###############OO######################################", "D3", 7},
        {"XX######################OO######################################", "D3", 6},
        {"OO######################XX######################################", "D3", 5},
        {"XX######################O#######################################", "D2", 4},
        {"X#######################O#######################################", "D2", 3},
        {"O#######################X#######################################", "D2", 2},
        {"X###############################################################", "D1", 1},
    };
    MemoryFolder folder;
    learn_o_win_for_x(state, folder);
    learn_o_win_for_o(state, folder);
    EXPECT_EQ(folder.files[kOLearningFile], lines_of(expected));
    const std::string& x_file = folder.files[kXLearningFile];
    EXPECT_EQ(x_file, lines_of(expected, true));
    EXPECT_TRUE(x_file.starts_with(
        "\"OO######O###############XXX#############################O#######\",\"D4\",10,1\r\n"));
    EXPECT_EQ(state.learn_out_weight, 1);
}

TEST(LearnWin, FirstLineIsSeventySevenBytes) {
    GameState state = played({"D1", "A1", "D2", "A2", "D3", "A3", "D4"}, 'X');
    MemoryFolder folder;
    learn_x_win_for_x(state, folder);
    learn_x_win_for_o(state, folder);
    // X holds D1 to D3, which are offsets 24 to 26, and O holds A1 to A3 at offsets 0 to 2. That
    // makes 3 + 21 + 3 + 37 = 64 characters.
    const std::string key = "OOO" + std::string(21, '#') + "XXX" + std::string(37, '#');
    const std::string first = "\"" + key + "\",\"D4\",9,1\r\n";
    EXPECT_EQ(first.size(), 77U);
    EXPECT_TRUE(folder.files[kXLearningFile].starts_with(first));
    EXPECT_TRUE(folder.files[kOLearningFile].starts_with("\"" + side_swap(key) + "\",\"D4\",9,1\r\n"));
}

// Two and three moves are the smallest games that give records: one record for a winner who moved
// second and three for a winner who moved first.
TEST(LearnWin, ShortestGames) {
    const GameState two = played({"D1", "E1"}, 'O');
    const std::string s1 = two.key_history[0];
    GameState state = two;
    MemoryFolder folder;
    learn_x_win_for_x(state, folder);
    EXPECT_EQ(folder.files[kXLearningFile], text_line(s1, "E1", 1));

    // The state now holds another game but the folder is the same, so X's file keeps the line of
    // the two-move game in front. O's writer was not called for that game, and O's file starts
    // with the three-move one.
    state = played({"D1", "E1", "D2"}, 'X');
    const auto& k = state.key_history;
    const auto& sw = state.swapped_key_history;
    learn_x_win_for_x(state, folder);
    learn_x_win_for_o(state, folder);
    EXPECT_EQ(folder.files[kXLearningFile], text_line(s1, "E1", 1) + text_line(k[1], "D2", 3) +
                                                text_line(sw[1], "D2", 2) + text_line(sw[0], "D2", 1));
    EXPECT_EQ(folder.files[kOLearningFile],
              text_line(sw[1], "D2", 3) + text_line(k[1], "D2", 2) + text_line(k[0], "D2", 1));
}

// A full board reaches the last history entries and the highest weights: 64 moves give 3 * 31 + 1
// = 94 records and 63 moves give 3 * 31 = 93.
TEST(LearnWin, FullBoardGames) {
    const std::vector<std::string> cells = all_cells();
    {
        GameState state = played(cells, 'O');  // 64 moves: the second mover won
        const auto& k = state.key_history;
        const auto& sw = state.swapped_key_history;
        MemoryFolder folder;
        learn_x_win_for_x(state, folder);
        const std::string& file = folder.files[kXLearningFile];
        // Weights 1 to 9 make lines of 77 bytes, and the 85 weights from 10 to 94 need one digit
        // more.
        EXPECT_EQ(file.size(), 9 * 77U + 85 * 78U);
        EXPECT_TRUE(file.starts_with(text_line(k[62], "H8", 94) + text_line(k[61], "H8", 93) +
                                     text_line(sw[61], "H8", 92)));
        // The winner's second move is move 3, cell A4, and uses boards 2 and 1. Its first move is
        // move 1, cell A2, with nothing before it but board 0, which ends the file on a lone
        // record of weight 1.
        EXPECT_TRUE(file.ends_with(text_line(k[2], "A4", 4) + text_line(k[1], "A4", 3) +
                                   text_line(sw[1], "A4", 2) + text_line(k[0], "A2", 1)));
        EXPECT_EQ(read_keys(file).size(), 94U);
    }
    {
        // Leaving out H8 makes the count odd, so X moves both first and last, and the final move
        // is H7, cell 62.
        GameState state = played({cells.begin(), cells.end() - 1}, 'X');  // 63 moves
        const auto& k = state.key_history;
        const auto& sw = state.swapped_key_history;
        MemoryFolder folder;
        learn_x_win_for_x(state, folder);
        learn_x_win_for_o(state, folder);
        const std::string& file = folder.files[kXLearningFile];
        EXPECT_TRUE(file.starts_with(text_line(k[61], "H7", 93) + text_line(sw[61], "H7", 92) +
                                     text_line(sw[60], "H7", 91)));
        EXPECT_TRUE(file.ends_with(text_line(sw[0], "A3", 1)));
        // Line by line the same cells, weights and counts, the keys swapped.
        const std::vector<std::string> x_keys = read_keys(file);
        const std::vector<std::string> o_keys = read_keys(folder.files[kOLearningFile]);
        ASSERT_EQ(x_keys.size(), 93U);
        ASSERT_EQ(o_keys.size(), 93U);
        for (std::size_t i = 0; i < x_keys.size(); ++i) EXPECT_EQ(o_keys[i], side_swap(x_keys[i]));
        std::string swapped = file;
        // Goes from line start to line start. The key begins one byte after the line's opening
        // quote and is replaced by 64 characters of the same length, so the offsets of later lines
        // stay valid.
        for (std::size_t at = 0; at < swapped.size(); at += swapped.find('\n', at) - at + 1) {
            swapped.replace(at + 1, 64, side_swap(swapped.substr(at + 1, 64)));
        }
        EXPECT_EQ(folder.files[kOLearningFile], swapped);
    }
}

// A game needs at least 2 moves to yield a record, and the history has room for 64, so 1 and 65
// are the nearest counts on either side that must write nothing.
TEST(LearnWin, MoveCountOutOfRangeWritesNothingButCreatesTheFile) {
    for (const std::int64_t n : {-1, 0, 1, 65, 1000}) {
        SCOPED_TRACE(n);
        GameState state = played(all_cells(), 'X');
        state.move_count = n;
        state.learn_out_weight = 42;
        MemoryFolder folder;
        // A torn end stays as it is when there is nothing to append: mending belongs to an append,
        // not to opening the file.
        folder.files[kOLearningFile] = "\"cut";
        learn_x_win_for_x(state, folder);
        learn_x_win_for_o(state, folder);
        // Reading with at instead of the index operator matters here, because the index operator
        // would itself create the entry whose existence is being checked.
        EXPECT_EQ(folder.files.at(kXLearningFile), "");
        EXPECT_EQ(folder.files.at(kOLearningFile), "\"cut");
        // The count field is set even though no record follows, while the weight keeps its old 42
        // because it is set per record.
        EXPECT_EQ(state.learn_out_count, 1);
        EXPECT_EQ(state.learn_out_weight, 42);
    }
}

TEST(LearnWin, AFileThatCannotBeOpenedReceivesNothingAndTheWriterReturns) {
    GameState state = played({"D1", "E1", "D2", "E2", "D3", "E3", "D4"}, 'X');
    state.learn_out_count = 0;
    state.learn_out_weight = 42;
    MemoryFolder folder;
    folder.files[kXLearningFile] = kOldLinesForOpen;
    folder.appends_fail = true;
    learn_x_win_for_x(state, folder);
    EXPECT_EQ(folder.files.at(kXLearningFile), kOldLinesForOpen);
    // The file name is stored before the open is tried, so it is set even though the open failed.
    EXPECT_EQ(state.x_learning_file_name, "VRTLNB8X8DATA1.TXT");
    // The routine returns before it counts or weighs a record.
    EXPECT_EQ(state.learn_out_count, 0);
    EXPECT_EQ(state.learn_out_weight, 42);

    // The other file is written as usual.
    folder.appends_fail = false;
    learn_x_win_for_o(state, folder);
    EXPECT_EQ(read_keys(folder.files.at(kOLearningFile)).size(), 9U);
    EXPECT_EQ(state.learn_out_count, 1);
    EXPECT_EQ(state.learn_out_weight, 1);
}

TEST(LearnWin, ExistingLinesStayAndNewOnesFollow) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    GameState state = played({"D1", "E1", "D2", "E2", "D3", "E3", "D4"}, 'X');
    learn_x_win_for_x(state, folder);
    const std::string first = *folder.read_all(kXLearningFile);
    DiskFolder later(temp.path());  // as after a restart of the program
    learn_x_win_for_x(state, later);
    // A new folder object on the same path appends after the earlier lines. Writing the same game
    // twice gives every record twice, since the writer does not merge duplicates.
    EXPECT_EQ(later.read_all(kXLearningFile), first + first);
}

// ---------------------------------------------------------------- no corruption

const std::string kOldLines =
    text_line(std::string(64, '#'), "D1", 7) + text_line(std::string(64, '#'), "E1", 12);

// Line lengths of the 10 records of an O-began game won by X.
GameState ten_record_game() { return played({"A1", "D1", "A2", "D2", "B1", "D3", "B2", "D4"}, 'O'); }

TEST(LearningFileRepair, AnAppendThatFailsPartWayIsUndone) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];

    // The game's lines come to 78 + 9 * 77 = 771 bytes, the first being longer for its weight of
    // 10. The loop tries each amount of room from 0 to 771, and just the last one lets the write
    // succeed.
    for (std::size_t room = 0; room <= lines.size(); ++room) {
        SCOPED_TRACE(room);
        MemoryFolder folder;
        folder.files[kXLearningFile] = kOldLines;
        folder.free_bytes = room;
        GameState state = game;
        learn_x_win_for_x(state, folder);

        // The game's records land whole or not at all.
        const std::string& file = folder.files[kXLearningFile];
        EXPECT_EQ(file, room == lines.size() ? kOldLines + lines : kOldLines);
        EXPECT_EQ(folder.pauses, 0);

        // With room again, the next game's lines follow.
        folder.free_bytes.reset();
        // A second append shows that the undo left the file at a line boundary. If bytes of the
        // failed write remained, or had been counted as written, the new lines would not directly
        // follow the old ones.
        learn_x_win_for_x(state, folder);
        EXPECT_EQ(folder.files[kXLearningFile], kOldLines + (room == lines.size() ? lines + lines : lines));
    }
}

// A write that fails part way and cannot be undone: the records that stayed,
// as the mending of the end keeps them, are neither written again nor named;
// the rest are kept, and land with a later game or are named at the end.
TEST(LearningFileRepair, AFailedWriteThatCannotBeUndoneCountsWhatStayed) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];
    const auto line_end = [&](std::size_t n) {  // where the first n lines end
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i) at = lines.find('\n', at) + 1;
        return at;
    };
    // The first line is 78 bytes and the next two are 77, so line_end(2) is 155 and line_end(3) is
    // 232. Room for 227 bytes stops the third record right before its weight and it is lost; room
    // for 230 holds all of it but the line end, and it counts as stayed.
    const struct {
        const char* what;
        std::size_t room;
        std::int64_t stayed;  // records that stay in the file
    } cuts[] = {
        {"in the first record", 30, 0},
        {"in a record's position", line_end(2) + 30, 2},
        {"in a record's weight", line_end(3) - 5, 2},
        {"at a line end", line_end(2), 2},
        {"after a record's count", line_end(3) - 2, 3},
        {"between CR and LF", line_end(3) - 1, 3},
        {"in the last line end", lines.size() - 1, 10},
    };
    // Builds the expected report. The fixed plural fits because the cuts leave 10, 8, 7 or 0
    // records over, and nothing left over means an empty report.
    const auto named = [](std::int64_t records) {
        return records == 0 ? std::string()
                            : std::to_string(records) + " learned records could not be written to " + kXLearningFile;
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.what);
        const std::string stayed = lines.substr(0, line_end(static_cast<std::size_t>(cut.stayed)));
        for (const bool room_again : {true, false}) {
            SCOPED_TRACE(room_again ? "room again for the next game" : "the disk full to the end");
            MemoryFolder folder;
            folder.files[kXLearningFile] = kOldLines;
            // With the undo failing too, the cut bytes stay in the file. The writer then has to
            // work out from them which records survive, since writing those again would double
            // their weight in later scoring.
            folder.undo_fails = true;
            folder.free_bytes = cut.room;
            LearningBacklog backlog;
            GameState state = game;
            learn_x_win_for_x(state, folder, nullptr, &backlog);
            // The backlog takes over just the records that did not stay, so stayed and kept
            // records together make up the game's 10.
            EXPECT_EQ(backlog.kept(Side::X).records, 10 - cut.stayed);

            std::string report;
            if (room_again) {
                folder.free_bytes.reset();
                learn_x_win_for_x(state, folder, nullptr, &backlog);
                // The records kept from the first game go in before those of the second, behind a
                // mended end. The result is the same as if the first write had never failed.
                EXPECT_EQ(folder.files[kXLearningFile], kOldLines + lines + lines);
                EXPECT_TRUE(land_kept_blocks(backlog, folder, report));
                EXPECT_EQ(report, "");
            } else {
                // Success means that nothing is left over. That holds here just for the cut in the
                // last line end, where all 10 records already count as stayed.
                EXPECT_EQ(land_kept_blocks(backlog, folder, report), cut.stayed == 10);
                EXPECT_EQ(report, named(10 - cut.stayed));
                // A later copy with room mends the end to what was counted.
                folder.free_bytes.reset();
                // No backlog is passed, so the records named in the report do not come back. The
                // torn end is still mended to the records counted as stayed, which keeps the
                // report true after the next game.
                learn_x_win_for_x(state, folder);
                EXPECT_EQ(folder.files[kXLearningFile], kOldLines + stayed + lines);
            }
        }
    }
}

TEST(LearningFileRepair, FileCutOffAtEveryByteOfARecord) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];
    // One record has a one-digit and one a two-digit weight, so the cuts go through lines of 77
    // and 78 bytes and also fall between the two digits of 94.
    for (const std::string& torn :
         {text_line(std::string(64, 'X'), "H8", 9), text_line(std::string(64, 'O'), "A1", 94)}) {
        for (std::size_t k = 0; k <= torn.size(); ++k) {
            SCOPED_TRACE(k);
            MemoryFolder folder;
            folder.files[kXLearningFile] = kOldLines + torn.substr(0, k);
            GameState state = game;
            learn_x_win_for_x(state, folder);
            // A whole record gets its line end, also one cut between CR and LF.
            const std::string kept = k >= torn.size() - 2 ? torn : "";
            EXPECT_EQ(folder.files[kXLearningFile], kOldLines + kept + lines);
            const Reading reading = read_back(folder.files[kXLearningFile]);
            EXPECT_TRUE(reading.reached_end);
            // Two old records, the torn one if it was kept, and the game's ten. A leftover
            // fragment would shift the fields of what follows and change this number.
            EXPECT_EQ(reading.keys.size(), 2 + (kept.empty() ? 0 : 1) + 10);
        }
    }
}

// True when every line is a record line as the writers write it.
bool only_record_lines(std::string_view file) {
    for (std::size_t pos = 0; pos < file.size();) {
        const std::size_t end = file.find('\n', pos);
        if (end == std::string_view::npos) return false;
        const std::string_view line = file.substr(pos, end + 1 - pos);
        std::size_t at = 0;
        LearningRecord record;
        // The fast reader must take the line as one record and stop exactly at its end. Checking
        // the position as well rejects a line that carries anything behind a valid record.
        if (!read_record_fast(line, at, record) || at != line.size()) return false;
        pos = end + 1;
    }
    return true;
}

TEST(LearningFileRepair, TheEndOfTheFileBeforeAnAppend) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];
    const std::string record = text_line(std::string(64, 'X'), "H8", 9).substr(0, 75);  // no line end
    // Cut at 76 bytes, not 75, because the weight 94 has two digits. Both strings thus lack just
    // their CR LF.
    const std::string other = text_line(std::string(64, 'O'), "A1", 94).substr(0, 76);
    struct Case {
        std::string tail;
        std::string kept;
    };
    // Each tail is paired with what may remain of it before the new lines. Records are read field
    // by field across line ends, so in the "hello" case the three lines would serve as key, cell
    // and weight, and the first new line would supply the count. Such a tail goes entirely,
    // whereas a complete line such as k,c,1,1 stays.
    for (const Case& c : std::vector<Case>{
             {record + "\r", record + "\r\n"},  // a line end cut between CR and LF
             {record + "\r\r\n", record + "\r\n"},
             {record + "\n\r", record + "\r\n"},  // LF CR: the CR would begin the next line
             {record + ",7", record + "\r\n"},  // a stray field goes, the record before it stays
             {record + " x", record + "\r\n"},
             {record + "\t,7", record + "\r\n"},  // a tab ends the count as a blank does
             {record + "\tx", record + "\r\n"},
             {record + ",7\r\n", record + "\r\n"},
             {record + "\r\n\r\n", record + "\r\n"},  // a blank line would put every new record out of step
             {" \r\n\t", ""},
             {record + "\x1a", record + "\r\n"},  // a byte 26 would hide every new record
             {record + "\r\n\x1a", record + "\r\n"},
             {record + "\r\n \x1a\r\n\r\n", record + "\r\n"},
             {record + "\r\n\x1a,7", record + "\r\n"},
             {"\x1a", ""},
             {record + "\x1a" + other, record + "\r\n"},  // a byte 26 ends the file for the reader
             {"\x1a" + other + "\r\n", "\x1a" + other + "\r\n"},  // the user's whole line: stays
             {"k,c,1,1\r\n", "k,c,1,1\r\n"},  // a whole line of the user's own
             {"k,c,1,1\n\r", "k,c,1,1\r\n"},
             // Records the reader would take from several lines: every later one would be out of step.
             {"k,c,1\r\n\r\n", ""},  // the count read from a blank line
             {"hello\r\nworld\r\nthird line\r\n", ""},
             {"hello\r\nworld\r\nthird line\r\n\"XXO#", ""},
             {"k,c\x1a,1,1", ""},
             {"\"unclosed", ""},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.tail));
        MemoryFolder folder;
        folder.files[kXLearningFile] = kOldLines + c.tail;
        // Read from the expected bytes, this is what a reader gets before the append. The append
        // must leave these records in front and unchanged.
        const Reading before = read_back(kOldLines + c.kept);
        GameState state = game;
        learn_x_win_for_x(state, folder);
        const std::string& file = folder.files[kXLearningFile];
        EXPECT_EQ(file, kOldLines + c.kept + lines);

        // What stays reads as it did, and the new records follow in step
        // unless the user's byte 26 hides them.
        const Reading after = read_back(file);
        ASSERT_GE(after.keys.size(), before.keys.size());
        EXPECT_TRUE(std::equal(before.keys.begin(), before.keys.end(), after.keys.begin()));
        // Where a byte 26 was kept, the reader stops at it and does not reach the new records. The
        // bytes are still compared above, but the end of the file and the count of ten more
        // records cannot be expected.
        if (c.kept.find('\x1a') == std::string::npos) {
            EXPECT_TRUE(after.reached_end);
            EXPECT_EQ(after.keys.size(), read_keys(kOldLines + c.kept).size() + 10);
            // The strict line check is limited to tails that leave nothing or a line in the game's
            // own form; a kept line such as k,c,1,1 would not pass it.
            if (c.kept.empty() || c.kept == record + "\r\n") {
                EXPECT_TRUE(only_record_lines(file));
            }
        }
    }
}

// True when every line is one as the game writes it, with a weight of any length.
bool only_game_lines(std::string_view file) {
    // The body sets end before the loop step uses it, and the 2 added there skips CR LF.
    for (std::size_t end; !file.empty(); file.remove_prefix(end + 2)) {
        // A line shorter than 75 bytes before its CR LF cannot hold a one-digit weight. Rejecting
        // it first also makes the fixed offsets below valid and rules out an empty weight.
        end = file.find("\r\n");
        if (end == std::string_view::npos || end < 75) return false;
        const std::string_view line = file.substr(0, end);
        // The weight lies between the 72 bytes of key, cell and punctuation and the 2 bytes of the
        // closing ",1". In a 76-byte line that leaves 76 - 74 = 2 digits.
        const std::string_view weight = line.substr(72, line.size() - 74);
        if (line[0] != '"' || line.substr(1, 64).find_first_not_of("#XO") != std::string_view::npos ||
            line.substr(65, 3) != "\",\"" || line[68] < 'A' || line[68] > 'H' || line[69] < '1' || line[69] > '8' ||
            line.substr(70, 2) != "\"," || weight.find_first_not_of("0123456789") != std::string_view::npos ||
            !line.ends_with(",1")) {
            return false;
        }
    }
    return true;
}

// A last line without its line end keeps only a leading record as the game
// writes it, and what follows that goes; pieces torn from two writers may
// read as a record, and stay in the middle of the file once more records follow.
TEST(LearningFileRepair, ALastLineWithoutItsLineEndStaysOnlyAsTheGameWritesIt) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];
    const std::string record = text_line(position({"D1", "E2"}, {"E1"}), "H8", 21);
    // Dropping CR LF leaves a text ending in 21,1. Removing three more bytes, as one case does,
    // leaves the weight as 2: still a number, but the wrong one, so a record without its count
    // cannot be kept.
    const std::string whole = record.substr(0, record.size() - 2);
    // Without a line end, a tail has to match the game's form in full: 64 marks of #, X or O, a
    // cell from A1 to H8, a weight in digits and a count of exactly 1. A count of 17 starts with 1
    // but is refused, since the 1 has to be the whole field. Of two records on one line the first
    // is kept and the comma and the rest go.
    const struct {
        const char* what;
        std::string tail;
        std::string kept;
    } cases[] = {
        {"two torn pieces run together",
         "\"XXOO##############\"OXOXOXOX" + std::string(56, '#') + "\",\"H8\",21,1", ""},
        {"a record cut in a later field", "\"XXOO\",\"H8\",55,\"OX", ""},
        {"a record cut in its weight", whole.substr(0, whole.size() - 3), ""},
        {"a whole record", whole, record},
        {"a whole record with a weight of many digits",
         "\"" + std::string(64, 'O') + "\",\"A1\",1234567890123456789,1",
         "\"" + std::string(64, 'O') + "\",\"A1\",1234567890123456789,1\r\n"},
        {"a count other than 1", whole.substr(0, whole.size() - 1) + "2", ""},
        {"a count of 1 that runs on", whole + "7", ""},
        {"a cell off the board", text_line(std::string(64, '#'), "I1", 3).substr(0, 75), ""},
        {"a position with another mark", text_line(std::string(63, '#') + "x", "A1", 3).substr(0, 75), ""},
        {"a record of the user's own", "k,c,1,1", ""},
        {"two records on one line", whole + "," + whole, record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFolder folder;
        folder.files[kXLearningFile] = kOldLines + c.tail;
        GameState state = game;
        learn_x_win_for_x(state, folder);
        EXPECT_EQ(folder.files[kXLearningFile], kOldLines + c.kept + lines);
        EXPECT_TRUE(only_game_lines(folder.files[kXLearningFile]));
    }
}

// Long runs of blank lines or blanks are read in pieces of bounded size, and
// a last record longer than a piece, or than a megabyte, is mended as a short
// one is: the reader takes it whole, so it stays when it took its line feed.
// (The strings are compared whole so that a failure does not print them.)
TEST(LearningFileRepair, LongRunsOfTrailingBytes) {
    GameState game = ten_record_game();
    MemoryFolder reference;
    learn_x_win_for_x(game, reference);
    const std::string lines = reference.files[kXLearningFile];
    const std::string blanks(300'000, ' ');
    std::string blank_lines;
    for (int i = 0; i < 100'000; ++i) blank_lines += "\r\n";
    const std::string long_record = "\"" + std::string(2'000'000, 'k') + "\",c,1,1";
    // Complete and with a real cell, but its key is far longer than 64 characters. It is therefore
    // dropped without a line end and kept with one, like the two-megabyte record above.
    const std::string record_of_pieces = "\"" + std::string(100'000, 'k') + "\",\"D4\",5,1";
    const std::string game_record = text_line(std::string(64, 'X'), "H8", 9).substr(0, 75);  // no line end
    struct Case {
        std::string tail;
        std::string kept;
    };
    // A line feed decides most of these cases. long_record goes when it is bare or followed by
    // just CR, but stays unchanged when followed by LF, and that lone LF is not turned into CR LF.
    // Blanks behind a complete line stay as they were, whereas those behind a game record with a
    // stray x go with the x.
    for (const Case& c : std::vector<Case>{
             {blank_lines + "\x1a" + blank_lines, ""},
             {"k,c,1,1" + blanks + "\r\n" + blank_lines, "k,c,1,1" + blanks + "\r\n"},
             {blanks + "k,c,1,1", ""},
             {long_record, ""},
             {long_record + "\r", ""},
             {long_record + "\n", long_record + "\n"},
             {long_record + "  ,7\x1a", ""},
             {long_record + "\r\n\"" + std::string(2'000'000, 'k'), long_record + "\r\n"},
             {record_of_pieces, ""},
             {record_of_pieces + "\r\n", record_of_pieces + "\r\n"},
             {record_of_pieces + blanks + "\r\n\r\n", record_of_pieces + blanks + "\r\n"},
             {game_record + blanks + "x", game_record + "\r\n"},
             {std::string(2'000'000, 'x'), ""},  // a line that cannot be read
             {"\"" + std::string(100'000, 'k'), ""},
         }) {
        MemoryFolder folder;
        folder.files[kXLearningFile] = kOldLines + c.tail;
        GameState state = game;
        learn_x_win_for_x(state, folder);
        EXPECT_TRUE(folder.files[kXLearningFile] == kOldLines + c.kept + lines);
    }
}

TEST(LearningFileRepair, NoAppendWhenTheLineEndCannotBeAdded) {
    // The missing line end takes two bytes. With room for none or for one it cannot be completed,
    // so a lone CR must be taken back and the game's records must not be joined to the unfinished
    // line.
    for (const std::uint64_t room : {0, 1}) {
        GameState state = ten_record_game();
        MemoryFolder folder;
        const std::string whole_without_end = text_line(std::string(64, 'X'), "H8", 9).substr(0, 75);
        folder.files[kXLearningFile] = kOldLines + whole_without_end;
        folder.free_bytes = room;
        learn_x_win_for_x(state, folder);
        EXPECT_EQ(folder.files[kXLearningFile], kOldLines + whole_without_end);
    }
}

TEST(LearningFileRepair, OnDisk) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    // The tail is an opening quote and 40 marks, a record cut inside its key, so it has to go
    // before the append.
    ASSERT_TRUE(folder.append(kXLearningFile, kOldLines + "\"" + std::string(40, '#')));
    GameState state = ten_record_game();
    learn_x_win_for_x(state, folder);
    const auto file = folder.read_all(kXLearningFile);
    ASSERT_TRUE(file.has_value());
    const Reading reading = read_back(*file);
    EXPECT_TRUE(reading.reached_end);
    // Two old records and ten new ones; the fragment does not count.
    EXPECT_EQ(reading.keys.size(), 12U);
    // The game has 8 moves, so its first record uses the board before the last one, entry 6.
    // Finding it right behind the old lines shows that the fragment was cut off.
    EXPECT_TRUE(file->starts_with(kOldLines + "\"" + state.key_history[6] + "\""));
}

// A FIFO with no writer would block the reading routines in their open, and
// one with no reader the writers: each returns at once instead.
TEST(LearningFiles, AFifoUnderTheNameIsMissing) {
    TempFolder temp;
    ASSERT_EQ(::mkfifo((temp.path() / kXLearningFile).c_str(), 0644), 0);
    DiskFolder folder(temp.path());
    LearningIndexes indexes;
    GameState state = ten_record_game();
    // Starting from 1 rather than 0 lets the check tell untouched scores from scores that were
    // cleared.
    state.x_move_score.fill(1.0);
    score_from_learning_file_x(state, folder, indexes);
    for (const double score : state.x_move_score) EXPECT_EQ(score, 1.0);
    // The nonzero start shows that counting resets the total even when the file cannot be used.
    state.learned_total = 5;
    count_learned_records_x(state, folder, indexes);
    EXPECT_EQ(state.learned_total, 0);
    learn_x_win_for_x(state, folder);
    learn_o_win_for_x(state, folder);
    EXPECT_TRUE(std::filesystem::is_fifo(temp.path() / kXLearningFile));
    // With a backlog the game's records wait, and the end names them.
    LearningBacklog backlog;
    learn_x_win_for_x(state, folder, &indexes, &backlog);
    std::string report;
    EXPECT_FALSE(land_kept_blocks(backlog, folder, report, std::chrono::milliseconds(0)));
    EXPECT_EQ(report, "10 learned records could not be written to VRTLNB8X8DATA1.TXT");
    // The writers must not replace the FIFO with a regular file, neither during the game nor while
    // the kept records are tried again.
    EXPECT_TRUE(std::filesystem::is_fifo(temp.path() / kXLearningFile));
}

// Under a file-size limit the write that reaches it is cut short and the next
// raises SIGXFSZ, which ends the process unless it is ignored.
TEST(LearningFileRepair, AFileSizeLimitFailsTheWriteAndTheFileIsAsBefore) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    ASSERT_TRUE(folder.append(kXLearningFile, kOldLines));
    // The old lines take 77 + 78 = 155 bytes, so the limit is 255. The game's first line of 78
    // bytes fits and the limit falls 22 bytes into the second, which forces a write that is cut
    // short and has to be undone.
    const rlim_t limit = kOldLines.size() + 100;  // within the game's second line
    GameState state = ten_record_game();
    // The limit and the signal setting apply to a whole process, so they are confined to a child.
    // Failures in the child would not reach the test framework here, so it reports by exit status:
    // 1 for a write wrongly reported as done, 2 when the limit could not be set, 3 for a wrong end
    // report.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit size_limit{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) ::_exit(2);
        // Has to come before the first write. Without it, SIGXFSZ would end the child at the limit
        // and WIFEXITED below would be false.
        keep_running_when_writes_fail();
        learn_x_win_for_x(state, folder);
        const bool refused = !folder.append("BIG.TXT", std::string(limit + 1, 'b'));
        if (!refused) ::_exit(1);
        // With a backlog the records wait, and the end names them.
        LearningBacklog backlog;
        learn_x_win_for_x(state, folder, nullptr, &backlog);
        std::string report;
        const bool landed = land_kept_blocks(backlog, folder, report, std::chrono::milliseconds(0));
        ::_exit(!landed && report == "10 learned records could not be written to VRTLNB8X8DATA1.TXT" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // Statuses 1 and 3 get messages of their own; the plain comparison with 0 also catches 2.
    EXPECT_NE(WEXITSTATUS(status), 1) << "the writer did not report the failed write";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the end did not name the records given up";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent reads the real file after the child has ended, so this checks what is left on
    // disk after both attempts.
    EXPECT_EQ(folder.read_all(kXLearningFile), kOldLines);
}

// ---------------------------------------------------------------- scoring

class ScoreFromLearningFile : public testing::Test {
protected:
    ScoreFromLearningFile() {
        // The key is declared further down but is already set here, because members with
        // initializers are built before the constructor body runs.
        state.board_key = board;
        state.x_move_score.fill(1.0);
        state.o_move_score.fill(1.0);
    }

    // The X scores after reading a file of these bytes, less their start of 1.
    CellScores added_by(const std::string& bytes) {
        folder.files[kXLearningFile] = bytes;
        // Scoring adds to what is there, so each call has to start again from 1; otherwise the
        // weights of the previous case would be counted too.
        state.x_move_score.fill(1.0);
        score_from_learning_file_x(state, folder, indexes);
        CellScores added = state.x_move_score;
        for (double& score : added) score -= 1.0;
        return added;
    }

    static CellScores only(const char* cell, double value) {
        CellScores scores{};
        scores[static_cast<std::size_t>(*cell_from_name(cell))] = value;
        return scores;
    }

    const std::string board = position({"D1", "D2"}, {"E1", "A1"});
    const std::string other = position({"D1"}, {"E1"});
    GameState state;
    MemoryFolder folder;
    LearningIndexes indexes;
};

TEST_F(ScoreFromLearningFile, MatchingRecordsAddTheirWeights) {
    const CellScores none{};
    struct Case {
        const char* what;
        std::string bytes;
        CellScores added;
    };
    const std::string match = text_line(board, "D3", 5);
    std::string lower_case = board;
    // Offset 24 is D1, so this key differs from the board in the case of a single mark.
    lower_case[24] = 'x';
    // A record adds its weight when its key equals the board exactly and its cell is a valid
    // upper-case name. It makes no difference whether the cell is occupied, and the count is
    // ignored: weight 4 with count 7 adds 4. The weights used are exact in binary, 2.5 included,
    // so the scores can be compared for equality.
    const std::vector<Case> cases = {
        {"one record", match, only("D3", 5)},
        {"equal records add up", match + match, only("D3", 10)},
        {"occupied cell", text_line(board, "D1", 3), only("D1", 3)},
        {"another position", text_line(other, "D3", 5), none},
        {"the swapped position", text_line(side_swap(board), "D3", 5), none},
        {"a key in another case", text_line(lower_case, "D3", 5), none},
        {"lower-case cell", text_line(board, "d3", 5), none},
        {"row 9", text_line(board, "D9", 5), none},
        {"column I", text_line(board, "I1", 5), none},
        {"empty cell name", text_line(board, "", 5), none},
        {"negative weight", text_line(board, "D3", "-5"), only("D3", -5)},
        {"fraction", text_line(board, "D3", "2.5"), only("D3", 2.5)},
        {"count does not multiply", text_line(board, "D3", "4", "7"), only("D3", 4)},
        {"letters in the weight add 0, later records count", text_line(board, "D3", "abc") + match,
         only("D3", 5)},
        {"cut off after the cell name", match + match.substr(0, 72), only("D3", 5)},
        {"empty line at the end", match + match + "\r\n", only("D3", 10)},
        {"last record without its line end", match + match.substr(0, match.size() - 2), only("D3", 10)},
        {"byte 26 hides what follows", match + "\x1a" + match, only("D3", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(added_by(c.bytes), c.added);
        for (const double score : state.o_move_score) EXPECT_EQ(score, 1.0);
    }
}

TEST_F(ScoreFromLearningFile, KeepsTheLastRecordRead) {
    // The line break at the end forms an empty line, which must not replace the values of the H8
    // record before it.
    added_by(text_line(other, "A1", 3) + text_line(board, "H8", "7", "2") + "\r\n");
    EXPECT_EQ(state.x_learning_file_name, "VRTLNB8X8DATA1.TXT");
    EXPECT_EQ(state.x_learn_in_key, board);
    EXPECT_EQ(state.x_learn_in_cell, "H8");
    EXPECT_EQ(state.x_learn_in_weight, 7);
    EXPECT_EQ(state.x_learn_in_count, 2);

    // A file without records leaves them alone.
    added_by("");
    EXPECT_EQ(state.x_learn_in_key, board);
}

TEST_F(ScoreFromLearningFile, EachSideReadsOnlyItsOwnFile) {
    folder.files[kXLearningFile] = text_line(board, "D3", 5);
    // O's file does not exist yet and X's file holds a matching record, so reading the wrong file
    // would change a score here.
    score_from_learning_file_o(state, folder, indexes);
    EXPECT_EQ(state.o_learning_file_name, "VRTLNB8X8DATA2.TXT");
    for (const double score : state.o_move_score) EXPECT_EQ(score, 1.0);
    folder.files[kOLearningFile] = text_line(board, "C1", 6);
    score_from_learning_file_o(state, folder, indexes);
    // C1 is cell 2 * 8 + 0 = 16, and its score is the starting 1 plus the weight 6.
    EXPECT_EQ(state.o_move_score[16], 7.0);
    EXPECT_EQ(state.o_learn_in_cell, "C1");
    for (const double score : state.x_move_score) EXPECT_EQ(score, 1.0);
}

TEST_F(ScoreFromLearningFile, NoFileOrAFolderOfThatName) {
    TempFolder temp;
    DiskFolder disk(temp.path());
    score_from_learning_file_x(state, disk, indexes);
    // Scoring must not create the file it looks for, unlike the writers, which create theirs even
    // for a game without records.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / kXLearningFile));
    std::filesystem::create_directory(temp.path() / kXLearningFile);
    score_from_learning_file_x(state, disk, indexes);
    for (const double score : state.x_move_score) EXPECT_EQ(score, 1.0);
    EXPECT_EQ(state.x_learn_in_key, "");
}

TEST_F(ScoreFromLearningFile, AFileThatCannotBeReadHoldsNoRecords) {
    folder.files[kXLearningFile] = text_line(board, "D3", 5);
    // The file is there and holds a matching record, so unchanged scores mean that the failed read
    // was treated as an empty file and not that nothing matched.
    folder.reads_fail = true;
    score_from_learning_file_x(state, folder, indexes);
    for (const double score : state.x_move_score) EXPECT_EQ(score, 1.0);
    state.learned_total = 5;
    count_learned_records_x(state, folder, indexes);
    EXPECT_EQ(state.learned_total, 0);
}

TEST_F(ScoreFromLearningFile, BothReadPathsScoreAlike) {
    std::string file;
    for (int i = 0; i < 50; ++i) file += text_line(i % 3 == 0 ? board : other, cell_name(i).c_str(), i + 1);
    // A record in a form the game does not write: a blank before a comma, a weight with an
    // exponent and a lone LF. Both paths have to give it the same meaning.
    file += "\"" + board + "\" ,\"B2\", 1e3 ,1\n";
    // The second text has an empty line between two copies, which puts the fields of the second
    // copy out of step. The third is cut at byte 1000: twelve lines take 9 * 77 + 3 * 78 = 927
    // bytes, so the cut leaves 73 bytes of the thirteenth and just the first digit of its weight
    // 13.
    for (const std::string& bytes : {file, file + "\r\n" + file, file.substr(0, 1000)}) {
        CellScores fast{};
        CellScores general{};
        add_learned_weights(bytes, board, fast, ReadPath::Fast);
        add_learned_weights(bytes, board, general, ReadPath::GeneralOnly);
        EXPECT_EQ(fast, general);
    }
}

// ---------------------------------------------------------------- counting

TEST(CountLearnedRecords, SumsTheCountsRoundingEachTime) {
    const std::string key(64, '#');
    auto file_of = [&](std::initializer_list<const char*> counts) {
        std::string bytes;
        for (const char* count : counts) bytes += text_line(key, "D1", "1", count);
        return bytes;
    };
    struct Case {
        std::string bytes;
        std::int64_t total;
    };
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // The running total is rounded to a whole number after each record, with halves going to the
    // even neighbour. For 2.5 and 2.5 the total goes 2.5 to 2, then 4.5 to 4, where rounding once
    // at the end would give 5. For 1 and 0.5 it goes 1, then 1.5 to 2. Totals beyond the 64-bit
    // range stop at its ends, and 9.2e18 plus 1 stays put because a double that large cannot hold
    // the difference.
    const std::vector<Case> cases = {
        {"", 0},
        {file_of({"1", "1", "1", "-1"}), 2},
        {file_of({"2.5", "2.5"}), 4},
        {file_of({"1", "0.5"}), 2},
        {file_of({"0.5"}), 0},
        {file_of({"1.5"}), 2},
        {file_of({"abc", "1"}), 1},
        {file_of({"1", "1"}) + "\r\n", 2},
        {file_of({"1", "1"}).substr(0, 77 * 2 - 2), 2},
        {file_of({"1", "1"}).substr(0, 77 + 72), 1},
        {"\"short\",\"Z\",5,1\r\n", 1},
        {file_of({"1e300", "1"}), most},
        {file_of({"9.2e18", "1"}), 9'200'000'000'000'000'000},  // the sum in double precision
        {file_of({"-1e300"}), least},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        GameState state;
        MemoryFolder folder;
        LearningIndexes indexes;
        folder.files[kXLearningFile] = c.bytes;
        count_learned_records_x(state, folder, indexes);
        EXPECT_EQ(state.learned_total, c.total);
    }
}

// Each count sets the shared total afresh instead of adding to it, so after counting X and then O
// it holds O's number.
TEST(CountLearnedRecords, TheSecondCountStands) {
    GameState state;
    MemoryFolder folder;
    LearningIndexes indexes;
    count_learned_records_x(state, folder, indexes);
    count_learned_records_o(state, folder, indexes);
    EXPECT_EQ(state.learned_total, 0);
    EXPECT_FALSE(folder.exists(kXLearningFile));

    GameState game = played(all_cells(), 'O');
    learn_x_win_for_x(game, folder);
    count_learned_records_x(state, folder, indexes);
    EXPECT_EQ(state.learned_total, 94);
    count_learned_records_o(state, folder, indexes);
    // The 94 from X's file is gone although O has no file: a missing file counts as 0 and does not
    // leave the earlier total standing.
    EXPECT_EQ(state.learned_total, 0);

    std::string ten;
    std::string seven;
    for (int i = 0; i < 10; ++i) ten += text_line(std::string(64, '#'), "A1", i + 1);
    for (int i = 0; i < 7; ++i) seven += text_line(std::string(64, 'X'), "B1", i + 1);
    folder.files[kXLearningFile] = ten;
    folder.files[kOLearningFile] = seven;
    count_learned_records_x(state, folder, indexes);
    // The weights run from 1 to 10, so 10 shows that counting leaves the last record's values in
    // the state, as scoring does.
    EXPECT_EQ(state.x_learn_in_weight, 10);
    count_learned_records_o(state, folder, indexes);
    EXPECT_EQ(state.learned_total, 7);
    EXPECT_EQ(state.o_learn_in_key, std::string(64, 'X'));
    EXPECT_EQ(state.o_learning_file_name, "VRTLNB8X8DATA2.TXT");
    EXPECT_EQ(folder.files[kXLearningFile], ten);
}

TEST(CountLearnedRecords, ClearsTheRecordValuesFirst) {
    GameState state;
    state.x_learn_in_key = "old";
    state.x_learn_in_cell = "A1";
    state.x_learn_in_weight = 3;
    state.x_learn_in_count = 4;
    state.learned_total = 99;
    MemoryFolder folder;
    LearningIndexes indexes;
    // A file that starts with byte 26 holds no record for the reader, so nothing can overwrite the
    // old values. Finding them empty or 0 shows that counting clears them itself, whereas scoring
    // an empty file leaves them as they were.
    folder.files[kXLearningFile] = "\x1a";
    count_learned_records_x(state, folder, indexes);
    EXPECT_EQ(state.x_learn_in_key, "");
    EXPECT_EQ(state.x_learn_in_cell, "");
    EXPECT_EQ(state.x_learn_in_weight, 0);
    EXPECT_EQ(state.x_learn_in_count, 0);
    EXPECT_EQ(state.learned_total, 0);
}

}  // namespace
}  // namespace vortelan
