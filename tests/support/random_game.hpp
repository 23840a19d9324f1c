#pragma once

#include <array>
#include <random>
#include <string>

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// The history of a random game of 7 to 64 moves (the last mover taken as the
// winner): enough to fill learning files of realistic records.
inline void random_game_history(std::mt19937_64& random, GameState& game) {
    std::string key(kCells, '#');
    std::array<int, kColumns> height{};
    const int moves = std::uniform_int_distribution<int>(7, kMoves)(random);
    char mark = 'X';
    for (int t = 0; t < moves; ++t) {
        int column = static_cast<int>(random() % kColumns);
        while (height[static_cast<std::size_t>(column)] == 8) column = (column + 1) % kColumns;
        const int cell = cell_index(column, height[static_cast<std::size_t>(column)]++);
        key[static_cast<std::size_t>(cell)] = mark;
        game.key_history[static_cast<std::size_t>(t)] = key;
        game.swapped_key_history[static_cast<std::size_t>(t)] = side_swap(key);
        game.move_history[static_cast<std::size_t>(t)] = cell_name(cell);
        mark = mark == 'X' ? 'O' : 'X';
    }
    game.move_count = moves;
}

}  // namespace vortelan
