// Time per call of the rule layers on positions of play, and a check that no call allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "board/line_table.hpp"
#include "evaluation/gap_penalties.hpp"
#include "evaluation/line_patterns.hpp"
#include "evaluation/win_or_block.hpp"
#include "support/layer_boards.hpp"

namespace {

// Counts every allocation of the program; only the timed loops read it. The replacements stay out of
// line: inlined, GCC takes malloc paired with delete for a mismatch.
std::atomic<std::size_t> allocations{0};

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace vortelan {
namespace {

bool has_four(GameState& state) {
    build_line_texts(state);
    for (const auto& text : state.line_text)
        if (text == "XXXX" || text == "OOOO") return true;
    return false;
}

// Positions of play after 10 to 40 moves with no four on the board, as a computer turn meets them.
std::vector<GameState> mid_game_positions() {
    std::mt19937 random(2024);
    const std::string marks[2] = {"X", "O"};
    const std::string playable = " ";
    std::vector<GameState> positions;
    while (positions.size() < 32) {
        GameState state = layer_state("", "");
        const int length = std::uniform_int_distribution<int>(10, 40)(random);
        bool four = false;
        for (int m = 0; m < length && !four; ++m) {
            std::vector<int> open;
            for (int cell = 0; cell < kCells; ++cell)
                if (state.board_cell[cell] == " " && state.playable_mark[cell] == " ") open.push_back(cell);
            const int cell = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random)];
            state.board_cell[cell] = marks[m % 2];
            if (row_of(cell) < 7) state.playable_mark[cell + 1] = playable;
            four = has_four(state);
        }
        if (!four) positions.push_back(state);
    }
    return positions;
}

template <void (*layer)(GameState&)>
void per_call(benchmark::State& bench) {
    std::vector<GameState> positions = mid_game_positions();
    for (GameState& state : positions) layer(state);  // warm every string up to its working size
    std::size_t next = 0;
    const std::size_t allocations_before = allocations.load();
    for (auto _ : bench) {
        GameState& state = positions[next];
        layer(state);
        benchmark::DoNotOptimize(state);
        benchmark::ClobberMemory();
        next = next + 1 == positions.size() ? 0 : next + 1;
    }
    const std::size_t made = allocations.load() - allocations_before;
    bench.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (made != 0) bench.SkipWithError("a layer call allocated");
}

BENCHMARK(per_call<build_line_texts>)->Name("build_line_texts (inside the finder and the patterns)");
BENCHMARK(per_call<find_win_or_block_x>)->Name("find_win_or_block_x");
BENCHMARK(per_call<find_win_or_block_o>)->Name("find_win_or_block_o");
BENCHMARK(per_call<score_line_patterns_x>)->Name("score_line_patterns_x");
BENCHMARK(per_call<score_line_patterns_o>)->Name("score_line_patterns_o");
BENCHMARK(per_call<mark_unsafe_cells_horizontal_x>)->Name("mark_unsafe_cells_horizontal_x");
BENCHMARK(per_call<mark_unsafe_cells_horizontal_o>)->Name("mark_unsafe_cells_horizontal_o");
BENCHMARK(per_call<mark_unsafe_cells_diagonal_x>)->Name("mark_unsafe_cells_diagonal_x");
BENCHMARK(per_call<mark_unsafe_cells_diagonal_o>)->Name("mark_unsafe_cells_diagonal_o");

}  // namespace
}  // namespace vortelan
