#pragma once

#include <memory>

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// The built-in experience tables and their index by key, built once at start.
class BuiltInExperience {
public:
    BuiltInExperience();
    ~BuiltInExperience();
    BuiltInExperience(const BuiltInExperience&) = delete;
    BuiltInExperience& operator=(const BuiltInExperience&) = delete;

    struct Data;
    const Data& data() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

// Adds the weights of the side's built-in records whose key is `board_key`.
void score_from_built_in_experience(GameState& state, const BuiltInExperience& experience, Side side);
inline void score_from_built_in_experience_x(GameState& state, const BuiltInExperience& experience) {
    score_from_built_in_experience(state, experience, Side::X);
}
inline void score_from_built_in_experience_o(GameState& state, const BuiltInExperience& experience) {
    score_from_built_in_experience(state, experience, Side::O);
}

}  // namespace vortelan
