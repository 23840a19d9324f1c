// TEMPORARY: stand-in until the built-in experience lands on main. Never landed.
#include "experience/built_in_experience.hpp"

namespace vortelan {
struct BuiltInExperience::Data {};
BuiltInExperience::BuiltInExperience() : data_(std::make_unique<Data>()) {}
BuiltInExperience::~BuiltInExperience() = default;
void score_from_built_in_experience(GameState&, const BuiltInExperience&, Side) {}
}  // namespace vortelan
