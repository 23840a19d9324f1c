/*
 * Closes a game, reports a finished series and either ends the program or starts over. game_end
 * turns the four-in-a-row flags into a result, passes a won game to learning, writes the records,
 * and moves on to a new game or the series end. The totals it keeps live in the shared state
 * across games; series_end prints them and clears them only after the answer has been read.
 */
#include "driver/sections.hpp"
#include "experience/learning_files.hpp"
#include "platform/busy_pause.hpp"
#include "records/record_files.hpp"

namespace vortelan {

Section game_end(DriverContext& context) {
    GameState& state = context.state;
    Folder& folder = context.folder;
    // The game's learning and its record are one step for the program's end,
    // which finds them all or none of them; once the end has begun, the game
    // is neither learned nor recorded.
    const LearningBacklog::Step step(context.learning_backlog);
    // Leaving here comes before the counters change, so the game is not counted either.
    if (!step.open()) return Section::ProgramEnd;
    state.games_to_play = state.games_to_play - 1;
    // X is tested first, so a board with both flags raised counts as an X win; neither flag means
    // a draw.
    if (state.x_four_found == 1) {
        state.last_result = "(X)WIN!";
        ++state.x_wins;
        state.delay_counter = play_speed_delay(state.play_speed);
        learn_x_win_for_x(state, folder, &context.learning_indexes, &context.learning_backlog);
        learn_x_win_for_o(state, folder, &context.learning_indexes, &context.learning_backlog);
    } else if (state.o_four_found == 1) {
        state.last_result = "(O)WIN!";
        ++state.o_wins;
        state.delay_counter = play_speed_delay(state.play_speed);
        learn_o_win_for_x(state, folder, &context.learning_indexes, &context.learning_backlog);
        learn_o_win_for_o(state, folder, &context.learning_indexes, &context.learning_backlog);
    } else {
        state.last_result = "DRAW!";
        ++state.draws;
        state.delay_counter = play_speed_delay(state.play_speed);
    }
    ++state.games_played;
    append_final_board(state, folder);
    append_games_separator(state, folder);
    append_boards_separator(state, folder);
    // A count of 1 on entry is now 0 and ends the series; a count already at 0 drops to -1 and
    // does the same.
    if (state.games_to_play <= 0) return Section::SeriesEnd;
    return Section::NewGame;
}

Section series_end(DriverContext& context) {
    GameState& state = context.state;
    Screen& screen = context.console;
    count_learned_records_x(state, context.folder, context.learning_indexes);
    count_learned_records_o(state, context.folder, context.learning_indexes);

    screen.print_item("          WINS(O) =");
    print_number_item(screen, state.o_wins);
    screen.print_item("  WINS(X) =");
    print_number_item(screen, state.x_wins);
    screen.print_item("  DRAWS =");
    print_number_item(screen, state.draws);

    screen.print_item("  GAMES =");
    print_number_item(screen, state.games_played);
    screen.end_line();

    screen.print_item("          LAST MOVE = (");
    // Move D4 by X as number 7 shows as D4X07.
    screen.print_item(state.last_move_text + state.last_mover_mark + state.move_number_text);
    screen.print_item(")");
    screen.print_item("  LAST RESULT = ");
    screen.print_item(state.last_result);
    screen.print_item("  LEARN(TT) =");
    print_number_item(screen, state.learned_total);
    screen.end_line();

    print_prompt(screen, "          PRESS (ENTER) FOR A NEW GAME OR (Q) TO QUIT! ");
    state.quit_answer = context.console.read_text();
    // The answer must be exactly Q or q; an empty or longer one starts over.
    if (state.quit_answer == "Q") return end_program(context);
    if (state.quit_answer == "q") return end_program(context);

    // The restart leaves the context's learning indexes and backlog in place, while the shared
    // state loses its totals and settings.
    context.console.restart_reset();
    context.random.restart();
    clear_all_variables(state);
    return Section::TitleScreen;
}

Section end_program(DriverContext& context) {
    context.console.wait_for_key();
    return Section::ProgramEnd;
}

// Every value back to its value at program start, series values included.
void clear_all_variables(GameState& state) { state = GameState{}; }

}  // namespace vortelan
