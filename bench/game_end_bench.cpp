/*
 * Measures what it costs to add one won game's learning records to X's file, as time and as bytes
 * read per iteration. A file of random won games is first written straight to disk, then the same
 * game is learned on it again and again through a folder wrapper that counts reads. One writer,
 * kept here, loads the whole file to repair its end; the other two runs call the program's own
 * learn_x_win_for_x, without and with a backlog. After each pass the file is cut back to its
 * starting size, so all passes meet equal content.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "board/game_state.hpp"
#include "experience/learning_files.hpp"
#include "experience/learning_rule.hpp"
#include "experience/record_line.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

// Passes every call on and counts the bytes read.
class CountingFolder final : public Folder {
public:
    // Keeps only a reference, so the wrapped folder must outlive this one.
    explicit CountingFolder(Folder& inner) : inner_(inner) {}

    bool exists(std::string_view name) const override { return inner_.exists(name); }
    bool create_empty(std::string_view name) override { return inner_.create_empty(name); }
    bool append(std::string_view name, std::string_view bytes) override { return inner_.append(name, bytes); }
    std::optional<std::string> read_all(std::string_view name) const override {
        auto bytes = inner_.read_all(name);
        // A const method can add here because the count sits behind a pointer, whose constness
        // does not reach the number it points to.
        if (bytes) *read_ += bytes->size();
        return bytes;
    }
    std::optional<std::uint64_t> size(std::string_view name) const override { return inner_.size(name); }
    bool truncate(std::string_view name, std::uint64_t size) override { return inner_.truncate(name, size); }
    std::optional<FileStamp> stamp(std::string_view name) const override { return inner_.stamp(name); }
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        auto file = inner_.open_for_reading(name);
        if (!file) return nullptr;
        // The wrapper owns the opened file but only refers to the folder's count, so it must not
        // be used after the folder is gone.
        return std::make_unique<CountingFile>(std::move(file), *read_);
    }
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name,
                                                       std::chrono::milliseconds lock_wait) override {
        auto file = inner_.open_for_appending(name, lock_wait);
        if (!file) return nullptr;
        // Bytes read back through an append handle go to the same count; otherwise a writer that
        // reads its file's end this way would seem to read nothing.
        return std::make_unique<CountingAppendable>(std::move(file), *read_);
    }
    bool changes_show(const FileStamp& stamp) const override { return inner_.changes_show(stamp); }

    std::uint64_t bytes_read() const { return *read_; }

private:
    class CountingFile final : public ReadableFile {
    public:
        CountingFile(std::unique_ptr<ReadableFile> inner, std::uint64_t& read)
            : inner_(std::move(inner)), read_(read) {}
        FileStamp stamp() const override { return inner_->stamp(); }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            const auto n = inner_->read_at(offset, into);
            // Adds what was delivered, not the buffer's size: 100 bytes read into a 4096-byte span
            // count as 100. A failed read adds nothing.
            if (n) read_ += *n;
            return n;
        }

    private:
        std::unique_ptr<ReadableFile> inner_;
        std::uint64_t& read_;
    };

    class CountingAppendable final : public AppendableFile {
    public:
        CountingAppendable(std::unique_ptr<AppendableFile> inner, std::uint64_t& read)
            : inner_(std::move(inner)), read_(read) {}
        FileStamp stamp() const override { return inner_->stamp(); }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            const auto n = inner_->read_at(offset, into);
            if (n) read_ += *n;
            return n;
        }
        bool locked() const override { return inner_->locked(); }
        bool refresh() override { return inner_->refresh(); }
        bool truncate(std::uint64_t size) override { return inner_->truncate(size); }
        bool append(std::string_view bytes) override { return inner_->append(bytes); }
        void pause(std::chrono::milliseconds time) override { inner_->pause(time); }

    private:
        std::unique_ptr<AppendableFile> inner_;
        std::uint64_t& read_;
    };

    Folder& inner_;
    // Held on the heap so that const methods and the file wrappers can all add to one number.
    std::unique_ptr<std::uint64_t> read_ = std::make_unique<std::uint64_t>(0);
};

// The game end as it was: the whole file read to find its last line end.
bool end_file_at_line_end_reading_whole_file(Folder& folder, std::string_view name) {
    const auto bytes = folder.read_all(name);
    // A file that cannot be read counts as having nothing to repair.
    if (!bytes) return true;
    // Either character ends a line here, so a lone CR or LF is enough. For "A\r\nB" the last one
    // is at 2, lines_size is 3 and the tail is "B"; with no line end at all, the whole content is
    // the tail.
    const std::size_t last_line_end = bytes->find_last_of("\r\n");
    const std::size_t lines_size = last_line_end == std::string::npos ? 0 : last_line_end + 1;
    const std::string_view tail = std::string_view(*bytes).substr(lines_size);
    if (tail.empty()) return true;
    std::size_t pos = 0;
    LearningRecord record;
    // An end-of-file byte anywhere in the tail rules it out before parsing. Otherwise records are
    // read one after another until the tail is used up or one fails.
    bool whole = tail.find(kEndOfFileByte) == std::string_view::npos;
    while (whole && pos < tail.size()) whole = read_record_general(tail, pos, record);
    if (whole) {
        // The tail holds complete records and lacks only its line end, so it is kept. If that
        // append fails, the file is cut to its former length, in case part of the line end landed,
        // and the caller is told not to go on.
        if (folder.append(name, "\r\n")) return true;
        folder.truncate(name, bytes->size());
        return false;
    }
    // An unfinished tail is dropped, leaving the file at its last line end, or empty if it had
    // none.
    return folder.truncate(name, lines_size);
}

void learn_x_win_for_x_reading_whole_file(GameState& state, Folder& folder) {
    // Adds no bytes; a false result ends the call before any records are built.
    if (!folder.append(kXLearningFile, "")) return;
    std::string lines;
    // Collects the game's records in one string, so that they reach the file in a single append.
    learning_rule(WonGame::of(state), View::AsPlayed,
                  [&](std::string_view key, std::string_view cell, std::int64_t weight) {
                      append_record_line(lines, key, cell, weight, 1);
                  });
    // The repair has to come before the append, or the first new record would run on from an
    // unfinished last line. A game without records leaves the file's end alone.
    if (lines.empty() || !end_file_at_line_end_reading_whole_file(folder, kXLearningFile)) return;
    // A failed append may have left part of a record, so the end is repaired once more.
    if (!folder.append(kXLearningFile, lines))
        end_file_at_line_end_reading_whole_file(folder, kXLearningFile);
}

// X's learning file of random won games, at least `records` records, as the
// writer leaves it.
void write_learning_file(Folder& folder, std::int64_t records) {
    std::mt19937_64 random(20261217);
    GameState game;
    // The step runs after the body and so counts the game just learned. Games are never split, so
    // the total may overshoot: 9,990 records and a game of 15 give 10,005 for 10,000 asked.
    for (std::int64_t written = 0; written < records; written += learning_rule_size(game.move_count)) {
        random_game_history(random, game);
        learn_x_win_for_x(game, folder);
    }
}

// The learning writer at a game's end, on a file of range(0) records: the
// repair before the append, then the append; read whole, read from the end,
// or read from the end through the backlog that the program keeps.
enum class Writer { whole_file_read, end_read, end_read_with_backlog };

void BM_LearnWin(benchmark::State& state, Writer writer) {
    TempFolder temp;
    DiskFolder disk(temp.path());
    write_learning_file(disk, state.range(0));
    const std::uint64_t size = *disk.size(kXLearningFile);
    CountingFolder folder(disk);
    // A fixed seed gives each writer the same game to learn, as the seed in write_learning_file
    // gives each the same file.
    std::mt19937_64 random(7);
    GameState game;
    random_game_history(random, game);
    // Lives outside the loop, so what it holds carries over from one iteration to the next.
    LearningBacklog backlog;
    for (auto _ : state) {
        switch (writer) {
            case Writer::whole_file_read:
                learn_x_win_for_x_reading_whole_file(game, folder);
                break;
            case Writer::end_read:
                learn_x_win_for_x(game, folder);
                break;
            case Writer::end_read_with_backlog:
                learn_x_win_for_x(game, folder, nullptr, &backlog);
                break;
        }
        state.PauseTiming();
        // Goes to the disk folder directly and with the timer paused, so neither the time nor the
        // count includes it.
        disk.truncate(kXLearningFile, size);  // the same file for every game
        state.ResumeTiming();
    }
    // Divided by the iterations, so the counter shows bytes read per learned game.
    state.counters["bytes_read"] =
        benchmark::Counter(static_cast<double>(folder.bytes_read()), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_LearnWin, whole_file_read, Writer::whole_file_read)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LearnWin, end_read, Writer::end_read)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LearnWin, end_read_with_backlog, Writer::end_read_with_backlog)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortelan
