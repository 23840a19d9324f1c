/*
 * Takes one human move from the keyboard. human_turn runs the turn head once and passes to
 * human_ask, which prints the question, tries the answer and picks the next section. A refused
 * answer returns the ask section, not the turn section, so begin_turn's resets run once per turn.
 */
#include "driver/computer_choice.hpp"
#include "driver/sections.hpp"
#include "driver/turn_head.hpp"

namespace vortelan {

namespace {

// "d1" becomes "D1"; every other answer stays as typed.
void fold_cell_name(std::string& answer) {
    if (answer.size() == 2 && answer[0] >= 'a' && answer[0] <= 'h' && answer[1] >= '1' && answer[1] <= '8') {
        answer[0] = static_cast<char>(answer[0] - 'a' + 'A');
    }
}

}  // namespace

Section human_turn(DriverContext& context, Side side) {
    if (begin_turn(context.state, side == Side::X ? Player::HumanX : Player::HumanO)) return Section::GameEnd;
    return human_ask(context, side);
}

Section human_ask(DriverContext& context, Side side) {
    GameState& state = context.state;
    show_last_move(context, side);
    print_prompt(context.console, side == Side::X ? " HUMAN(X) MOVE! ENTER (A-H) & (1-8) FOR YOUR MOVE "
                                                  : " HUMAN(O) MOVE! ENTER (A-H) & (1-8) FOR YOUR MOVE ");
    state.move_text = context.console.read_text();
    fold_cell_name(state.move_text);

    const std::optional<int> cell = cell_from_name(state.move_text);
    // An answer that names no cell must stop at the first test, since `*cell` has no value then.
    if (cell && can_be_played(state, *cell)) make_move(context);

    if (side == Side::X) {
        if (state.game_type == 4 && state.human_x_moved == 1) return Section::HumanOTurn;
    } else {
        if (state.game_type == 1 && state.human_o_moved == 1) return Section::ComputerXTurn;
        if (state.game_type == 4 && state.human_o_moved == 1) return Section::HumanXTurn;
    }
    // A refused answer: the board again, then the same question.
    state.mover_mark.clear();
    // An empty `mover_mark` makes this call a redraw, not a move; show_last_move sets the mark
    // again before the next answer is read.
    make_move(context);
    return side == Side::X ? Section::HumanXAsk : Section::HumanOAsk;
}

}  // namespace vortelan
