#include "platform/busy_pause.hpp"

#include <cstdint>

namespace vortelan {

void play_speed_delay(GameState& state) {
    std::int64_t counter = 1;
    while (counter <= state.play_speed) {
        ++counter;
        // Tells the optimiser the counter may have changed, so every step runs.
        asm volatile("" : "+r"(counter));
    }
    state.delay_counter = counter;
}

}  // namespace vortelan
