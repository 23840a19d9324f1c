#pragma once

#include <cstdint>
#include <string_view>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "board/make_move.hpp"
#include "driver/computer_choice.hpp"
#include "experience/built_in_experience.hpp"
#include "experience/learning_files.hpp"
#include "experience/learning_index.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/random_draw.hpp"
#include "records/record_files.hpp"

namespace vortelan {

// What every section of the program works with.
struct DriverContext {
    GameState& state;
    Console& console;
    Folder& folder;
    const BuiltInExperience& experience;
    RandomGenerator& random;
    // What is known of the learning files, kept across moves, games and restarts.
    LearningIndexes& learning_indexes;
    // Won games' blocks that a learning file could not take yet.
    LearningBacklog& learning_backlog;
    ColumnScan column_scan{};  // of the scored choice under way
};

// A draw of 1..n into `random_pick`, the generator reseeded from the clock.
inline int random_draw(DriverContext& context, int n) {
    context.state.random_pick = 0;
    const int pick = context.random.draw(n, context.console.clock_seconds_since_midnight());
    context.state.random_pick = static_cast<std::int16_t>(pick);
    return pick;
}

// Every move of the program and every redraw of the board; a move's record
// goes to the games record file.
inline void make_move(DriverContext& context) {
    make_move(context.state, context.console, move_record_step(context.folder));
}

// A prompt: its text and "? ", printed as they stand; the answer follows.
inline void print_prompt(Screen& screen, std::string_view text) {
    screen.print_text(text);
    screen.print_text("? ");
}

inline void empty_line(Screen& screen) {
    screen.print_text("");
    screen.end_line();
}

// A number as an item of a screen line: its number text and one blank.
inline void print_number_item(Screen& screen, std::int64_t value) {
    screen.print_item(number_text(value) + " ");
}

}  // namespace vortelan
