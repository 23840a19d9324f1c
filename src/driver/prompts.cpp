/*
 * Shows the title and asks the questions that set up a series: number of games, play speed, game
 * type, mode and first mover. The question sections store their answers in the shared GameState
 * and return the next section, or return themselves when the answer is not usable. new_game resets
 * the board and either goes straight to a first turn, when game type and first mover are already
 * known, or falls back to the game type menu.
 */
#include <array>
#include <string_view>

#include "board/resets.hpp"
#include "driver/sections.hpp"
#include "records/record_files.hpp"

namespace vortelan {

namespace {

constexpr std::int64_t kDefaultPlaySpeed = 123456789;

struct TitleLine {
    int row;
    int tab;  // taken modulo 80 by the screen: 90 is column 10
    std::string_view text;
};

// Rows must ascend: title_screen walks this table with one cursor that never goes back, so an
// entry out of order would keep itself and the entries after it off the screen.
constexpr std::array<TitleLine, 8> kTitleLines = {{
    {3, 11, "Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7"},
    {6, 90, "             { THE K.T.V VORTELAN PROGRAM V(8X8) }  "},
    {9, 90, "            ( THE STRONGEST PROGRAM IN THE WORLD! ) "},
    {12, 90, "              VERSION 24/04/2024 + { RISKY+ MODE } "},
    {15, 90, "             + { TURBO LEARN! } + { PERFECT-AI } "},
    {18, 90, "                BY, [K][T][V] COMPUTER SOFTWARE. "},
    {21, 90, "   Enjoy this Milestone of a program... Leopold.K.Vance :) "},
    {24, 11, "Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7Q7"},
}};

constexpr std::string_view kHashLine =
    " ############################################################################## ";

struct MenuLine {
    int row;
    std::string_view text;
};

constexpr std::array<MenuLine, 5> kGameTypeMenu = {{
    {3, kHashLine},
    {6, "                               <( THE ENGINE ROOM )> "},
    {9, "           HUMAN(O) V ZEPHRAXI(X) = 1    :   ZEPHRAXI(O) V ZEPHRAXI(X) = 2 "},
    {11, "           RANDOM(O) V ZEPHRAXI(X) = 3   :   HUMAN(O) V HUMAN(X) = 4 "},
    {14, kHashLine},
}};
constexpr int kGameTypeMenuRows = 15;

void two_empty_lines(Screen& screen) {
    empty_line(screen);
    empty_line(screen);
}

// Clearing `mover_mark` first is what turns make_move into a plain redraw.
void redraw_board(DriverContext& context) {
    context.state.mover_mark.clear();
    make_move(context);
}

}  // namespace

Section title_screen(DriverContext& context) {
    Console& console = context.console;
    console.hide_window();
    console.show_window();
    console.set_screen_mode();
    console.delay_seconds(0.05);
    console.move_window_to_centre();
    console.clear_screen();

    std::size_t next = 0;
    // Rows without a table entry print as empty lines. Row 3 prints entry 0 and moves `next` to 1,
    // rows 4 and 5 stay empty, and row 6 prints entry 1.
    for (int row = 1; row <= 25; ++row) {
        if (next < kTitleLines.size() && kTitleLines[next].row == row) {
            console.tab_to_column(kTitleLines[next].tab);
            console.print_item(kTitleLines[next].text);
            ++next;
        } else {
            console.print_text("");
        }
        console.end_line();
    }
    print_prompt(console, " PRESS (ENTER) TO START PROGRAM! ");
    console.read_text();  // any answer starts
    return Section::GameCountPrompt;
}

Section game_count_prompt(DriverContext& context) {
    GameState& state = context.state;
    context.console.clear_screen();
    two_empty_lines(context.console);
    print_prompt(context.console, " ENTER HOW MANY GAMES TO PLAY ");
    state.games_to_play = context.console.read_int64();
    // Zero and negative counts ask again, so `games_to_play` is at least 1 once this section is
    // left.
    if (state.games_to_play < 1) return Section::GameCountPrompt;
    return Section::PlaySpeedPrompt;
}

Section play_speed_prompt(DriverContext& context) {
    GameState& state = context.state;
    context.console.clear_screen();
    two_empty_lines(context.console);
    print_prompt(context.console, " ENTER THE PLAY SPEED (ENTER) = DEFAULT 123456789 ");
    state.play_speed = context.console.read_int64();
    // Zero must become the default before the range test, which would otherwise refuse it; a
    // negative speed still asks again.
    if (state.play_speed == 0) state.play_speed = kDefaultPlaySpeed;
    if (state.play_speed < 1) return Section::PlaySpeedPrompt;
    // Both records are cleared only once a speed is accepted, so a repeated question clears
    // nothing.
    clear_games_record(state, context.folder);
    clear_boards_record(state, context.folder);
    return Section::NewGame;
}

Section new_game(DriverContext& context) {
    GameState& state = context.state;
    context.console.clear_screen();
    // Runs before `game_type` and `first_mover` are read, so the choice below rests on what these
    // hold after the reset.
    reset_game(state);
    set_up_empty_board(state);

    struct FirstTurns {
        Section x;
        Section o;
    };
    // Indexed by game type minus 1, so the rows must stay in type order: type 3 reads row 2 and
    // starts with ComputerXTurn or RandomOTurn.
    constexpr std::array<FirstTurns, 4> kByGameType = {{
        {Section::ComputerXTurn, Section::HumanOTurn},
        {Section::ComputerXTurn, Section::ComputerOTurn},
        {Section::ComputerXTurn, Section::RandomOTurn},
        {Section::HumanXTurn, Section::HumanOTurn},
    }};
    for (int type = 1; type <= 4; ++type) {
        if (state.game_type != type) continue;
        make_move(context);  // `mover_mark` is "": the empty board
        const FirstTurns& turns = kByGameType[static_cast<std::size_t>(type - 1)];
        if (state.first_mover == "X") return turns.x;
        if (state.first_mover == "O") return turns.o;
    }
    // Reached when the game type is outside 1 to 4 or `first_mover` is neither "X" nor "O"; in the
    // second case the board has already been drawn.
    return Section::GameTypeMenu;
}

Section game_type_menu(DriverContext& context) {
    GameState& state = context.state;
    Console& console = context.console;
    console.clear_screen();
    std::size_t next = 0;
    for (int row = 1; row <= kGameTypeMenuRows; ++row) {
        if (next < kGameTypeMenu.size() && kGameTypeMenu[next].row == row) {
            console.print_item(kGameTypeMenu[next].text);
            ++next;
        } else {
            console.print_text("");
        }
        console.end_line();
    }
    print_prompt(console, "                          ENTER THE GAME TYPE... ");
    state.game_type = console.read_int16();
    // Types 1 to 3 have a computer side and so go on to the mode question; type 4 is two humans
    // and skips it.
    if (state.game_type >= 1 && state.game_type <= 3) return Section::ModeMenu;
    if (state.game_type == 4) return Section::FirstMoverPrompt;
    return Section::GameTypeMenu;
}

Section mode_menu(DriverContext& context) {
    GameState& state = context.state;
    context.console.clear_screen();
    two_empty_lines(context.console);
    print_prompt(context.console, " NEW! FOR MATCH MODE (ENTER = YES) FOR RISKY+ MODE (ENTER (R) ");
    state.mode_choice = context.console.read_text();
    if (state.mode_choice.empty()) return Section::FirstMoverPrompt;
    if (state.mode_choice == "r") state.mode_choice = "R";
    if (state.mode_choice == "R") return Section::FirstMoverPrompt;
    return Section::ModeMenu;
}

Section first_mover_prompt(DriverContext& context) {
    GameState& state = context.state;
    // Types 2 and 3 have no human to ask, so a random draw decides: 1 starts the computer as X, 2
    // starts the O player of that type.
    if (state.game_type == 2 || state.game_type == 3) {
        state.random_pick = 0;
        context.console.clear_screen();
        const int pick = random_draw(context, 2);
        redraw_board(context);
        if (pick == 1) return Section::ComputerXTurn;
        return state.game_type == 2 ? Section::ComputerOTurn : Section::RandomOTurn;
    }

    context.console.clear_screen();
    two_empty_lines(context.console);
    print_prompt(context.console, state.game_type == 1
                                      ? " ENTER WHO MOVES FIRST!  HUMAN(O) = O  ZEPHRAXI(X) = X  "
                                      : " ENTER WHO MOVES FIRST!  HUMAN(O) = O  HUMAN(X) = X  ");
    state.first_mover_answer = context.console.read_text();
    if (state.first_mover_answer == "o") state.first_mover_answer = "O";
    if (state.first_mover_answer == "x") state.first_mover_answer = "X";
    if (state.first_mover_answer == "O") {
        redraw_board(context);
        return Section::HumanOTurn;
    }
    if (state.first_mover_answer == "X") {
        redraw_board(context);
        // X is the computer in type 1 and a human in type 4, while O is human in both.
        return state.game_type == 1 ? Section::ComputerXTurn : Section::HumanXTurn;
    }
    return Section::FirstMoverPrompt;
}

}  // namespace vortelan
