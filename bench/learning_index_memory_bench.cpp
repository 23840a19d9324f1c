// Heap held by the learning-file index per record of the file: while it is
// built, once built, and while the file grows by half again at once. The
// program's own operator new counts every byte handed out.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "experience/learning_files.hpp"
#include "experience/learning_rule.hpp"
#include "experience/record_line.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"

namespace {

// Threads that build the index allocate too.
struct HeapCount {
    // Bytes in live blocks right now, by the allocator's usable sizes.
    std::atomic<std::size_t> held{0};
    // High-water mark of held. The benchmarks set it back to the current level before a phase, so
    // a later reading gives the peak of that phase alone.
    std::atomic<std::size_t> most{0};
};

// A function-local static is ready for whichever allocation comes first, even one made while other
// globals are still being initialised.
HeapCount& heap() {
    static HeapCount count;
    return count;
}

// Adds the block's usable size, which may exceed the size asked for; uncounted subtracts the same
// measure, so a freed block leaves held where it was.
void* counted(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    HeapCount& count = heap();
    const std::size_t held = count.held += malloc_usable_size(p);
    std::size_t most = count.most.load();
    // A failed exchange reloads most, so the loop ends once this thread has stored its value or
    // another has stored one at least as high. With held 500 and most 400, a rival's 450 means
    // another try and a rival's 600 ends it.
    while (held > most && !count.most.compare_exchange_weak(most, held)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p == nullptr) return;
    // The size has to be read before the free, while the block still belongs to the program.
    heap().held -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

// malloc(0) may return null, which counted would report as bad_alloc, so an empty request takes
// one byte.
void* operator new(std::size_t n) { return counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new(std::size_t n, std::align_val_t a) {
    // aligned_alloc is given a multiple of the alignment: the size is rounded up by masking, which
    // works because alignments are powers of two. For 100 bytes at 64, 163 & ~63 gives 128.
    return counted(std::aligned_alloc(static_cast<std::size_t>(a), (n + static_cast<std::size_t>(a) - 1) &
                                                                      ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
// The size passed in is not needed, since uncounted asks the allocator.
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }

namespace vortelan {
namespace {

enum class Keys { OfGames, EachItsOwn };

// Records as the writers append them: of random games, or each with a key no other record has.
std::string learning_lines(std::size_t records, Keys keys, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string bytes;
    bytes.reserve(records * 78);
    std::size_t written = 0;
    if (keys == Keys::EachItsOwn) {
        std::string key(kCells, '#');
        for (; written < records; ++written) {
            // Every character is redrawn for each record. Nothing compares the keys; they differ
            // by the sheer number of possible strings.
            for (char& c : key) c = "#XO"[random() % 3];
            append_record_line(bytes, key, cell_name(static_cast<int>(random() % kCells)),
                               static_cast<std::int64_t>(1 + random() % 94), 1);
        }
        return bytes;
    }
    GameState game;
    while (written < records) {
        random_game_history(random, game);
        learning_rule(WonGame::of(game), View::AsPlayed, [&](std::string_view k, std::string_view cell, std::int64_t w) {
            // One game can yield several records, so the limit is checked inside the callback too;
            // the rest of the last game is dropped and the count comes out exact.
            if (written == records) return;
            append_record_line(bytes, k, cell, w, 1);
            ++written;
        });
    }
    return bytes;
}

// Each pass appends to the same file, so the per-record figures hold for a single iteration, which
// every_size sets.
void BM_IndexMemory(benchmark::State& state, Keys keys) {
    const auto records = static_cast<std::size_t>(state.range(0));
    TempFolder temp;
    DiskFolder folder(temp.path());
    folder.append(kXLearningFile, learning_lines(records, keys, 1));
    GameState game;
    game.board_key = std::string(kCells, '#');
    for (auto _ : state) {
        auto indexes = std::make_unique<LearningIndexes>();
        // Taken after the LearningIndexes object is allocated, so the figures cover what it
        // allocates later and not the object itself.
        const std::size_t before = heap().held;
        heap().most = before;
        score_from_learning_file_x(game, folder, *indexes);
        const std::size_t built_most = heap().most - before;
        const std::size_t kept = heap().held - before;

        // Half as many records again at once: read in steps, merged into the sorted array.
        state.PauseTiming();
        // The temporary string of new lines is freed at the end of this statement, before the peak
        // is reset below, so it does not count towards the growth. Seed 2 gives other records than
        // the seed 1 used above.
        folder.append(kXLearningFile, learning_lines(records / 2, keys, 2));
        state.ResumeTiming();
        heap().most = heap().held.load();
        score_from_learning_file_x(game, folder, *indexes);
        // Still measured from the first baseline, so this is the whole index during growth, not
        // just the added part; hence the division by all records, 15,000 for a start of 10,000.
        const std::size_t grown_most = heap().most - before;
        const std::size_t grown_kept = heap().held - before;

        const auto all = static_cast<double>(records + records / 2);
        state.counters["built_peak_bytes_per_record"] = static_cast<double>(built_most) / static_cast<double>(records);
        state.counters["built_kept_bytes_per_record"] = static_cast<double>(kept) / static_cast<double>(records);
        state.counters["grown_peak_bytes_per_record"] = static_cast<double>(grown_most) / all;
        state.counters["grown_kept_bytes_per_record"] = static_cast<double>(grown_kept) / all;
    }
}
void every_size(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t records : {10'000, 100'000, 1'000'000, 4'000'000}) bench->Arg(records);
    bench->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_IndexMemory, keys_of_games, Keys::OfGames)->Apply(every_size);
BENCHMARK_CAPTURE(BM_IndexMemory, each_key_its_own, Keys::EachItsOwn)->Apply(every_size);

// Today's full read for comparison: the whole file in one buffer.
void BM_FullReadMemory(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    TempFolder temp;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<DiskFolder>(temp.path());
        // Starts each pass from an empty file, so the records do not pile up.
        folder->create_empty(kXLearningFile);
        folder->append(kXLearningFile, learning_lines(records, Keys::OfGames, 1));
        state.ResumeTiming();
        // By now the generated lines are freed, so the peak above this level comes from reading
        // and scoring.
        const std::size_t before = heap().held;
        heap().most = before;
        CellScores scores{};
        const auto bytes = folder->read_view(kXLearningFile);
        add_learned_weights(*bytes, std::string(kCells, '#'), scores);
        state.counters["peak_bytes_per_record"] =
            static_cast<double>(heap().most - before) / static_cast<double>(records);
    }
}
BENCHMARK(BM_FullReadMemory)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortelan
