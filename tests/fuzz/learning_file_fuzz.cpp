// Feeds arbitrary bytes as a learning file: the fast path must give exactly
// the records of the general reader, and neither may crash or run away. Then
// the same bytes reach the file in random steps (appends cut anywhere, cuts,
// bytes changed in place, another file in its place, removal), and after
// every step the index answers exactly as a fresh reading of the whole file.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "experience/learning_files.hpp"
#include "experience/record_line.hpp"
#include "support/memory_folder.hpp"

namespace {

using vortelan::LearningRecord;
using vortelan::ReadOutcome;
using vortelan::ReadPath;

bool same_record(const LearningRecord& a, const LearningRecord& b) {
    // The texts must be the same bytes of the file, not merely equal ones.
    return a.key.data() == b.key.data() && a.key.size() == b.key.size() && a.cell.data() == b.cell.data() &&
           a.cell.size() == b.cell.size() && std::memcmp(&a.weight, &b.weight, sizeof a.weight) == 0 &&
           std::memcmp(&a.count, &b.count, sizeof a.count) == 0;
}

struct Reading {
    std::vector<LearningRecord> records;
    ReadOutcome outcome;
};

Reading read(std::string_view bytes, ReadPath path) {
    Reading reading;
    reading.outcome = vortelan::read_records(bytes, path, [&](const LearningRecord& record) {
        reading.records.push_back(record);
    });
    return reading;
}

void check_read_paths(std::string_view bytes) {
    const Reading fast = read(bytes, ReadPath::Fast);
    const Reading general = read(bytes, ReadPath::GeneralOnly);
    if (fast.records.size() != general.records.size() || fast.outcome.records != general.outcome.records ||
        fast.outcome.reached_end != general.outcome.reached_end) {
        std::abort();
    }
    for (std::size_t i = 0; i < fast.records.size(); ++i) {
        if (!same_record(fast.records[i], general.records[i])) std::abort();
    }
    // Every record costs at least one byte, so the reading always ends.
    if (general.records.size() > size(bytes)) std::abort();
}

// What a scored move and a count leave of X's learning file.
struct Answer {
    vortelan::CellScores scores{};
    std::string key, cell;
    double weight = 0.0, count = 0.0;
    std::int64_t total = 0;
    std::string counted_key;
    bool operator==(const Answer& other) const {
        for (std::size_t i = 0; i < scores.size(); ++i) {
            if (std::bit_cast<std::uint64_t>(scores[i]) != std::bit_cast<std::uint64_t>(other.scores[i])) return false;
        }
        return key == other.key && cell == other.cell &&
               std::bit_cast<std::uint64_t>(weight) == std::bit_cast<std::uint64_t>(other.weight) &&
               std::bit_cast<std::uint64_t>(count) == std::bit_cast<std::uint64_t>(other.count) &&
               total == other.total && counted_key == other.counted_key;
    }
};

constexpr double kStart[] = {0.1, -3.75, 1e300, 7.0};

// No record reads as NaN, so a weight of NaN tells that none was read.
constexpr double kNoRecord = std::numeric_limits<double>::quiet_NaN();

Answer start_answer() {
    Answer answer;
    for (std::size_t i = 0; i < answer.scores.size(); ++i) answer.scores[i] = kStart[i % 4];
    answer.weight = kNoRecord;
    return answer;
}

Answer fresh(const vortelan::MemoryFolder& folder, std::string_view board_key) {
    Answer answer = start_answer();
    const auto file = folder.files.find(vortelan::kXLearningFile);
    if (file == folder.files.end()) return answer;
    if (const auto last = vortelan::add_learned_weights(file->second, board_key, answer.scores)) {
        answer.key = last->key;
        answer.cell = last->cell;
        answer.weight = last->weight;
        answer.count = last->count;
        answer.counted_key = last->key;
    }
    vortelan::read_records(file->second, ReadPath::Fast, [&](const LearningRecord& record) {
        answer.total = vortelan::add_rounded(answer.total, record.count);
    });
    return answer;
}

Answer indexed(vortelan::MemoryFolder& folder, vortelan::LearningIndexes& indexes, std::string_view board_key) {
    vortelan::GameState state;
    Answer answer = start_answer();
    state.board_key = std::string(board_key);
    state.x_move_score = answer.scores;
    state.x_learn_in_weight = kNoRecord;
    vortelan::score_from_learning_file_x(state, folder, indexes);
    answer.scores = state.x_move_score;
    if (!std::isnan(state.x_learn_in_weight)) {
        answer.key = state.x_learn_in_key;
        answer.cell = state.x_learn_in_cell;
        answer.weight = state.x_learn_in_weight;
        answer.count = state.x_learn_in_count;
    }
    vortelan::count_learned_records_x(state, folder, indexes);
    answer.total = state.learned_total;
    answer.counted_key = state.x_learn_in_key;
    return answer;
}

void check_index(std::string_view bytes) {
    std::uint64_t random = 14695981039346656037ULL;
    for (const char c : bytes) random = (random ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    auto draw = [&](std::uint64_t n) {
        random = random * 6364136223846793005ULL + 1442695040888963407ULL;
        return (random >> 33) % n;
    };
    vortelan::IndexLimits limits;
    limits.piece = 1 + draw(97);
    limits.shortest_tail = 1 + draw(8);
    if (draw(4) == 0) limits.most_entries = draw(4);
    // Whole readings in parts too, on a few threads.
    if (draw(2) == 0) {
        limits.parallel_from = 0;
        limits.threads = static_cast<unsigned>(2 + draw(3));
    }
    vortelan::MemoryFolder folder;
    vortelan::LearningIndexes indexes(limits);
    std::uint64_t inode = 1;
    const std::string name = vortelan::kXLearningFile;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t step = std::min<std::size_t>(1 + draw(60), bytes.size() - at);
        folder.append(name, bytes.substr(at, step));
        at += step;
        std::string& file = folder.files[name];
        switch (draw(12)) {
            case 0:
                file.resize(draw(file.size() + 1));
                break;
            case 1:
                if (!file.empty()) file[draw(file.size())] = "#XO\r\n,\"1\x1a"[draw(9)];
                break;
            case 2:
                folder.inodes[name] = ++inode;
                file = std::string(bytes.substr(draw(at + 1)));
                break;
            case 3:
                folder.files.erase(name);
                break;
            default:
                break;
        }
        std::vector<std::string> keys = {std::string(64, '#'), ""};
        const auto now = folder.files.find(name);
        if (now != folder.files.end()) {
            vortelan::read_records(now->second, ReadPath::Fast, [&](const LearningRecord& record) {
                if (keys.size() < 5) keys.emplace_back(record.key);
            });
        }
        for (const std::string& key : keys) {
            if (!(indexed(folder, indexes, key) == fresh(folder, key))) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_read_paths(bytes);
    check_index(bytes);
    return 0;
}
