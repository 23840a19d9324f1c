/*
 * Drives the whole program as a state machine. run maps a section to the function that does its
 * work, and that function's return value names the next one; run_sections feeds each result back
 * in until ProgramEnd comes out or the window closes. main_program builds the state for one run
 * and starts at the title screen.
 */
#include "driver/main_program.hpp"

#include <memory>

#include "driver/sections.hpp"

namespace vortelan {

Section run(DriverContext& context, Section section) {
    // Paired X and O sections share one function and differ only in the Side passed. With no
    // default label, a compiler that checks enum switches can warn when a new section has no case
    // here.
    switch (section) {
        case Section::TitleScreen:
            return title_screen(context);
        case Section::GameCountPrompt:
            return game_count_prompt(context);
        case Section::PlaySpeedPrompt:
            return play_speed_prompt(context);
        case Section::NewGame:
            return new_game(context);
        case Section::GameTypeMenu:
            return game_type_menu(context);
        case Section::ModeMenu:
            return mode_menu(context);
        case Section::FirstMoverPrompt:
            return first_mover_prompt(context);
        case Section::HumanXTurn:
            return human_turn(context, Side::X);
        case Section::HumanXAsk:
            return human_ask(context, Side::X);
        case Section::HumanOTurn:
            return human_turn(context, Side::O);
        case Section::HumanOAsk:
            return human_ask(context, Side::O);
        case Section::ComputerXTurn:
            return computer_turn(context, Side::X);
        case Section::ComputerOpeningX:
            return computer_opening(context, Side::X);
        case Section::ChooseByColumnX:
            return choose_by_column(context, Side::X);
        case Section::PlayChosenMoveX:
            return play_chosen_move(context, Side::X);
        case Section::ComputerOTurn:
            return computer_turn(context, Side::O);
        case Section::ComputerOpeningO:
            return computer_opening(context, Side::O);
        case Section::ChooseByColumnO:
            return choose_by_column(context, Side::O);
        case Section::PlayChosenMoveO:
            return play_chosen_move(context, Side::O);
        case Section::RandomOTurn:
            return random_o_turn(context);
        case Section::RandomODraw:
            return random_o_draw(context);
        case Section::GameEnd:
            return game_end(context);
        case Section::SeriesEnd:
            return series_end(context);
        case Section::ProgramEnd:
            break;
    }
    return Section::ProgramEnd;
}

void run_sections(DriverContext& context, Section first) {
    // Only WindowClosed is caught; any other exception goes on to the caller.
    try {
        // The end test comes before the call, so a `first` of ProgramEnd runs nothing. Going on by
        // return value keeps the stack from growing over a long series.
        for (Section section = first; section != Section::ProgramEnd;) section = run(context, section);
    } catch (const WindowClosed&) {
        // The user closed the window while the program waited: the program ends here.
    }
}

void main_program(Console& console, Folder& folder, const BuiltInExperience& experience,
                  LearningBacklog& backlog) {
    // One state serves the whole run; it lives on the heap and is freed when this call ends, also
    // by an exception.
    auto state = std::make_unique<GameState>();
    RandomGenerator random;
    LearningIndexes learning_indexes;
    DriverContext context{*state, console, folder, experience, random, learning_indexes, backlog};
    run_sections(context, Section::TitleScreen);
}

void main_program(Console& console, Folder& folder, LearningBacklog& backlog) {
    const BuiltInExperience experience;
    main_program(console, folder, experience, backlog);
}

}  // namespace vortelan
