/*
 * Runs the driver's sections singly or in short chains and checks the section each one returns,
 * the state it leaves, the screen and the order of file writes. A test sets up a board, queues an
 * answer or sets the clock, then calls a section directly or through run and finish_turn. State,
 * console, generator and write log are shared through one context and last from case to case
 * within a test, so cases rebuild or clear whatever would disturb them. Random play is either
 * repeated at many clock values or pinned to an exact sequence.
 */
#include "support/driver_sections.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "driver/computer_choice.hpp"
#include "experience/learning_files.hpp"
#include "experience/record_line.hpp"
#include "support/game_setup.hpp"
#include "support/signal.hpp"

namespace vortelan {
namespace {

class Sections : public DriverSections {};

// The typed value is stored even when it is refused, so the state is compared for both outcomes. A
// refusal shows as the section returning itself.
TEST_F(Sections, GameCountAndPlaySpeed) {
    struct Case {
        const char* answer;
        Section next;
        std::int64_t value;
    };
    // An empty answer counts as 0, which is below the smallest accepted count of 1.
    for (const Case& c : std::vector<Case>{{"", Section::GameCountPrompt, 0},
                                           {"-2", Section::GameCountPrompt, -2},
                                           {"1", Section::PlaySpeedPrompt, 1},
                                           {"250", Section::PlaySpeedPrompt, 250}}) {
        console_.answer(c.answer);
        EXPECT_EQ(game_count_prompt(context_), c.next) << c.answer;
        EXPECT_EQ(state_.games_to_play, c.value);
    }
    // Zero and an empty answer both select the default speed 123456789, while a negative speed is
    // refused but stays in the state.
    for (const Case& c : std::vector<Case>{{"-5", Section::PlaySpeedPrompt, -5},
                                           {"", Section::NewGame, 123456789},
                                           {"0", Section::NewGame, 123456789},
                                           {"1", Section::NewGame, 1}}) {
        // The log gathers writes across cases; without the clearing, the second accepted speed
        // would also show the entries of the first.
        recording_.clear_log();
        console_.answer(c.answer);
        EXPECT_EQ(play_speed_prompt(context_), c.next) << c.answer;
        EXPECT_EQ(state_.play_speed, c.value);
        // Only an accepted play speed empties the record files.
        const std::vector<std::string> emptied = {"create LASTGAMESSAVED.TXT", "create LASTBOARDSSAVED.TXT"};
        EXPECT_EQ(recording_.log(), c.next == Section::NewGame ? emptied : std::vector<std::string>{});
    }
}

TEST_F(Sections, GameTypeModeAndFirstMoverAnswers) {
    struct Case {
        const char* answer;
        Section next;
    };
    // Types 1 to 3 have a computer side and go on to the mode menu. Type 4 has two humans, so it
    // skips the mode and asks for the starter.
    for (const Case& c : std::vector<Case>{{"0", Section::GameTypeMenu},
                                           {"5", Section::GameTypeMenu},
                                           {"-1", Section::GameTypeMenu},
                                           {"", Section::GameTypeMenu},
                                           {"1", Section::ModeMenu},
                                           {"3", Section::ModeMenu},
                                           {"4", Section::FirstMoverPrompt}}) {
        console_.answer(c.answer);
        EXPECT_EQ(game_type_menu(context_), c.next) << c.answer;
    }

    struct ModeCase {
        const char* answer;
        Section next;
        const char* mode;
    };
    // A single r becomes a capital, but nothing is trimmed and other text is kept as typed: "m"
    // stays small, and " R" is stored with its space and refused.
    for (const ModeCase& c : std::vector<ModeCase>{{"", Section::FirstMoverPrompt, ""},
                                                   {"r", Section::FirstMoverPrompt, "R"},
                                                   {"R", Section::FirstMoverPrompt, "R"},
                                                   {" R", Section::ModeMenu, " R"},
                                                   {"R ", Section::ModeMenu, "R "},
                                                   {"RR", Section::ModeMenu, "RR"},
                                                   {"m", Section::ModeMenu, "m"}}) {
        console_.answer(c.answer);
        EXPECT_EQ(mode_menu(context_), c.next) << c.answer;
        EXPECT_EQ(state_.mode_choice, c.mode);
        EXPECT_EQ(console_.screen().row(3).substr(0, 64),
                  " NEW! FOR MATCH MODE (ENTER = YES) FOR RISKY+ MODE (ENTER (R) ? ");
    }

    struct FirstCase {
        int game_type;
        const char* answer;
        Section next;
    };
    // These are the two types that ask for the starter. X is the computer in type 1 and a human in
    // type 4, so the same answer leads to different sections.
    for (const FirstCase& c : std::vector<FirstCase>{{1, "o", Section::HumanOTurn},
                                                     {1, "X", Section::ComputerXTurn},
                                                     {1, "", Section::FirstMoverPrompt},
                                                     {4, "O", Section::HumanOTurn},
                                                     {4, "x", Section::HumanXTurn},
                                                     {4, "XO", Section::FirstMoverPrompt}}) {
        new_board(c.game_type);
        console_.clear_screen();
        console_.answer(c.answer);
        EXPECT_EQ(first_mover_prompt(context_), c.next) << c.answer;
        // An accepted answer draws the empty board: the cursor waits below it.
        EXPECT_EQ(console_.screen().cursor_row(), c.next == Section::FirstMoverPrompt ? 4 : 27) << c.answer;
        // Once an answer is accepted the board takes the prompt's place, so the prompt text can be
        // compared after a refusal alone. It names X according to the game type.
        if (c.next == Section::FirstMoverPrompt) {
            EXPECT_EQ(console_.screen().row(3).substr(0, c.game_type == 1 ? 58 : 55),
                      c.game_type == 1 ? " ENTER WHO MOVES FIRST!  HUMAN(O) = O  ZEPHRAXI(X) = X  ? "
                                       : " ENTER WHO MOVES FIRST!  HUMAN(O) = O  HUMAN(X) = X  ? ");
        }
    }
}

// The draw depends on the clock, and 64 clock values 0.0549 apart have to bring up both picks.
// Pick 1 lets X start; otherwise O does, played by the computer in type 2 and by the random player
// in type 3.
TEST_F(Sections, TypesTwoAndThreeDrawTheFirstMover) {
    for (int type : {2, 3}) {
        std::set<Section> seen;
        for (int i = 0; i < 64; ++i) {
            new_board(type);
            console_.set_clock(1000.0 + i * 0.0549);
            const Section next = first_mover_prompt(context_);
            EXPECT_EQ(next, state_.random_pick == 1 ? Section::ComputerXTurn
                            : type == 2             ? Section::ComputerOTurn
                                                    : Section::RandomOTurn);
            EXPECT_EQ(console_.screen().cursor_row(), 27);
            seen.insert(next);
        }
        EXPECT_EQ(seen.size(), 2U) << "both sides get to start";
    }
    EXPECT_EQ(console_.inputs(), 0U) << "no prompt is shown";
}

// Wins and the last result are set beforehand because they have to survive a new game, while
// screen and board are set up afresh. Type 0 means that no type has been chosen yet and leads to
// the menu without drawing a board.
TEST_F(Sections, NewGameDispatchesByTypeAndFirstMover) {
    struct Case {
        int game_type;
        const char* first;
        Section next;
    };
    for (const Case& c : std::vector<Case>{{0, "", Section::GameTypeMenu},
                                           {1, "X", Section::ComputerXTurn},
                                           {1, "O", Section::HumanOTurn},
                                           {2, "X", Section::ComputerXTurn},
                                           {2, "O", Section::ComputerOTurn},
                                           {3, "X", Section::ComputerXTurn},
                                           {3, "O", Section::RandomOTurn},
                                           {4, "X", Section::HumanXTurn},
                                           {4, "O", Section::HumanOTurn}}) {
        state_ = GameState{};
        state_.game_type = static_cast<std::int16_t>(c.game_type);
        state_.first_mover = c.first;
        state_.x_wins = 3;
        state_.last_result = "DRAW!";
        console_.print_text("old text");
        EXPECT_EQ(new_game(context_), c.next);
        // The board is drawn only for a known game type.
        EXPECT_EQ(console_.row(1), "");
        EXPECT_EQ(console_.screen().cursor_row(), c.game_type == 0 ? 1 : 27);
        // Indexes run up a column, eight to each: 8 is B1, which can be played at once, and 9 is
        // B2, which is marked # because B1 is still empty.
        EXPECT_EQ(state_.board_cell[8], " ");
        EXPECT_EQ(state_.playable_mark[8], " ");
        EXPECT_EQ(state_.playable_mark[9], "#");
        EXPECT_EQ(state_.x_wins, 3);
        EXPECT_EQ(state_.last_result, "DRAW!");
    }
}

// A turn first looks at the three end flags. The values put in beforehand would be overwritten by
// the normal start of a computer turn, so finding them unchanged shows that the turn stopped at
// the check. Three flags and five turns make 15 cases.
TEST_F(Sections, ATurnAfterAFourOrAFullBoardGoesStraightToTheGameEnd) {
    for (int flag = 0; flag < 3; ++flag) {
        for (Section turn : {Section::HumanXTurn, Section::HumanOTurn, Section::ComputerXTurn,
                             Section::ComputerOTurn, Section::RandomOTurn}) {
            new_board(2);
            (flag == 0 ? state_.x_four_found : flag == 1 ? state_.o_four_found : state_.board_full) = 1;
            state_.x_move_score.fill(-7.0);
            state_.o_move_score.fill(-7.0);
            state_.x_unsafe_mark.fill("N");
            state_.computer_x_moved = 1;
            console_.clear_screen();
            EXPECT_EQ(run(context_, turn), Section::GameEnd);
            EXPECT_EQ(console_.row(1), "");           // nothing printed
            EXPECT_EQ(state_.x_move_score[0], -7.0);  // no reset
            EXPECT_EQ(state_.o_move_score[0], -7.0);
            EXPECT_EQ(state_.x_unsafe_mark[0], "N");
            EXPECT_EQ(state_.computer_x_moved, 1);
        }
    }
}

// With a single O piece on the board X's move is still an opening, so the head of the turn leads
// to the opening section. The bar, the tried flags and the scores are given stale values that the
// head has to clear.
TEST_F(Sections, ComputerHeadClearsItsBarAndFlagsAndShowsTheThinkingLine) {
    new_board(2);
    place("D1", 'O');
    // The thinking line names the game in progress, one more than the games finished: 2 played
    // gives GMS( 3 ).
    state_.games_played = 2;
    state_.last_result = "(X)WIN!";
    state_.x_score_threshold = 99.0;
    state_.x_column_tried.fill(1);
    state_.x_move_score.fill(-5.0);
    EXPECT_EQ(run(context_, Section::ComputerXTurn), Section::ComputerOpeningX);
    EXPECT_EQ(state_.x_score_threshold, 0.0);
    for (auto flag : state_.x_column_tried) EXPECT_EQ(flag, 0);
    // Move scores start from 1.0 and not from 0, which later comparisons in these tests rely on.
    for (double s : state_.x_move_score) EXPECT_EQ(s, 1.0);
    EXPECT_EQ(console_.row(27), "  LAST MOVE = (D1O01) ZEPHRAXI(X) THINKING!....GMS( 3 ) LAST(GM) (X)WIN!");
    EXPECT_EQ(console_.screen().cursor_row(), 28);
    EXPECT_EQ(state_.delay_counter, 2) << "the pause ran";
}

struct OpeningCase {
    const char* name;
    const char* mode;
    std::vector<const char*> before;  // moves of O before X's opening
    std::set<std::string> expected;   // every cell the opening may take, all of them seen
};

void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }

class Opening : public Sections, public testing::WithParamInterface<OpeningCase> {};

// The set of cells seen must equal the expected set, so a cell that should not occur fails the
// test just as one that never comes up. Draws repeat until the cell is playable: on an empty board
// D2 and E2 belong to the match table but have nothing beneath them, which leaves D1 and E1.
TEST_P(Opening, DrawsUntilACellCanBePlayed) {
    const OpeningCase& c = GetParam();
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        new_board(2, c.mode);
        for (const char* cell : c.before) place(cell, 'O');
        // Moving the clock on varies the draws from round to round.
        console_.set_clock(5000.0 + i * 0.0549);
        EXPECT_EQ(finish_turn(run(context_, Section::ComputerXTurn)), Section::ComputerOTurn);
        // The opening adds one move to those placed before, however many draws it took.
        EXPECT_EQ(state_.move_count, static_cast<std::int64_t>(c.before.size()) + 1);
        for (double s : state_.x_move_score) ASSERT_EQ(s, 1.0) << "no evaluation in an opening";
        seen.insert(state_.last_move_text);
    }
    EXPECT_EQ(seen, c.expected);
}

// A1 is not in the match table, so it changes nothing there, while D1 takes itself out and opens
// D2. In risky mode C1 does the same for C2, and the seven other bottom cells remain: eight
// choices again.
INSTANTIATE_TEST_SUITE_P(
    MatchAndRisky, Opening,
    testing::Values(OpeningCase{"MatchFirst", "", {}, {"D1", "E1"}},
                    OpeningCase{"MatchAfterD1", "", {"D1"}, {"E1", "D2"}},
                    OpeningCase{"MatchAfterA1", "", {"A1"}, {"D1", "E1"}},
                    OpeningCase{"RiskyFirst", "R", {}, {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1"}},
                    OpeningCase{
                        "RiskyAfterC1", "R", {"C1"}, {"A1", "B1", "D1", "E1", "F1", "G1", "H1", "C2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each side has three in a column, so the mover could win at A4 or block at B4 and has to take the
// win. Both sides are tried, because X and O have sections and state fields of their own.
TEST_F(Sections, OwnFourBeforeBlockAndNoEvaluationAfterAFind) {
    for (Side side : {Side::X, Side::O}) {
        const char own = side_char(side);
        const char foe = side_char(opponent(side));
        new_board(2);
        for (const char* cell : {"A1", "A2", "A3"}) place(cell, own);
        for (const char* cell : {"B1", "B2", "B3"}) place(cell, foe);
        const Section turn = side == Side::X ? Section::ComputerXTurn : Section::ComputerOTurn;
        const Section next = side == Side::X ? Section::ComputerOTurn : Section::ComputerXTurn;
        EXPECT_EQ(finish_turn(run(context_, turn)), next);
        EXPECT_EQ(state_.last_move_text, "A4");
        // Scores still at 1.0 and blank unsafe marks show that the evaluation did not run once a
        // winning cell was found.
        for (double s : move_scores(state_, side)) EXPECT_EQ(s, 1.0);
        for (const auto& mark : side == Side::X ? state_.x_unsafe_mark : state_.o_unsafe_mark)
            EXPECT_EQ(mark, "");

        // Without a four of its own the computer blocks.
        new_board(2);
        // Two loose pieces give the mover no four to complete, which leaves the block at B4 as the
        // forced move.
        for (const char* cell : {"A1", "C1"}) place(cell, own);
        for (const char* cell : {"B1", "B2", "B3"}) place(cell, foe);
        EXPECT_EQ(finish_turn(run(context_, turn)), next);
        EXPECT_EQ(state_.last_move_text, "B4");
    }
}

// The gap penalties run before the line patterns: the cell under the gap of
// O's three in row 2 keeps its penalty and gets no pattern bonus. The learned
// experience of the position comes on top, and the best cell is played.
TEST_F(Sections, EvaluationChainRunsInItsOrder) {
    // O holds B2, C2 and D2, so A2 would complete a four, but it cannot be played while A1 is
    // empty. There is nothing to block yet, and an X on A1 would open A2 to O; that is why A1 is
    // penalised.
    new_board(2);
    for (auto [cell, mark] : std::vector<std::pair<const char*, char>>{
             {"C1", 'X'}, {"B1", 'O'}, {"D1", 'X'}, {"B2", 'O'}, {"C2", 'O'}, {"D2", 'O'}, {"C3", 'O'}}) {
        place(cell, mark);
    }
    const std::size_t a1 = static_cast<std::size_t>(*cell_from_name("A1"));
    // The line carries the key of the current position, so the lookup finds it, and its weight of
    // 4000 lifts H1 above the other cells.
    ASSERT_TRUE(folder_.append(kXLearning, "\"" + state_.board_key + "\",\"H1\",4000,1\r\n"));
    EXPECT_EQ(finish_turn(run(context_, Section::ComputerXTurn)), Section::ComputerOTurn);
    EXPECT_EQ(state_.x_unsafe_mark[a1], "N");
    // Start score and one penalty give exactly -1999.0; a pattern bonus on A1 would show as a
    // difference.
    EXPECT_EQ(state_.x_move_score[a1], 1.0 - 2000.0);
    EXPECT_GT(state_.x_move_score[static_cast<std::size_t>(*cell_from_name("H1"))], 4000.0);
    EXPECT_EQ(state_.last_move_text, "H1");
}

// On an empty board the lowest cell is in row 1 whatever the column, and 200 rounds have to bring
// up all eight columns.
TEST_F(Sections, RandomPlayerOnlyPlaysTheLowestEmptyCellOfAColumn) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        new_board(3);
        console_.set_clock(7000.0 + i * 0.0549);
        EXPECT_EQ(finish_turn(run(context_, Section::RandomOTurn)), Section::ComputerXTurn);
        EXPECT_EQ(state_.last_move_text[1], '1');
        seen.insert(state_.last_move_text);
    }
    EXPECT_EQ(seen.size(), 8U);
    EXPECT_EQ(state_.delay_counter, 2);

    // Seven columns full: the lowest empty cell of the eighth.
    new_board(3);
    // Writes the pieces straight into the state. Marks alternate up a column and the pattern
    // shifts every two columns, so the bottom row reads XXOOXXOO and no four arises in any
    // direction. Column 5, F, stops after three pieces.
    for (int column = 0; column < 8; ++column) {
        const int height = column == 5 ? 3 : 8;
        for (int row_index = 0; row_index < height; ++row_index) {
            const auto k = static_cast<std::size_t>(cell_index(column, row_index));
            state_.board_cell[k] = (row_index + column / 2) % 2 == 0 ? "X" : "O";
            // Opens the cell above. From the top row, k + 1 would be the bottom of the next column
            // or, for H8, index 64, past the last cell.
            if (row_index < 7) state_.playable_mark[k + 1] = " ";
        }
    }
    // Seven full columns and three cells of F: 7 * 8 + 3 = 59. The count is set by hand because
    // the pieces were written directly into the cells.
    state_.move_count = 59;
    // The pattern would have O at F4 as well, so the move makes no four and the turn passes to X.
    EXPECT_EQ(finish_turn(run(context_, Section::RandomOTurn)), Section::ComputerXTurn);
    EXPECT_EQ(state_.last_move_text, "F4");
}

// The draws at clock 43210.5 from the start state, as an independent model of
// the generator gives them: the first-mover draw, the match opening table in
// its order D1, E1, D2, E2, the random player's cells column by column, and
// one draw a pass of the column scan.
TEST_F(Sections, DrawsAtAFixedClockFromTheStartState) {
    // Counts the clock reads since the previous call, which serve as the number of draws. The
    // captured value moves on with each call, so every stretch of the test is counted by itself;
    // that is also why the lambda has to be mutable.
    auto draws_since = [&, reads = console_.clock_reads()]() mutable {
        const std::int64_t now = console_.clock_reads();
        return now - std::exchange(reads, now);
    };

    // Type 2: 2, so O starts; O draws D2 (not playable), then E1; X draws E2.
    new_board(2);
    EXPECT_EQ(run(context_, Section::FirstMoverPrompt), Section::ComputerOTurn);
    EXPECT_EQ(state_.random_pick, 2);
    EXPECT_EQ(run(context_, Section::ComputerOTurn), Section::ComputerOpeningO);
    // Pick 3 is D2, third in the table. It lies above the empty D1, so the section returns itself
    // for another draw.
    EXPECT_EQ(run(context_, Section::ComputerOpeningO), Section::ComputerOpeningO);
    EXPECT_EQ(state_.random_pick, 3);
    EXPECT_EQ(run(context_, Section::ComputerOpeningO), Section::PlayChosenMoveO);
    EXPECT_EQ(state_.move_text, "E1");
    EXPECT_EQ(finish_turn(Section::PlayChosenMoveO), Section::ComputerXTurn);
    EXPECT_EQ(finish_turn(run(context_, Section::ComputerXTurn)), Section::ComputerOTurn);
    EXPECT_EQ(state_.last_move_text, "E2");
    EXPECT_EQ(draws_since(), 4);
    EXPECT_EQ(random_.state(), 14815940U);

    // A scored choice of O: the bar falls from 29 to 9, and of the equal C1
    // and G1 the pass from the drawn start column takes G1.
    state_.o_move_score.fill(1.0);
    // E2 already holds X's piece, so its score of 30 sets the first bar but cannot be played. The
    // bar has to drop until the two cells with 10 are above it.
    state_.o_move_score[at("E2")] = 30.0;
    state_.o_move_score[at("C1")] = 10.0;
    state_.o_move_score[at("G1")] = 10.0;
    state_.o_score_threshold = 0.0;
    state_.o_column_tried.fill(0);
    set_bar(state_, Side::O);
    EXPECT_EQ(finish_turn(Section::ChooseByColumnO), Section::ComputerXTurn);
    EXPECT_EQ(state_.last_move_text, "G1");
    EXPECT_EQ(state_.o_score_threshold, 9.0);
    // The four draws counted earlier are not included; these belong to the column choice alone.
    EXPECT_EQ(draws_since(), 164);
    EXPECT_EQ(random_.state(), 10805608U);

    // Type 3 from the start state: O starts; the random O draws F6, D8, then H1.
    random_.restart();
    new_board(3);
    EXPECT_EQ(run(context_, Section::FirstMoverPrompt), Section::RandomOTurn);
    EXPECT_EQ(run(context_, Section::RandomOTurn), Section::RandomODraw);
    // Drops the starter's draw from the count, so the 3 expected below are the cell draws. F6 and
    // D8 have empty cells beneath them and are passed over.
    draws_since();
    EXPECT_EQ(finish_turn(Section::RandomODraw), Section::ComputerXTurn);
    EXPECT_EQ(state_.last_move_text, "H1");
    EXPECT_EQ(draws_since(), 3);
}

// The section goes by the flags and not by the board: the same seven moves, a column for X, serve
// for each result. X's flag comes before O's, and a four comes before the full board, so a win on
// the 64th move is not taken for a draw.
TEST_F(Sections, GameEndCountsLearnsAndRecordsInOrder) {
    struct Case {
        const char* name;
        int x_four;
        int o_four;
        int full;
        const char* result;
        std::vector<std::string> writes;
    };
    // These are the entries the recording folder logs for appends to X's and O's learning files.
    const std::string x_file = "append VRTLNB8X8DATA1.TXT";
    const std::string o_file = "append VRTLNB8X8DATA2.TXT";
    const std::vector<std::string> records = {"append LASTBOARDSSAVED.TXT", "append LASTGAMESSAVED.TXT",
                                              "append LASTBOARDSSAVED.TXT"};
    // Each learning writer opens its file, under its lock, and appends the game's lines.
    const std::vector<std::string> learned = {x_file, o_file};
    // Learning precedes the record files; a draw skips it and starts with the boards record.
    auto then_records = [&](std::vector<std::string> first) {
        first.insert(first.end(), records.begin(), records.end());
        return first;
    };
    for (const Case& c :
         std::vector<Case>{{"X", 1, 0, 0, "(X)WIN!", then_records(learned)},
                           {"O", 0, 1, 0, "(O)WIN!", then_records(learned)},
                           {"draw", 0, 0, 1, "DRAW!", records},
                           {"X on the 64th move", 1, 0, 1, "(X)WIN!", then_records(learned)},
                           {"both", 1, 1, 0, "(X)WIN!", then_records(learned)}}) {
        SCOPED_TRACE(c.name);
        new_board(4);
        // X moves at even move counts, so it gets A1 to A4 and O gets B1 to B3.
        for (const char* cell : {"A1", "B1", "A2", "B2", "A3", "B3", "A4"})
            place(cell, state_.move_count % 2 ? 'O' : 'X');
        state_.x_four_found = static_cast<std::int16_t>(c.x_four);
        state_.o_four_found = static_cast<std::int16_t>(c.o_four);
        state_.board_full = static_cast<std::int16_t>(c.full);
        // The first call lowers the games left from 2 to 1 and goes on to a new game; the second
        // call at the bottom uses up the last one and ends the series.
        state_.games_to_play = 2;
        state_.games_played = 4;
        state_.x_wins = state_.o_wins = state_.draws = 0;
        state_.play_speed = 5;
        recording_.clear_log();
        EXPECT_EQ(game_end(context_), Section::NewGame);
        EXPECT_EQ(recording_.log(), c.writes);
        EXPECT_EQ(state_.last_result, c.result);
        // A sum of 1 shows that a single counter went up, also when both four flags are set.
        EXPECT_EQ(state_.x_wins + state_.o_wins + state_.draws, 1);
        EXPECT_EQ(state_.games_played, 5);
        EXPECT_EQ(state_.games_to_play, 1);
        // The pause counts until it is past the play speed, so 5 ends at 6.
        EXPECT_EQ(state_.delay_counter, 6);
        EXPECT_EQ(game_end(context_), Section::SeriesEnd);
    }
}

// The program's end, coming during a won game's end, waits until the game
// has learned into both files and recorded itself; once the end has begun, a
// game's end neither learns nor records and the program ends.
TEST_F(Sections, TheProgramsEndFindsAGameEndWholeOrNotBegun) {
    // The signal has two sources: the backlog's callback, when the ending has to wait, and the
    // ending thread, when it is done. Without the first, both threads would wait for each other;
    // without the second, an ending that did not wait would hang the test instead of failing it.
    Signal ending_waits_or_done;
    LearningBacklog backlog([&] { ending_waits_or_done.set(); });
    // A context of its own, since this backlog carries the callback; the state, console and files
    // are those of the fixture.
    DriverContext context{state_, console_, recording_, *experience_, random_, learning_indexes_, backlog};
    std::thread ending;
    bool landed = false;
    // The files as the ending left them.
    std::vector<std::string> at_the_end;
    const auto files = [&] {
        return std::vector<std::string>{file(kXLearning), file(kOLearning), file(kGamesRecord), file(kBoardsRecord)};
    };
    recording_.on_note = [&](const std::string& entry) {
        // Starts the ending at the first append to X's learning file, when O's file and the game's
        // records are still to come. The joinable check lets one thread start: assigning to a
        // std::thread that is still joinable would terminate the process.
        if (entry != "append VRTLNB8X8DATA1.TXT" || ending.joinable()) return;
        ending = std::thread([&] {
            std::string report;
            landed = land_kept_blocks(backlog, recording_, report);
            at_the_end = files();
            ending_waits_or_done.set();
        });
        ending_waits_or_done.wait();
    };
    new_board(4);
    for (const char* cell : {"A1", "B1", "A2", "B2", "A3", "B3", "A4"}) place(cell, state_.move_count % 2 ? 'O' : 'X');
    state_.x_four_found = 1;
    state_.games_to_play = 2;
    recording_.clear_log();
    EXPECT_EQ(game_end(context), Section::NewGame);
    // Once joined, the thread no longer touches landed and at_the_end, so they can be read without
    // a race.
    ending.join();
    EXPECT_TRUE(landed);
    // Both learning files held the game's 9 records, and its record was
    // finished, before the ending's own work was done.
    EXPECT_EQ(at_the_end, files());
    // A win in 7 moves gives 9 records in each file, and the dashed lines are what a finished game
    // leaves at the end of the record files.
    EXPECT_EQ(read_records(file(kXLearning), ReadPath::GeneralOnly, [](auto&) {}).records, 9U);
    EXPECT_EQ(read_records(file(kOLearning), ReadPath::GeneralOnly, [](auto&) {}).records, 9U);
    EXPECT_TRUE(file(kGamesRecord).ends_with(" " + std::string(106, '-') + "\r\n"));
    EXPECT_TRUE(file(kBoardsRecord).ends_with(" " + std::string(77, '-') + "\r\n"));

    // A joined thread is no longer joinable, so the hook's check would let it start another
    // ending; it is taken out before the second game end.
    recording_.on_note = nullptr;
    recording_.clear_log();
    const std::string x_file = file(kXLearning);
    EXPECT_EQ(game_end(context), Section::ProgramEnd);
    EXPECT_TRUE(recording_.log().empty());
    EXPECT_EQ(file(kXLearning), x_file);
    // Still 1 from the first call: the second one returned without counting a game.
    EXPECT_EQ(state_.games_to_play, 1);
}

// X's file holds one record and O's has none written, so a total of 0 shows that X's records are
// left out.
TEST_F(Sections, SeriesEndCountsOsLearningFileAlone) {
    new_board(4);
    place("D1", 'X');
    state_.games_played = 1;
    ASSERT_TRUE(folder_.append(kXLearning, "\"" + std::string(64, '#') + "\",\"D1\",1,1\r\n"));
    console_.answer("Q");
    console_.type("k");
    EXPECT_EQ(series_end(context_), Section::ProgramEnd);
    // The answer's line end has scrolled the statistics up by one row.
    EXPECT_TRUE(console_.row(27).ends_with("  LEARN(TT) = 0")) << console_.row(27);
}

// The state is first filled with a running risky series, so that a field the restart left alone
// would show.
TEST_F(Sections, RestartClearsEverythingAndResetsTheGenerator) {
    new_board(2, "R");
    place("D1", 'X');
    state_.first_mover = "O";
    state_.games_played = 3;
    state_.x_wins = 2;
    state_.last_result = "(X)WIN!";
    state_.play_speed = 9;
    // Moves the generator off its start state. The ASSERT makes sure of that, because otherwise
    // the later comparison would prove nothing.
    random_.draw(64, 10.0);
    ASSERT_NE(random_.state(), RandomGenerator::kInitialState);
    // Any answer other than Q or q restarts, and the section then returns the title screen.
    console_.answer("again");
    EXPECT_EQ(series_end(context_), Section::TitleScreen);
    EXPECT_EQ(random_.state(), RandomGenerator::kInitialState);
    EXPECT_EQ(console_.window_log(), std::vector<std::string>{"restart_reset"});
    EXPECT_EQ(state_.game_type, 0);
    EXPECT_EQ(state_.mode_choice, "");
    EXPECT_EQ(state_.first_mover, "");
    EXPECT_EQ(state_.games_played, 0);
    EXPECT_EQ(state_.x_wins, 0);
    EXPECT_EQ(state_.last_result, "");
    EXPECT_EQ(state_.play_speed, 0);
    EXPECT_EQ(state_.quit_answer, "");
    // Cells are empty strings and scores 0.0: the bare start state, not the blanks and 1.0 that a
    // running game works with.
    EXPECT_EQ(state_.board_cell[0], "");
    EXPECT_EQ(state_.board_key, "");
    EXPECT_EQ(state_.x_move_score[0], 0.0);
    EXPECT_EQ(state_.move_count, 0);
}

}  // namespace
}  // namespace vortelan
