#include "experience/learning_files.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "experience/learning_file_end.hpp"
#include "experience/learning_rule.hpp"

namespace vortelan {

namespace {

// The values of the game state that belong to one side's learning file.
struct SideFile {
    const char* name;
    std::string GameState::*name_value;
    std::string GameState::*in_key;
    std::string GameState::*in_cell;
    double GameState::*in_weight;
    double GameState::*in_count;
    CellScores GameState::*scores;
};

SideFile side_file(Side side) {
    if (side == Side::X) {
        return {kXLearningFile,
                &GameState::x_learning_file_name,
                &GameState::x_learn_in_key,
                &GameState::x_learn_in_cell,
                &GameState::x_learn_in_weight,
                &GameState::x_learn_in_count,
                &GameState::x_move_score};
    }
    return {kOLearningFile,
            &GameState::o_learning_file_name,
            &GameState::o_learn_in_key,
            &GameState::o_learn_in_cell,
            &GameState::o_learn_in_weight,
            &GameState::o_learn_in_count,
            &GameState::o_move_score};
}

void keep_last_record(GameState& state, const SideFile& file, const LearningRecord& record) {
    state.*file.in_key = record.key;
    state.*file.in_cell = record.cell;
    state.*file.in_weight = record.weight;
    state.*file.in_count = record.count;
}

// How many of `lines`, appended from `at` on by a write that failed part way
// and could not be undone, stay in the file: the whole lines that the
// mending of its end keeps, whether it mended the end just now or the next
// append will. A last line that stayed as far as its record keeps it and
// gets its line end back, so it counts as landed; otherwise it would land
// twice.
std::size_t lines_left_by_failed_write(AppendableFile& file, std::uint64_t at, std::string_view lines) {
    if (!file.refresh() || file.stamp().size <= at) return 0;
    std::uint64_t kept = file.stamp().size;
    bool line_end_added = false;
    if (const auto repair = plan_end_repair(file)) {
        kept = repair->keep;
        line_end_added = !repair->line_end.empty();
    }
    if (kept <= at) return 0;
    const auto stayed = static_cast<std::size_t>(std::min<std::uint64_t>(kept - at, lines.size()));
    const std::size_t line_end =
        line_end_added ? lines.find('\n', stayed) : lines.substr(0, stayed).rfind('\n');
    if (line_end == std::string_view::npos) return line_end_added ? lines.size() : 0;
    return line_end + 1;
}

// Mends the end of a file whose lock is held and appends `lines` after it.
// `landed` tells how many of the bytes are in the file, as soon as that is
// known, so that a failure thrown later never has them written again. The
// index, when given, takes the appended records from the bytes written.
void append_as_holder(AppendableFile& file, Folder& folder, LearningFileIndex* index, std::string_view lines,
                      std::size_t& landed) {
    // A mended end may keep the file's size and times, and a mending left
    // off may have cut it already: the index is told.
    const auto mend_end = [&] {
        const EndMending end = end_file_at_line_end(file);
        if (end != EndMending::whole && index != nullptr) index->note_own_repair();
        return end;
    };
    if (mend_end() == EndMending::left) return;
    if (index != nullptr) index->catch_up(folder, file);
    const std::uint64_t at = file.stamp().size;
    if (!file.append(lines)) {
        // Undone unless another writer appended meanwhile: then what is left is mended.
        if (file.refresh()) mend_end();
        landed = lines_left_by_failed_write(file, at, lines);
        return;
    }
    landed = lines.size();
    if (index != nullptr && file.refresh()) index->note_own_append(folder, file, at, lines);
}

std::int64_t records_in(std::string_view lines) { return std::count(lines.begin(), lines.end(), '\n'); }

// Takes the kept blocks out of the backlog to be written, and puts back what
// did not land, whatever ends the writing: nothing lands twice or is lost.
class KeptBlocksOut {
public:
    explicit KeptBlocksOut(LearningBacklog::Block& kept)
        : kept_(kept), bytes_(std::exchange(kept.bytes, {})), records_(std::exchange(kept.records, 0)) {}
    ~KeptBlocksOut() {
        if (landed_ >= bytes_.size()) return;
        if (landed_ > 0) {
            bytes_.erase(0, landed_);
            records_ = records_in(bytes_);
        }
        // Nothing was kept meanwhile, as the step is held: no copy is needed.
        if (kept_.bytes.empty()) {
            kept_.bytes = std::move(bytes_);
        } else {
            kept_.bytes.insert(0, bytes_);
        }
        kept_.records += records_;
    }
    KeptBlocksOut(const KeptBlocksOut&) = delete;
    KeptBlocksOut& operator=(const KeptBlocksOut&) = delete;

    std::string_view bytes() const { return bytes_; }
    std::size_t& landed() { return landed_; }

private:
    LearningBacklog::Block& kept_;
    std::string bytes_;
    std::int64_t records_;
    std::size_t landed_ = 0;
};

// Past the most that may be kept, the game's own block, the newest, is
// given up whole and counted; every game's records stay together.
void hold_within(LearningBacklog::Block& kept, std::size_t block_size, std::int64_t block_records,
                 std::size_t most) {
    if (kept.bytes.size() <= most || kept.bytes.size() < block_size) return;
    kept.bytes.resize(kept.bytes.size() - block_size);
    kept.records -= block_records;
    kept.given_up += block_records;
}

void land_kept(LearningBacklog::Block& kept, AppendableFile& file, Folder& folder, LearningFileIndex* index) {
    KeptBlocksOut out(kept);
    append_as_holder(file, folder, index, out.bytes(), out.landed());
}

// Adds the game's block after the blocks kept for the file.
void keep_after(LearningBacklog::Block& kept, LearningBacklog::Block block) {
    if (kept.bytes.empty()) {
        kept.bytes = std::move(block.bytes);
    } else {
        kept.bytes += block.bytes;
    }
    kept.records += block.records;
}

// The game's records for the file of `file_side`, each line's weight and
// count noted in the game state when `note` is set, as the writer does.
LearningBacklog::Block game_block(GameState& state, Side winner, Side file_side, bool note) {
    LearningBacklog::Block block;
    block.bytes.reserve(static_cast<std::size_t>(learning_rule_size(state.move_count)) * 78);
    const View view = winner == file_side ? View::AsPlayed : View::SideSwapped;
    learning_rule(WonGame::of(state), view, [&](std::string_view key, std::string_view cell, std::int64_t weight) {
        if (note) state.learn_out_weight = weight;
        append_record_line(block.bytes, key, cell, note ? state.learn_out_weight : weight,
                           note ? state.learn_out_count : 1);
        ++block.records;
    });
    return block;
}

}  // namespace

std::optional<LearningRecord> add_learned_weights(std::string_view file, std::string_view board_key,
                                                  CellScores& scores, ReadPath path) {
    const ReadOutcome outcome = read_records(
        file, path, [&](const LearningRecord& record) { add_when_keyed(record, board_key, scores); });
    if (outcome.records == 0) return std::nullopt;
    return outcome.last;
}

void score_from_learning_file(GameState& state, Folder& folder, LearningIndexes& indexes, Side side) {
    const SideFile file = side_file(side);
    state.*file.name_value = file.name;
    LearningFileIndex& index = indexes.of(side, folder);
    if (const auto last = index.add_weights(folder, file.name, state.board_key, state.*file.scores)) {
        keep_last_record(state, file, *last);
    }
}

void count_learned_records(GameState& state, Folder& folder, LearningIndexes& indexes, Side side) {
    const SideFile file = side_file(side);
    keep_last_record(state, file, LearningRecord{});
    state.learned_total = 0;
    state.*file.name_value = file.name;
    const LearningFileIndex::Count count = indexes.of(side, folder).count(folder, file.name);
    state.learned_total = count.total;
    if (count.last) keep_last_record(state, file, *count.last);
}

void learn_win(GameState& state, Folder& folder, LearningIndexes* indexes, LearningBacklog* backlog, Side winner,
               Side file_side) {
    const SideFile file = side_file(file_side);
    state.*file.name_value = file.name;
    std::optional<LearningBacklog::Step> step;
    if (backlog != nullptr) {
        step.emplace(*backlog);
        if (!step->open()) return;
    }
    // Opening creates a missing file, whatever the game yields. A file that
    // cannot be opened receives nothing, and the routine returns before it
    // counts or weighs a record; the block waits with the others.
    const auto learning_file = folder.open_for_appending(file.name, kLockWait);
    if (!learning_file && backlog == nullptr) return;
    if (learning_file) state.learn_out_count = 1;
    LearningBacklog::Block block = game_block(state, winner, file_side, learning_file != nullptr);
    if (block.records == 0) return;
    // Without the lock another copy may still undo a failed append of its
    // own: the blocks wait for this file's next append that gets the lock.
    const bool writable = learning_file && learning_file->locked();
    LearningFileIndex* index = writable && indexes != nullptr ? &indexes->of(file_side, folder) : nullptr;
    if (backlog == nullptr) {
        std::size_t landed = 0;
        if (writable) append_as_holder(*learning_file, folder, index, block.bytes, landed);
        return;
    }
    const std::size_t size = block.bytes.size();
    const std::int64_t records = block.records;
    LearningBacklog::Block& kept = backlog->kept(file_side);
    keep_after(kept, std::move(block));
    if (writable) land_kept(kept, *learning_file, folder, index);
    hold_within(kept, size, records, backlog->most_kept_bytes());
}

bool land_kept_blocks(LearningBacklog& backlog, Folder& folder, std::string& report,
                      std::chrono::milliseconds lock_wait) {
    const auto alone = backlog.end_learning();
    std::string given_up;
    for (const Side side : {Side::X, Side::O}) {
        LearningBacklog::Block& kept = backlog.kept(side);
        const char* name = side_file(side).name;
        if (!kept.bytes.empty()) {
            try {
                const auto learning_file = folder.open_for_appending(name, lock_wait);
                if (learning_file && learning_file->locked()) land_kept(kept, *learning_file, folder, nullptr);
            } catch (...) {
                // What did not land is still kept, and is named below.
            }
        }
        const std::int64_t records = kept.records + kept.given_up;
        if (records == 0) continue;
        given_up += (given_up.empty() ? std::to_string(records) + " learned records could not be written to "
                                      : ", " + std::to_string(records) + " to ") +
                    name;
        backlog.note_lost();
        kept = {};
    }
    if (!given_up.empty()) report = given_up;
    return !backlog.lost();
}

}  // namespace vortelan
