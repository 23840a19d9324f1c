/*
 * Checks the built-in games, the weighted records a learning rule makes of them, and the lookup
 * that adds those weights to move scores. The helpers judge a game on a board of their own, cut
 * the record table into one run per game, and rebuild a game from its run, so the library is
 * measured against separate code. Hand-listed rows pin three games exactly, and further tests
 * check rules that hold for every record. The indexed lookup is then compared with a plain scan,
 * first alone and then through the scorers that work on a game state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/cells.hpp"
#include "board/line_table.hpp"
#include "experience/built_in_experience.hpp"
#include "experience/learning_rule.hpp"

namespace vortelan {
namespace {

// ---------------------------------------------------------------- helpers

std::vector<std::string> split_names(std::string_view text) {
    // Cuts at every single blank and keeps empty names, so a doubled or trailing blank shows up as
    // a name of its own instead of vanishing. "D1 " gives "D1" and "", and an empty text gives one
    // empty name.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        names.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool has_four_of(const std::string& board, char mark) {
    // A cell number in line_table is also an index into the board string, so this serves the
    // boards built here and the record keys alike.
    return std::any_of(line_table.begin(), line_table.end(), [&](const Line& line) {
        return std::all_of(line.begin(), line.end(), [&](std::uint8_t cell) { return board[cell] == mark; });
    });
}

// Checks a recorded game on a board of marks, apart from the library's reader.
std::string game_fault(std::string_view text) {
    const auto names = split_names(text);
    const std::size_t n = names.size();
    // X makes the last move and every second one before it, so X's fourth mark comes at move 7 at
    // the earliest. 64 moves fill the board.
    if (n < 7 || n > 64) return "length";
    std::string board(kCells, '#');
    for (std::size_t t = 0; t < n; ++t) {
        const auto cell = cell_from_name(names[t]);
        if (!cell) return "move " + std::to_string(t + 1) + " names no cell";
        if (board[static_cast<std::size_t>(*cell)] != '#') return "move " + std::to_string(t + 1) + " on a full cell";
        // The cells of a column are numbered upwards one after another, so cell - 1 is the cell
        // below, except in the bottom row.
        if (row_of(*cell) > 0 && board[static_cast<std::size_t>(*cell - 1)] == '#')
            return "move " + std::to_string(t + 1) + " above an empty cell";
        // Counting from the end makes X the last mover, whoever began. With 7 moves the first is
        // X's (7 - 0 is odd); with 14 it is O's.
        const char mark = (n - t) % 2 == 1 ? 'X' : 'O';  // X makes move N
        board[static_cast<std::size_t>(*cell)] = mark;
        const bool last = t + 1 == n;
        if (has_four_of(board, 'O')) return "four of O";
        // One comparison covers both faults: a four of X before the last move, and none after it.
        if (has_four_of(board, 'X') != last) return last ? "no four of X at the end" : "four of X before the end";
    }
    return "";
}

struct RecordRun {
    std::size_t first;
    std::size_t size;
};

// Runs are told apart by the weights alone: each ends at weight 1.
std::vector<RecordRun> runs_of(const std::vector<BuiltInRecord>& records) {
    std::vector<RecordRun> runs;
    std::size_t first = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Records after the last weight of 1 would fall into no run;
        // RunsFallByOneToOneAndEndOnTheFirstMove checks that the last run reaches the end of the
        // table.
        if (records[i].weight == 1) {
            runs.push_back({first, i + 1 - first});
            first = i + 1;
        }
    }
    return runs;
}

std::string record_text(const BuiltInRecord& r) {
    // The same form as row_text gives, so records and listed rows compare as plain strings and a
    // failure prints readably.
    return std::string(r.key_text()) + " " + cell_name(r.cell) + " " + std::to_string(r.weight);
}

// An expected record written out by hand: the weight, the 64-character position and the cell to
// play.
struct Row {
    int weight;
    const char* key;
    const char* cell;
};

std::string row_text(const Row& r) { return std::string(r.key) + " " + r.cell + " " + std::to_string(r.weight); }

std::vector<std::string> run_texts(const std::vector<BuiltInRecord>& records, RecordRun run) {
    std::vector<std::string> texts;
    for (std::size_t i = run.first; i < run.first + run.size; ++i) texts.push_back(record_text(records[i]));
    return texts;
}

std::vector<std::string> row_texts(std::span<const Row> rows) {
    std::vector<std::string> texts;
    for (const Row& r : rows) texts.push_back(row_text(r));
    return texts;
}

// Reads a game back from its run alone: the positions from the keys, the
// moves from the cells that change between them, the last move from the first record.
std::string game_from_run(const std::vector<BuiltInRecord>& records, RecordRun run) {
    const std::size_t l = run.size;
    // Turns the run's size back into the number of moves. An even game of N moves gives 3 * (N -
    // 2) / 2 + 1 records and an odd one 3 * (N - 1) / 2, so the remainder by 3 tells them apart:
    // 19 records mean 14 moves, 9 records mean 7.
    const std::size_t n = l % 3 == 1 ? 2 * (l - 1) / 3 + 2 : 2 * l / 3 + 1;
    std::vector<std::string> s(n);  // s[t] = S_t, t = 1..N-1
    auto key = [&](std::size_t k) { return std::string(records[run.first + k - 1].key_text()); };
    if (n % 2 == 0) {
        for (std::size_t i = 0; i < (l - 1) / 3; ++i) {
            // In an even game the first two records of each group of three hold the positions one
            // and two moves before the group's move, as they were played. The third is a swapped
            // copy of the second and is not needed.
            s[n - 1 - 2 * i] = key(3 * i + 1);
            s[n - 2 - 2 * i] = key(3 * i + 2);
        }
        // The groups stop at S_2. The single record left over holds S_1, unswapped, because O
        // opens an even game.
        s[1] = key(l);
    } else {
        for (std::size_t i = 0; i < l / 3; ++i) {
            s[n - 1 - 2 * i] = key(3 * i + 1);
            // In an odd game the earlier position appears only with its sides swapped, in the
            // third record, so it is swapped back here.
            s[n - 2 - 2 * i] = side_swap(key(3 * i + 3));
        }
    }
    std::string game;
    auto add = [&](int cell) { game += (game.empty() ? "" : " ") + cell_name(cell); };
    const std::string empty(kCells, '#');
    for (std::size_t t = 1; t < n; ++t) {
        const std::string& before = t == 1 ? empty : s[t - 1];
        int changed = -1;
        for (int k = 0; k < kCells; ++k) {
            // Only an empty cell that has become full counts as a move. Exactly one must be found
            // between neighbouring positions.
            if (before[static_cast<std::size_t>(k)] == '#' && s[t][static_cast<std::size_t>(k)] != '#') {
                if (changed >= 0) return "two cells change at move " + std::to_string(t);
                changed = k;
            }
        }
        if (changed < 0) return "no cell changes at move " + std::to_string(t);
        add(changed);
    }
    // No key shows the board after the winning move, so that move comes from the cell of the first
    // record.
    add(records[run.first].cell);
    return game;
}

// ---------------------------------------------------------------- the games

TEST(BuiltInGames, EveryGameIsLegalAndWonByXWithItsLastMove) {
    const auto games = built_in_games();
    ASSERT_EQ(games.size(), 1110u);
    for (std::size_t g = 0; g < games.size(); ++g) {
        // Each game is judged twice: by the rules on this test's own board, then by the library's
        // reader, which must return the same cells in the same order.
        EXPECT_EQ(game_fault(games[g]), "") << "game " << g + 1 << ": " << games[g];
        const auto read = read_built_in_game(games[g]);
        ASSERT_TRUE(read.has_value()) << "game " << g + 1;
        const auto names = split_names(games[g]);
        ASSERT_EQ(read->size(), names.size());
        for (std::size_t t = 0; t < names.size(); ++t) EXPECT_EQ(cell_name((*read)[t]), names[t]);
    }
}

TEST(BuiltInGames, TheFiveGivenGamesStandAtTheirPlaces) {
    const std::pair<std::size_t, std::string_view> given[] = {
        {1, "B1 D1 F1 G1 D2 B2 D3 D4 F2 A1 F3 F4 G2 D5 G3 G4 H1 D6 D7 H2 H3 H4 C1 G5 F5 G6 G7 F6 F7 D8 F8 G8 B3 H5 H6 "
            "H7 H8 B4 B5 B6 B7 A2 A3 A4 A5 A6 A7 A8 B8 E1 E2"},
        {538, "E1 D1 H1 F1 B1 D2 D3 E2 F2 F3 B2 B3 H2 H3 D4 E3 E4 F4 C1 C2 C3 E5 A1"},
        {942, "D1 G1 D2 B1 D3 D4 G2 E1 E2 E3 B2 H1 F1 F2"},
        {1015, "E1 E2 C1 E3 D1 E4 F1"},
        {1110, "H1 E1 D1 A1 A2 E2 H2 E3 E4 H3 E5 E6 D2 D3 B1 F1 D4 B2 A3 B3 D5 B4 B5 D6 F2 F3 F4 F5 F6 D7 B6 B7 E7 "
               "H4 D8 H5 H6 A4 E8 A5 B8 A6 A7 A8 G1 C1 F7 F8 H7 H8 G2 G3"},
    };
    const auto games = built_in_games();
    // Places count from 1, indexes from 0.
    for (auto [place, moves] : given) EXPECT_EQ(games[place - 1], moves) << "game " << place;
}

TEST(BuiltInGames, ReaderRefusesWhatIsNoWonGame) {
    const char* bad[] = {
        "",
        "D1",
        "E1 E2 C1 E3 D1 E4",        // no four at the end
        "E1 E2 C1 E3 D1 E4 F1 A1",  // a move after the four (then O moved last)
        "E1 E2 C1 E3 D1 E4 F2",     // F2 above an empty F1
        "E1 E1 C1 E3 D1 E4 F1",     // a full cell
        "E1 E2 C1 E3 D1 E4 F1 ",    // a trailing blank
        "E1  E2 C1 E3 D1 E4 F1",    // two blanks
        "E1,E2,C1,E3,D1,E4,F1",
        "e1 E2 C1 E3 D1 E4 F1",
        "E1 E2 C1 E3 D1 E4 I1",
        "A1 B1 A2 B2 A3 B3 C1 B4 A4",  // O's four in column B before X's last move
    };
    for (const char* text : bad) {
        EXPECT_FALSE(read_built_in_game(text).has_value()) << "'" << text << "'";
        // The test's own checker must refuse the same texts, or its verdict on the real games
        // would prove little. With eight moves, for instance, the first is O's, so C1, D1, E1 and
        // F1 become a four of O.
        EXPECT_NE(game_fault(text), "") << "'" << text << "'";
    }
    // One win lies along the bottom row, the other goes up column A.
    EXPECT_TRUE(read_built_in_game("E1 E2 C1 E3 D1 E4 F1").has_value());
    EXPECT_TRUE(read_built_in_game("A1 B1 A2 B2 A3 H1 A4").has_value());
}

// ---------------------------------------------------------------- the rule on the given games

class BuiltInTable : public ::testing::Test {
protected:
    // The table is built once for the whole suite, since it has tens of thousands of records. The
    // tests share it through const references, so none can alter what the next one sees.
    static void SetUpTestSuite() { experience_ = new BuiltInExperience(); }
    static void TearDownTestSuite() {
        delete experience_;
        experience_ = nullptr;
    }
    static const BuiltInExperience& experience() { return *experience_; }
    static const std::vector<BuiltInRecord>& x_records() { return experience_->records(Side::X); }
    static const std::vector<BuiltInRecord>& o_records() { return experience_->records(Side::O); }

private:
    static inline BuiltInExperience* experience_ = nullptr;
};

// The records of one game in table order, from the winning move back. Each group of three names
// one cell, where X moved. A position with equal marks appears twice, as played and with the sides
// swapped. A position with one mark more appears once, turned so that O has the extra mark and X
// is to move. Here weights 9 and 8 are the position after six moves, and weight 7 is the one after
// five, swapped.
constexpr Row kGame1015[] = {
    {9, "################X#######X#######XOOO############################", "F1"},
    {8, "################O#######O#######OXXX############################", "F1"},
    {7, "################O#######O#######OXX#############################", "F1"},
    {6, "################X###############XOO#############################", "D1"},
    {5, "################O###############OXX#############################", "D1"},
    {4, "################O###############OX##############################", "D1"},
    {3, "################################XO##############################", "C1"},
    {2, "################################OX##############################", "C1"},
    {1, "################################O###############################", "C1"},
};

// Fourteen moves, so O began: six groups of three and one single record make 19. Here the position
// with the extra mark comes first in each group and needs no swap, because the extra mark is
// already O's.
constexpr Row kGame942[] = {
    {19, "########XO##############OOOX####XOX#####O#######XO######X#######", "F2"},
    {18, "########XO##############OOOX####XOX#############XO######X#######", "F2"},
    {17, "########OX##############XXXO####OXO#############OX######O#######", "F2"},
    {16, "########XO##############OOOX####XOX#############XO##############", "H1"},
    {15, "########X###############OOOX####XOX#############XO##############", "H1"},
    {14, "########O###############XXXO####OXO#############OX##############", "H1"},
    {13, "########X###############OOOX####XO##############XO##############", "E3"},
    {12, "########X###############OOOX####X###############XO##############", "E3"},
    {11, "########O###############XXXO####O###############OX##############", "E3"},
    {10, "########X###############OOOX####################XO##############", "E1"},
    {9, "########X###############OOOX####################X###############", "E1"},
    {8, "########O###############XXXO####################O###############", "E1"},
    {7, "########X###############OOO#####################X###############", "D4"},
    {6, "########X###############OO######################X###############", "D4"},
    {5, "########O###############XX######################O###############", "D4"},
    {4, "########################OO######################X###############", "B1"},
    {3, "########################O#######################X###############", "B1"},
    {2, "########################X#######################O###############", "B1"},
    {1, "########################O#######################################", "G1"},
};

// The first group and the start of the next, of 51 moves and 75 records. At weight 73 column E is
// still empty although the cell is E2: O had yet to play E1, the move that made E2 playable.
constexpr Row kGame1Head[] = {
    {75, "OOXOXOXOXOXOXOXXX#######OXXOOOXOO#######XXXOXOXXOXXOOOXOXOXOOXOX", "E2"},
    {74, "XXOXOXOXOXOXOXOOO#######XOOXXXOXX#######OOOXOXOOXOOXXXOXOXOXXOXO", "E2"},
    {73, "XXOXOXOXOXOXOXOOO#######XOOXXXOX########OOOXOXOOXOOXXXOXOXOXXOXO", "E2"},
    {72, "OOXOXOXOXOXOXOX#X#######OXXOOOXO########XXXOXOXXOXXOOOXOXOXOOXOX", "B8"},
};

// The game opens B1 D1 F1, so its last group names F1, and its last key is X's opening on B1
// turned into an O.
constexpr Row kGame1Tail[] = {
    {3, "########X###############O#######################################", "F1"},
    {2, "########O###############X#######################################", "F1"},
    {1, "########O#######################################################", "F1"},
};

// The rule on one game alone, and the same records at the game's run in the table.
std::vector<std::string> rule_on_game(std::string_view game) {
    // With a single game in the list, the whole X table is that game's run.
    const std::string_view games[] = {game};
    const BuiltInExperience one(games);
    return run_texts(one.records(Side::X), {0, one.records(Side::X).size()});
}

TEST_F(BuiltInTable, RuleGivesTheListedRecordsOfGames1015And942) {
    const auto runs = runs_of(x_records());
    ASSERT_EQ(runs.size(), 1110u);
    const std::pair<std::size_t, std::span<const Row>> cases[] = {{1015, kGame1015}, {942, kGame942}};
    for (auto [place, rows] : cases) {
        const auto expected = row_texts(rows);
        // The same rows must come from the game alone and from its place in the full table, so
        // neighbouring games do not affect a run and runs stand in the order of the games.
        EXPECT_EQ(rule_on_game(built_in_games()[place - 1]), expected) << "game " << place;
        EXPECT_EQ(run_texts(x_records(), runs[place - 1]), expected) << "run " << place;
    }
}

TEST_F(BuiltInTable, RuleGivesGame1Its75RecordsWithTheListedEnds) {
    const auto records = rule_on_game(built_in_games()[0]);
    ASSERT_EQ(records.size(), 75u);
    const auto head = row_texts(kGame1Head), tail = row_texts(kGame1Tail);
    // Only the first four and last three records are listed by hand. The comparison with the
    // table's run below covers all 75.
    EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + 4), head);
    EXPECT_EQ(std::vector<std::string>(records.end() - 3, records.end()), tail);
    EXPECT_EQ(run_texts(x_records(), runs_of(x_records())[0]), records);
}

// The listed rows cover three games; this covers them all, because a wrong or misplaced position
// in a run would give back another game or an error text.
TEST_F(BuiltInTable, EachRunReadsBackAsItsGame) {
    const auto runs = runs_of(x_records());
    ASSERT_EQ(runs.size(), built_in_games().size());
    for (std::size_t g = 0; g < runs.size(); ++g)
        ASSERT_EQ(game_from_run(x_records(), runs[g]), built_in_games()[g]) << "run " << g + 1;
}

TEST_F(BuiltInTable, TableIsTheRuleOnEveryGameInOrder) {
    std::size_t total = 0;
    for (std::string_view game : built_in_games())
        total += static_cast<std::size_t>(learning_rule_size(static_cast<std::int64_t>(split_names(game).size())));
    EXPECT_EQ(x_records().size(), total);
    EXPECT_EQ(x_records().size(), 69807u);
    // Game 1110 has 52 moves, so O opened with H1 and X answered E1. The table therefore ends with
    // a lone O at index 56 and the cell E1.
    const auto last = x_records().back();
    EXPECT_EQ(record_text(last), "########################################################O####### E1 1");
}

// ---------------------------------------------------------------- invariants of any such table

TEST_F(BuiltInTable, EveryKeyIsAPositionWithXToMoveAndTheCellEmpty) {
    for (std::size_t i = 0; i < x_records().size(); ++i) {
        const BuiltInRecord& r = x_records()[i];
        const std::string key(r.key_text());
        SCOPED_TRACE("record " + std::to_string(i + 1) + ": " + record_text(r));
        ASSERT_EQ(key.find_first_not_of("#XO"), std::string::npos);
        const auto xs = std::count(key.begin(), key.end(), 'X');
        const auto os = std::count(key.begin(), key.end(), 'O');
        // At least one mark, as the empty board is never a key, and at most 63, as the cell to
        // play must be free.
        ASSERT_GE(xs + os, 1);
        ASSERT_LE(xs + os, 63);
        // Either the marks are equal or O has one more. In both cases X can be the side to move,
        // whichever side made the move in the game.
        ASSERT_TRUE(xs == os || os == xs + 1);
        for (int k = 0; k < kCells; ++k) {
            const bool floating = row_of(k) > 0 && key[static_cast<std::size_t>(k)] != '#' &&
                                  key[static_cast<std::size_t>(k - 1)] == '#';
            ASSERT_FALSE(floating) << "a mark above an empty cell at " << cell_name(k);
        }
        ASSERT_FALSE(has_four_of(key, 'X') || has_four_of(key, 'O'));
        ASSERT_EQ(key[r.cell], '#');
        // The cell is the lowest empty cell of its column, or the one above it.
        const int below = row_of(r.cell) == 0 ? -1 : r.cell - 1;
        // A cell one above the lowest empty one comes from a position taken a move early, where
        // the other side is about to fill the cell below. Game 1's record of weight 73 is such a
        // case: it names E2 while E1 is empty.
        const bool lowest = below < 0 || key[static_cast<std::size_t>(below)] != '#';
        const bool above_lowest = below >= 0 && key[static_cast<std::size_t>(below)] == '#' &&
                                  (row_of(below) == 0 || key[static_cast<std::size_t>(below - 1)] != '#');
        ASSERT_TRUE(lowest || above_lowest);
    }
}

TEST_F(BuiltInTable, RunsFallByOneToOneAndEndOnTheFirstMove) {
    const auto runs = runs_of(x_records());
    ASSERT_EQ(runs.back().first + runs.back().size, x_records().size());
    for (std::size_t g = 0; g < runs.size(); ++g) {
        const RecordRun run = runs[g];
        SCOPED_TRACE("run " + std::to_string(g + 1));
        // A run is made of groups of three, with one record more when the game has an even number
        // of moves, so a remainder of 2 cannot occur.
        ASSERT_NE(run.size % 3, 2u);
        ASSERT_EQ(run.size, static_cast<std::size_t>(learning_rule_size(
                                static_cast<std::int64_t>(split_names(built_in_games()[g]).size()))));
        std::set<std::string_view> keys;
        for (std::size_t i = 0; i < run.size; ++i) {
            const BuiltInRecord& r = x_records()[run.first + i];
            // A run of 9 goes 9, 8, 7 down to 1, so positions near the win weigh more than early
            // ones, and longer games reach higher weights.
            ASSERT_EQ(r.weight, run.size - i);
            ASSERT_TRUE(keys.insert(r.key_text()).second) << "a key twice in one run";
        }
        // The last record: one O, on the game's first cell.
        std::string single_o(kCells, '#');
        // The mark is an O in either kind of game: O's own opening when the count of moves is
        // even, X's opening with the sides swapped when it is odd.
        single_o[static_cast<std::size_t>(*cell_from_name(built_in_games()[g].substr(0, 2)))] = 'O';
        ASSERT_EQ(x_records()[run.first + run.size - 1].key_text(), single_o);
    }
}

// Records pair up by index, so the two tables must also keep the same order; only the marks in the
// keys differ.
TEST_F(BuiltInTable, OTableIsTheSideSwapOfXTableRecordForRecord) {
    ASSERT_EQ(o_records().size(), x_records().size());
    for (std::size_t i = 0; i < x_records().size(); ++i) {
        const BuiltInRecord &x = x_records()[i], &o = o_records()[i];
        ASSERT_EQ(o.key_text(), side_swap(x.key_text())) << "record " << i + 1;
        ASSERT_EQ(o.cell, x.cell);
        ASSERT_EQ(o.weight, x.weight);
    }
}

// ---------------------------------------------------------------- the index against the scan

// Every key's scores as the scan makes them: each record in table order adds
// its weight to its own key's scores.
std::map<std::string, CellScores> scan_all(const std::vector<BuiltInRecord>& records) {
    // Many games can pass through one position, so a key gathers weights from several runs. One
    // pass collects the sums of all keys, where a separate scan for each key would read the whole
    // table again every time.
    std::map<std::string, CellScores> sums;
    for (const BuiltInRecord& r : records) {
        auto [it, added] = sums.try_emplace(std::string(r.key_text()));
        if (added) it->second.fill(0.0);
        it->second[r.cell] += r.weight;
    }
    return sums;
}

CellScores base_scores() {
    CellScores scores{};
    // The starting scores vary from cell to cell and some are negative (1, -919 and -1839 for the
    // first three), so a lookup that overwrote scores instead of adding to them would fail. All
    // are whole numbers, as the weights are, so the sums are exact in a double and can be compared
    // for equality.
    for (int k = 0; k < kCells; ++k) scores[static_cast<std::size_t>(k)] = 1.0 - 1000.0 * (k % 3) + 80.0 * (k % 5);
    return scores;
}

TEST_F(BuiltInTable, IndexGivesTheScanScoresForEveryKeyOfBothTables) {
    for (Side side : {Side::X, Side::O}) {
        for (const auto& [key, sums] : scan_all(experience().records(side))) {
            CellScores indexed = base_scores(), expected = base_scores();
            experience().add_weights(key, side, indexed);
            for (int k = 0; k < kCells; ++k) expected[static_cast<std::size_t>(k)] += sums[static_cast<std::size_t>(k)];
            ASSERT_EQ(indexed, expected) << side_char(side) << " key " << key;
        }
    }
}

// Keys of the table, sampled, and positions of random games, most not in it.
std::vector<std::string> sample_keys(const std::vector<BuiltInRecord>& records) {
    std::vector<std::string> keys;
    // Every 181st of the 69807 records gives 386 keys that are sure to be in the X table. In the O
    // table such a key is found only if its side swap is an X key too.
    for (std::size_t i = 0; i < records.size(); i += 181) keys.emplace_back(records[i].key_text());
    // A fixed seed makes the same positions in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int game = 0; game < 60; ++game) {
        std::string key(kCells, '#');
        std::array<int, kColumns> height{};
        char mark = game % 2 == 0 ? 'X' : 'O';
        for (int move = 0; move < 64; ++move) {
            const int column = static_cast<int>(random() % kColumns);
            // A try at a full column is lost without passing the turn, so the marks still
            // alternate. The games do not stop at a four, which also yields positions that no
            // record can hold.
            if (height[static_cast<std::size_t>(column)] == 8) continue;
            key[static_cast<std::size_t>(cell_index(column, height[static_cast<std::size_t>(column)]++))] = mark;
            mark = mark == 'X' ? 'O' : 'X';
            if (move % 3 == 0) keys.push_back(key);
        }
    }
    // From here on come keys at the edges: no marks, no empty cell, no characters, one character
    // too many, one too few, and lower-case marks. The index must treat each of them just as the
    // scan does.
    keys.emplace_back(kCells, '#');
    keys.emplace_back(kCells, 'X');
    keys.emplace_back("");
    keys.push_back(std::string(records[0].key_text()) + "#");
    keys.push_back(std::string(records[0].key_text()).substr(1));
    std::string lower(records[0].key_text());
    std::replace(lower.begin(), lower.end(), 'X', 'x');
    keys.push_back(lower);
    // Bytes that differ from a mark only in the high bit, or are zero.
    for (char odd : {static_cast<char>('X' | 0x80), static_cast<char>('#' | 0x80), '\0'}) {
        std::string key(records[0].key_text());
        // An index that looked at only some bits of a character could take such a byte for a real
        // mark and find a record that the scan does not.
        key[37] = odd;
        keys.push_back(key);
    }
    return keys;
}

TEST_F(BuiltInTable, IndexGivesTheScanScoresForSampledAndUnknownPositions) {
    int matched = 0, unmatched = 0;
    for (Side side : {Side::X, Side::O}) {
        for (const std::string& key : sample_keys(x_records())) {
            CellScores indexed = base_scores(), scanned = base_scores();
            experience().add_weights(key, side, indexed);
            scan_built_in_records(key, experience().records(side), scanned);
            ASSERT_EQ(indexed, scanned) << side_char(side) << " key '" << key << "'";
            (indexed == base_scores() ? unmatched : matched) += 1;
        }
    }
    // Each weight is at least 1, so a key that is found always changes some score. The two counts
    // make sure that the comparison met plenty of found keys and plenty of unknown ones.
    EXPECT_GT(matched, 500);
    EXPECT_GT(unmatched, 500);
}

// ---------------------------------------------------------------- the scorer on the game state

TEST_F(BuiltInTable, ScorerAddsToTheSideScoresOnly) {
    GameState state;
    state.x_move_score.fill(1.0);
    state.o_move_score.fill(1.0);
    // X opened E1 and O answered D1; the same position seen from O is its swap.
    state.board_key = std::string(kCells, '#');
    // This is the position after the opening moves E1 and D1, with equal marks, so X can be the
    // side to move.
    state.board_key[static_cast<std::size_t>(*cell_from_name("E1"))] = 'X';
    state.board_key[static_cast<std::size_t>(*cell_from_name("D1"))] = 'O';
    state.swapped_board_key = side_swap(state.board_key);

    CellScores expected_x{}, expected_o{};
    expected_x.fill(1.0);
    expected_o.fill(1.0);
    scan_built_in_records(state.board_key, x_records(), expected_x);
    // The O scores are expected from the unswapped key in the O table. Since that table is the X
    // table with its sides swapped, this equals looking up the swapped key among the X records.
    scan_built_in_records(state.board_key, o_records(), expected_o);
    // If the position were not in the table, the checks below would pass without any weight being
    // added.
    ASSERT_NE(expected_x, state.x_move_score) << "the position is in the table";

    score_from_built_in_experience_x(state, experience());
    EXPECT_EQ(state.x_move_score, expected_x);
    CellScores ones{};
    ones.fill(1.0);
    // Scoring X must leave O's scores at their starting value.
    EXPECT_EQ(state.o_move_score, ones);

    score_from_built_in_experience_o(state, experience());
    EXPECT_EQ(state.o_move_score, expected_o);

    // Twice without a reset adds twice.
    score_from_built_in_experience_x(state, experience());
    // A cell that gains w goes from 1 to 1 + w and then to 1 + 2w, which is 2 * (1 + w) - 1. With
    // w = 5 that is 6 and then 11; a cell that gains nothing stays at 1.
    for (int k = 0; k < kCells; ++k)
        EXPECT_EQ(state.x_move_score[static_cast<std::size_t>(k)], 2 * expected_x[static_cast<std::size_t>(k)] - 1.0);
}

TEST_F(BuiltInTable, ScorerLeavesScoresForKeysNoRecordHolds) {
    // Record keys hold between 1 and 63 marks, so neither a board without marks nor a full one can
    // match, and the scores must stay as they were.
    for (const std::string& key : {std::string(kCells, '#'), std::string(), std::string(kCells, 'O')}) {
        GameState state;
        state.x_move_score.fill(1.0);
        state.o_move_score.fill(1.0);
        state.board_key = key;
        const GameState before = state;
        score_from_built_in_experience_x(state, experience());
        score_from_built_in_experience_o(state, experience());
        EXPECT_EQ(state.x_move_score, before.x_move_score);
        EXPECT_EQ(state.o_move_score, before.o_move_score);
    }
}

}  // namespace
}  // namespace vortelan
