#pragma once

#include <cstdint>
#include <string_view>

#include "board/cells.hpp"
#include "driver/context.hpp"

namespace vortelan {

// Who plays a turn section.
enum class Player : std::uint8_t { HumanX, HumanO, ComputerX, ComputerO, RandomO };

constexpr Side side_of(Player player) {
    return player == Player::HumanX || player == Player::ComputerX ? Side::X : Side::O;
}

std::int16_t& moved_flag(GameState& state, Player player);

// The start of every turn section up to its last-move line: true when the
// previous move ended the game; otherwise the side's reset, the section's
// moved flag cleared and, for the computer, its bar and column flags cleared.
bool begin_turn(GameState& state, Player player);

// The rest of the head, where a refused human answer comes back: the
// last-move line, left open, then `move_text` "" and `mover_mark` the side.
void show_last_move(DriverContext& context, Side side);

// What a computer or random turn prints behind the last-move line: who
// thinks, the number of the game being played and the last game's result.
void print_thinking_line(DriverContext& context, std::string_view who);

}  // namespace vortelan
