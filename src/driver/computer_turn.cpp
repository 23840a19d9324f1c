/*
 * Runs a computer side's turn as a chain of sections, each returning the section to run next.
 * computer_turn takes the opening draw while at most one move has been made, plays a found win or
 * block directly, and otherwise scores the cells and hands over to the column choice. That choice
 * returns to itself until a pass takes a cell. The cell travels in move_text, and play_chosen_move
 * applies it and picks the next turn from the game type and turn flags.
 */
#include "board/make_move.hpp"
#include "board/resets.hpp"
#include "driver/computer_choice.hpp"
#include "driver/sections.hpp"
#include "driver/turn_head.hpp"
#include "evaluation/gap_penalties.hpp"
#include "evaluation/line_patterns.hpp"
#include "evaluation/win_or_block.hpp"
#include "experience/built_in_experience.hpp"
#include "experience/learning_files.hpp"
#include "platform/busy_pause.hpp"

namespace vortelan {

namespace {

Section opening_section(Side side) {
    return side == Side::X ? Section::ComputerOpeningX : Section::ComputerOpeningO;
}
Section choice_section(Side side) {
    return side == Side::X ? Section::ChooseByColumnX : Section::ChooseByColumnO;
}
Section play_section(Side side) {
    return side == Side::X ? Section::PlayChosenMoveX : Section::PlayChosenMoveO;
}

bool win_or_block_found(const GameState& state, Side side) {
    if (side == Side::X) return state.x_win_found == 1 || state.x_block_found == 1;
    return state.o_win_found == 1 || state.o_block_found == 1;
}

// The match opening draws among D1, E1, D2, E2; the risky one among rows 1
// and 2, row by row: A1, B1, .., H1, A2, .., H2.
int opening_cell(int pick, bool risky) {
    // Pick 10 gives column index 1 and row index 1, which is B2.
    if (risky) return cell_index((pick - 1) % 8, (pick - 1) / 8);
    // Pick 3 gives column index 3 and row index 1, which is D2.
    return cell_index(3 + (pick - 1) % 2, (pick - 1) / 2);
}

void evaluation_chain(DriverContext& context, Side side) {
    GameState& state = context.state;
    mark_unsafe_cells_horizontal(state, side);
    mark_unsafe_cells_diagonal(state, side);
    add_column_bonus(state, side);
    score_from_built_in_experience(state, context.experience, side);
    score_line_patterns(state, side);
    score_from_learning_file(state, context.folder, context.learning_indexes, side);
}

}  // namespace

Section computer_turn(DriverContext& context, Side side) {
    GameState& state = context.state;
    if (begin_turn(state, side == Side::X ? Player::ComputerX : Player::ComputerO)) return Section::GameEnd;
    show_last_move(context, side);
    print_thinking_line(
        context, side == Side::X ? " ZEPHRAXI(X) THINKING!....GMS(" : " ZEPHRAXI(O) THINKING!....GMS(");
    state.delay_counter = play_speed_delay(state.play_speed);
    if (state.move_count <= 1) return opening_section(side);
    find_win_or_block(state, side);
    // This path skips the scored choice, so move_text must already name the cell when the play
    // section runs.
    if (win_or_block_found(state, side)) return play_section(side);
    evaluation_chain(context, side);
    // The bar and the scan read finished scores, so both come after the evaluation chain.
    set_bar(state, side);
    context.column_scan.start(state, side);
    return choice_section(side);
}

Section computer_opening(DriverContext& context, Side side) {
    GameState& state = context.state;
    const bool risky = state.mode_choice == "R";
    const int cell = opening_cell(random_draw(context, risky ? 16 : 4), risky);
    // A second-row cell is closed while the one below it is empty, and the first piece may hold
    // the drawn cell; either way the section runs again with a new draw.
    if (!can_be_played(state, cell)) return opening_section(side);
    state.move_text = cell_name(cell);
    return play_section(side);
}

Section choose_by_column(DriverContext& context, Side side) {
    GameState& state = context.state;
    ColumnScan& scan = context.column_scan;
    if (!scan.started_for(side)) scan.start(state, side);
    auto& tried = column_tried(state, side);
    if (all_columns_tried(tried)) tried.fill(0);
    const int start_column = random_draw(context, 8) - 1;
    if (scan.pass(state, start_column)) return play_section(side);
    // A pass runs from the drawn column to H, so column A is marked only when 1 is drawn; until it
    // is marked the bar stays where it is.
    if (all_columns_tried(tried)) scan.lower_bar(state);
    return choice_section(side);
}

Section play_chosen_move(DriverContext& context, Side side) {
    GameState& state = context.state;
    make_move(context);
    if (side == Side::X) {
        // make_move raises this flag for X in game types 1 to 3.
        if (state.computer_x_moved == 1) {
            if (state.game_type == 1) return Section::HumanOTurn;
            if (state.game_type == 2) return Section::ComputerOTurn;
            if (state.game_type == 3) return Section::RandomOTurn;
        }
        return Section::ChooseByColumnX;
    }
    if (state.game_type == 2 && state.computer_o_moved == 1) return Section::ComputerXTurn;
    return Section::ChooseByColumnO;
}

}  // namespace vortelan
