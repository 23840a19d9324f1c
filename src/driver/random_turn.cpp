/*
 * Plays the random O side: random_o_turn runs the turn head and the pauses once, then
 * random_o_draw repeats until a draw lands on a playable cell.
 */
#include "driver/computer_choice.hpp"
#include "driver/sections.hpp"
#include "driver/turn_head.hpp"
#include "platform/busy_pause.hpp"

namespace vortelan {

Section random_o_turn(DriverContext& context) {
    GameState& state = context.state;
    if (begin_turn(state, Player::RandomO)) return Section::GameEnd;
    show_last_move(context, Side::O);
    print_thinking_line(context, " RANDOM(O) THINKING!......GMS(");
    state.delay_counter = play_speed_delay(state.play_speed);
    state.delay_counter = play_speed_delay(state.play_speed);
    return Section::RandomODraw;
}

// Any of the 64 cells, column by column: 1 is A1, 2 is A2, .., 9 is B1, .., 64 is H8.
Section random_o_draw(DriverContext& context) {
    GameState& state = context.state;
    const int cell = random_draw(context, 64) - 1;
    if (can_be_played(state, cell)) state.move_text = cell_name(cell);
    // A refused cell leaves `move_text` empty, as show_last_move set it, so no move is made and
    // the section returns itself to draw again.
    if (!state.move_text.empty()) make_move(context);
    if (state.game_type == 3 && state.random_o_moved == 1) return Section::ComputerXTurn;
    return Section::RandomODraw;
}

}  // namespace vortelan
