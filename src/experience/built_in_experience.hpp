#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// In the position `key`, raise the score of `cell` by `weight`.
struct BuiltInRecord {
    std::array<char, kCells> key;
    std::uint8_t cell;
    std::uint8_t weight;

    std::string_view key_text() const { return {key.data(), key.size()}; }
};

// The recorded games compiled into the program, in table order, each the
// cell names of its moves separated by single blanks ("D1 E1 D2 ...").
std::span<const std::string_view> built_in_games();

// The cell indices of a recorded game, or nothing when the text is not a game
// whose moves are legal in turn and whose last move, X's, makes its first four.
std::optional<std::vector<int>> read_built_in_game(std::string_view text);

// The built-in tables of both sides and their index by key, built once at start.
class BuiltInExperience {
public:
    BuiltInExperience();  // from the compiled-in games
    explicit BuiltInExperience(std::span<const std::string_view> games);
    BuiltInExperience(const BuiltInExperience&) = delete;
    BuiltInExperience& operator=(const BuiltInExperience&) = delete;

    // `x_built_in_records` for X, `o_built_in_experience` for O.
    const std::vector<BuiltInRecord>& records(Side side) const {
        return side == Side::X ? x_records_ : o_records_;
    }
    const std::vector<BuiltInRecord>& x_built_in_records() const { return x_records_; }
    const std::vector<BuiltInRecord>& o_built_in_experience() const { return o_records_; }

    // Adds to `scores` the weights of the side's records keyed `board_key`.
    void add_weights(std::string_view board_key, Side side, CellScores& scores) const;

private:
    struct CellWeight {
        std::uint32_t weight;  // sum of the key's records on the cell
        std::uint8_t cell;
    };
    struct Slot {
        std::uint64_t x = 0;
        std::uint64_t o = 0;
        std::uint32_t first = 0;  // into cell_weights_
        std::uint32_t count = 0;  // 0: an empty slot
    };

    void build_index();
    const Slot* find(std::uint64_t x, std::uint64_t o) const;

    std::vector<BuiltInRecord> x_records_;
    std::vector<BuiltInRecord> o_records_;
    std::vector<Slot> slots_;  // open addressing over X's keys, a power of two in size
    std::vector<CellWeight> cell_weights_;
};

// The plain scan: every record in table order, each match adding its weight.
void scan_built_in_records(std::string_view board_key, std::span<const BuiltInRecord> records, CellScores& scores);

// Adds the weights of the side's built-in records whose key is `board_key`.
void score_from_built_in_experience(GameState& state, const BuiltInExperience& experience, Side side);
inline void score_from_built_in_experience_x(GameState& state, const BuiltInExperience& experience) {
    score_from_built_in_experience(state, experience, Side::X);
}
inline void score_from_built_in_experience_o(GameState& state, const BuiltInExperience& experience) {
    score_from_built_in_experience(state, experience, Side::O);
}

}  // namespace vortelan
