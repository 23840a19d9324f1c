#include "experience/learning_files.hpp"

#include <cmath>
#include <limits>
#include <string>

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

// True when the bytes read as one or more whole records and nothing else.
bool reads_as_whole_records(std::string_view bytes) {
    if (bytes.find(kEndOfFileByte) != std::string_view::npos) return false;
    std::size_t pos = 0;
    LearningRecord record;
    while (pos < bytes.size()) {
        if (!read_record_general(bytes, pos, record)) return false;
    }
    return pos > 0;
}

// A crash or a full disk can leave the file ending in part of a line, which
// would throw every record appended after it out of step. Such a tail is
// cut off, unless it reads as a whole record, which gets its line end.
// False when the file still ends in a cut-off line.
bool end_file_at_line_end(Folder& folder, std::string_view name) {
    const auto bytes = folder.read_all(name);
    if (!bytes) return true;  // missing, or unreadable for every reader alike
    const std::size_t last_line_end = bytes->find_last_of("\r\n");
    const std::size_t lines_size = last_line_end == std::string::npos ? 0 : last_line_end + 1;
    const std::string_view tail = std::string_view(*bytes).substr(lines_size);
    if (tail.empty()) return true;
    if (reads_as_whole_records(tail)) {
        if (folder.append(name, "\r\n")) return true;
        folder.truncate(name, bytes->size());  // no half of a line end
        return false;
    }
    return folder.truncate(name, lines_size);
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

void learn_win(GameState& state, Folder& folder, Side winner, Side file_side) {
    const SideFile file = side_file(file_side);
    state.*file.name_value = file.name;
    // Opening creates a missing file, whatever the game yields; a file that
    // cannot be opened receives nothing.
    if (!folder.append(file.name, "")) return;
    state.learn_out_count = 1;
    std::string lines;
    lines.reserve(static_cast<std::size_t>(learning_rule_size(state.move_count)) * 78);
    const View view = winner == file_side ? View::AsPlayed : View::SideSwapped;
    learning_rule(WonGame::of(state), view,
                  [&](std::string_view key, std::string_view cell, std::int64_t weight) {
                      state.learn_out_weight = weight;
                      append_record_line(lines, key, cell, state.learn_out_weight, state.learn_out_count);
                  });
    if (lines.empty()) return;
    if (!end_file_at_line_end(folder, file.name)) return;
    if (!folder.append(file.name, lines)) end_file_at_line_end(folder, file.name);
}

}  // namespace vortelan
