#pragma once

#include <cstdint>

#include "board/cells.hpp"
#include "driver/context.hpp"

namespace vortelan {

// The places of the program's one flow. Each section does its work and names
// the section to go on to.
enum class Section : std::uint8_t {
    TitleScreen,
    GameCountPrompt,
    PlaySpeedPrompt,
    NewGame,
    GameTypeMenu,
    ModeMenu,
    FirstMoverPrompt,
    HumanXTurn,
    HumanXAsk,  // a human X turn from its last-move line on: asked again after a refused answer
    HumanOTurn,
    HumanOAsk,
    ComputerXTurn,
    ComputerOpeningX,
    ChooseByColumnX,
    PlayChosenMoveX,
    ComputerOTurn,
    ComputerOpeningO,
    ChooseByColumnO,
    PlayChosenMoveO,
    RandomOTurn,
    RandomODraw,  // the random player's draws after its head and pauses
    GameEnd,
    SeriesEnd,
    ProgramEnd,
};

// Runs one section.
Section run(DriverContext& context, Section section);
// Runs the sections from `first` until the program ends or the window is closed.
void run_sections(DriverContext& context, Section first);

// Start and prompts, new game and menus.
Section title_screen(DriverContext& context);
Section game_count_prompt(DriverContext& context);
Section play_speed_prompt(DriverContext& context);
Section new_game(DriverContext& context);
Section game_type_menu(DriverContext& context);
Section mode_menu(DriverContext& context);
Section first_mover_prompt(DriverContext& context);

// Turns.
Section human_turn(DriverContext& context, Side side);
Section human_ask(DriverContext& context, Side side);
Section computer_turn(DriverContext& context, Side side);
Section computer_opening(DriverContext& context, Side side);
Section choose_by_column(DriverContext& context, Side side);
Section play_chosen_move(DriverContext& context, Side side);
Section random_o_turn(DriverContext& context);
Section random_o_draw(DriverContext& context);

// Game end, series end and restart.
Section game_end(DriverContext& context);
Section series_end(DriverContext& context);
Section end_program(DriverContext& context);
void clear_all_variables(GameState& state);

}  // namespace vortelan
