#include "platform/busy_pause.hpp"

namespace vortelan {

std::int64_t play_speed_delay(std::int64_t play_speed) {
    std::int64_t counter = 1;
    while (counter <= play_speed) {
        ++counter;
        // Tells the optimiser the counter may have changed, so every step runs.
        asm volatile("" : "+r"(counter));
    }
    return counter;
}

}  // namespace vortelan
