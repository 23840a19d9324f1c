#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/game_state.hpp"

namespace vortelan {

// Which history table supplies the keys of a won game's records.
enum class View : std::uint8_t { AsPlayed, SideSwapped };

// A finished game: move N was the winner's. Entry t - 1 holds move t.
struct WonGame {
    std::int64_t move_count = 0;
    const std::array<std::string, kMoves>* key_history = nullptr;
    const std::array<std::string, kMoves>* swapped_key_history = nullptr;
    const std::array<std::string, kMoves>* move_history = nullptr;

    static WonGame of(const GameState& state) {
        return {state.move_count, &state.key_history, &state.swapped_key_history, &state.move_history};
    }
};

// Number of records the rule yields for a game of n moves (0 outside 2..64).
constexpr std::int64_t learning_rule_size(std::int64_t n) {
    if (n < 2 || n > kMoves) return 0;
    return n % 2 == 0 ? 3 * (n - 2) / 2 + 1 : 3 * (n - 1) / 2;
}

// Yields the won game's experience records in writing order as
// emit(key, cell name, weight), weights counting down from W to 1.
template <class Emit>
void learning_rule(const WonGame& game, View view, Emit&& emit) {
    const std::int64_t n = game.move_count;
    std::int64_t weight = learning_rule_size(n);
    if (weight == 0) return;
    const auto& played = view == View::AsPlayed ? *game.key_history : *game.swapped_key_history;
    const auto& swapped = view == View::AsPlayed ? *game.swapped_key_history : *game.key_history;
    auto s = [&](std::int64_t t) -> std::string_view { return played[static_cast<std::size_t>(t - 1)]; };
    auto swap_s = [&](std::int64_t t) -> std::string_view { return swapped[static_cast<std::size_t>(t - 1)]; };
    auto m = [&](std::int64_t t) -> std::string_view { return (*game.move_history)[static_cast<std::size_t>(t - 1)]; };
    if (n % 2 == 0) {
        for (std::int64_t t = n - 1; t >= 3; t -= 2) {
            emit(s(t), m(t + 1), weight--);
            emit(s(t - 1), m(t + 1), weight--);
            emit(swap_s(t - 1), m(t + 1), weight--);
        }
        emit(s(1), m(2), weight--);
    } else {
        for (std::int64_t t = n - 1; t >= 2; t -= 2) {
            emit(s(t), m(t + 1), weight--);
            emit(swap_s(t), m(t + 1), weight--);
            emit(swap_s(t - 1), m(t + 1), weight--);
        }
    }
}

}  // namespace vortelan
