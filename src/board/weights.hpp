#pragma once

#include <array>

namespace vortelan {

// Weights shared by the rule layers and the static values, added as exact doubles.
inline constexpr std::array<double, 8> column_weight{20.0, 40.0, 60.0, 80.0, 80.0, 60.0, 40.0, 20.0};
inline constexpr double own_two_bonus = 110.0;
inline constexpr double foe_two_bonus = 100.0;
inline constexpr double own_three_bonus = 310.0;
inline constexpr double foe_three_bonus = 300.0;

}  // namespace vortelan
