// TEMPORARY: stand-ins until the real layers land on main. Never landed.
#include "evaluation/gap_penalties.hpp"
#include "evaluation/line_patterns.hpp"
#include "evaluation/win_or_block.hpp"
#include "experience/built_in_experience.hpp"
#include "experience/learning_files.hpp"

namespace vortelan {
struct BuiltInExperience::Data {};
BuiltInExperience::BuiltInExperience() : data_(std::make_unique<Data>()) {}
BuiltInExperience::~BuiltInExperience() = default;
void score_from_built_in_experience(GameState&, const BuiltInExperience&, Side) {}
void mark_unsafe_cells_horizontal(GameState&, Side) {}
void mark_unsafe_cells_diagonal(GameState&, Side) {}
void score_line_patterns(GameState&, Side) {}
void find_win_or_block(GameState& state, Side) {
    state.move_text.clear();
    state.x_win_found = state.x_block_found = state.o_win_found = state.o_block_found = 0;
}
void score_from_learning_file(GameState&, Folder&, Side) {}
void count_learned_records(GameState& state, Folder&, Side) { state.learned_total = 0; }
void learn_win(GameState&, Folder&, Side, Side) {}
}  // namespace vortelan
