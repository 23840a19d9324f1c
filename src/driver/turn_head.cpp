/*
 * Holds the steps that the turn sections share. begin_turn must come first: it reports a game that
 * has ended, or else resets the side's evaluation and clears the player's moved flag, which the
 * human and random sections test after make_move to see whether the move was played.
 * show_last_move then prints the last move and prepares `move_text` and `mover_mark`.
 */
#include "driver/turn_head.hpp"

#include "board/resets.hpp"
#include "driver/computer_choice.hpp"

namespace vortelan {

std::int16_t& moved_flag(GameState& state, Player player) {
    switch (player) {
        case Player::HumanX:
            return state.human_x_moved;
        case Player::HumanO:
            return state.human_o_moved;
        case Player::ComputerX:
            return state.computer_x_moved;
        case Player::ComputerO:
            return state.computer_o_moved;
        case Player::RandomO:
            // Leaves the switch for the shared return below, so that each path returns a flag.
            break;
    }
    return state.random_o_moved;
}

bool begin_turn(GameState& state, Player player) {
    // These tests come before the resets, so a finished game is left as it is for the game end.
    if (state.x_four_found == 1) return true;
    if (state.o_four_found == 1) return true;
    if (state.board_full == 1) return true;
    const Side side = side_of(player);
    reset_evaluation(state, side);
    moved_flag(state, player) = 0;
    if (player == Player::ComputerX || player == Player::ComputerO) {
        score_threshold(state, side) = 0.0;
        column_tried(state, side).fill(0);
    }
    return false;
}

void show_last_move(DriverContext& context, Side side) {
    GameState& state = context.state;
    Screen& screen = context.console;
    screen.print_item("  LAST MOVE = (");
    screen.print_item(state.last_move_text + state.last_mover_mark + state.move_number_text);
    screen.print_item(")");
    state.move_text.clear();
    state.mover_mark = side_mark(side);
}

void print_thinking_line(DriverContext& context, std::string_view who) {
    Screen& screen = context.console;
    screen.print_item(who);
    print_number_item(screen, context.state.games_played + 1);
    screen.print_item(") LAST(GM) ");
    screen.print_item(context.state.last_result);
    screen.end_line();
}

}  // namespace vortelan
