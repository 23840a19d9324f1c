#pragma once

#include <string>

namespace vortelan {

// The value through the picture "###.###": rounded half up (away from zero)
// on its exact decimal value, right-aligned in seven characters. A value
// that needs more room is written whole after a leading "%".
std::string picture_3_3(double value);

}  // namespace vortelan
