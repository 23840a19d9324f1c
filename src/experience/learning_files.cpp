#include "experience/learning_files.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <span>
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

// The bytes at the end of a file, read in pieces of fixed size, so the
// repair before an append costs the same however much the file holds.
class FileEnd {
public:
    explicit FileEnd(ReadableFile& file) : file_(file), size_(file.stamp().size) {}

    std::uint64_t size() const { return size_; }
    // True once a read has failed; every byte asked for after that is -1.
    bool failed() const { return failed_; }

    // The byte at `pos`; a piece is read to end at it, for scans towards the start.
    int at(std::uint64_t pos) {
        if (failed_) return -1;
        if (pos < piece_start_ || pos - piece_start_ >= piece_.size()) {
            const std::uint64_t start = pos + 1 > kPiece ? pos + 1 - kPiece : 0;
            if (!read(start, pos + 1, piece_)) return -1;
            piece_start_ = start;
        }
        return static_cast<unsigned char>(piece_[static_cast<std::size_t>(pos - piece_start_)]);
    }

    // The bytes from `from` to `to`, valid until the next call.
    std::optional<std::string_view> bytes(std::uint64_t from, std::uint64_t to) {
        if (failed_) return std::nullopt;
        if (from >= piece_start_ && to - piece_start_ <= piece_.size()) {
            return std::string_view(piece_).substr(static_cast<std::size_t>(from - piece_start_),
                                                   static_cast<std::size_t>(to - from));
        }
        if (!read(from, to, window_)) return std::nullopt;
        return std::string_view(window_);
    }

private:
    static constexpr std::uint64_t kPiece = 64 * 1024;

    bool read(std::uint64_t from, std::uint64_t to, std::string& into) {
        into.resize(static_cast<std::size_t>(to - from));
        std::size_t done = 0;
        while (done < into.size()) {
            const auto n = file_.read_at(from + done, std::span(into).subspan(done));
            if (!n || *n == 0) {  // failed, or the file shrank meanwhile
                failed_ = true;
                into.clear();
                return false;
            }
            done += *n;
        }
        return true;
    }

    ReadableFile& file_;
    std::uint64_t size_;
    std::string piece_;
    std::uint64_t piece_start_ = 0;
    std::string window_;
    bool failed_ = false;
};

// Blank lines, blanks and bytes 26 at the end of a file hold no record.
bool trailing_byte(int c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == kEndOfFileByte; }

struct RecordSpan {
    std::uint64_t start;
    std::uint64_t end;  // behind the separator that the reader took with the record
};

// The last record that the reader takes whole when it starts at `from` and
// goes on while a record starts before `content_end` (what starts later is
// made of trailing bytes alone). Each record is read from a window that
// grows until the record ends inside it; one longer than kLongestRecord is
// not taken, so memory stays bounded.
std::optional<RecordSpan> last_whole_record(FileEnd& file, std::uint64_t from, std::uint64_t content_end) {
    constexpr std::uint64_t kFirstWindow = 512;
    constexpr std::uint64_t kLongestRecord = 1024 * 1024;
    std::optional<RecordSpan> last;
    std::uint64_t pos = from;
    std::uint64_t window_start = from;
    std::uint64_t window_size = std::min(kFirstWindow, file.size() - from);
    auto window = file.bytes(window_start, window_start + window_size);
    while (window && pos < content_end) {
        std::size_t at = static_cast<std::size_t>(pos - window_start);
        LearningRecord record;
        const bool whole = read_record_general(*window, at, record);
        const bool window_at_end = window_start + window->size() == file.size();
        // A record that stops short of the window's end reads as in the whole file.
        if (whole && (at < window->size() || window_at_end)) {
            last = RecordSpan{pos, window_start + at};
            pos = last->end;
            continue;
        }
        if (window_at_end) break;
        const std::uint64_t held = window_start + window->size() - pos;
        if (held >= kLongestRecord) break;
        window_start = pos;
        window_size = std::min({std::max(2 * held, 2 * window_size), kLongestRecord, file.size() - pos});
        window = file.bytes(window_start, window_start + window_size);
    }
    return last;
}

// What the end of a file needs before more lines can follow it: keep the
// first `keep` bytes, then append `line_end`.
struct Repair {
    std::uint64_t keep;
    std::string_view line_end;
};

// True when the first `keep` bytes of a record's own bytes and a CR LF read
// as the same record, which takes the CR LF as its line end.
bool same_record_with_line_end(std::string_view bytes, std::size_t keep, const LearningRecord& record) {
    std::string line(bytes.substr(0, keep));
    line += "\r\n";
    std::size_t pos = 0;
    LearningRecord again;
    const auto same_number = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    return read_record_general(line, pos, again) && pos == line.size() && again.key == record.key &&
           again.cell == record.cell && same_number(again.weight, record.weight) &&
           same_number(again.count, record.count);
}

// A last record that took a LF as its line end can be followed as it is, and
// one cut between CR and LF gets its LF. Otherwise what follows its count
// goes (a comma, blanks, the CR of a LF CR) and it gets CR LF. Each cut is
// tried on the record's own bytes, so it reads as before whatever it holds.
std::optional<Repair> repair_after(FileEnd& file, const RecordSpan& last) {
    const auto view = file.bytes(last.start, last.end);
    if (!view) return std::nullopt;
    const std::string bytes(*view);
    std::size_t read_to = 0;
    LearningRecord record;
    if (!read_record_general(bytes, read_to, record) || read_to != bytes.size()) return std::nullopt;
    const std::size_t n = bytes.size();
    if (bytes.ends_with('\n')) return Repair{last.end, ""};
    if (bytes.ends_with('\r') && same_record_with_line_end(bytes, n - 1, record))
        return Repair{last.end, "\n"};
    std::array<std::size_t, 6> cuts{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t cut = n - std::min(n, i);
        std::size_t trimmed = cut;
        while (trimmed > 0 && (bytes[trimmed - 1] == ' ' || bytes[trimmed - 1] == '\t')) --trimmed;
        cuts[2 * i] = trimmed;
        cuts[2 * i + 1] = cut;
    }
    std::sort(cuts.begin(), cuts.end());
    for (const std::size_t cut : cuts) {
        if (same_record_with_line_end(bytes, cut, record)) return Repair{last.start + cut, "\r\n"};
    }
    return std::nullopt;
}

// Reads back from the end of the file to its last whole record. Each line is
// taken to begin a record, as in every file the program kept. What follows
// that record goes: a cut-off record, a stray field, blanks, blank lines, and
// a byte 26 with no record after it. A byte 26 with a record after it on its
// line is the user's and stays with that record. Nothing when a read fails.
std::optional<Repair> plan_repair(FileEnd& file) {
    std::uint64_t end = file.size();
    for (;;) {
        std::uint64_t content_end = end;
        while (content_end > 0 && trailing_byte(file.at(content_end - 1))) --content_end;
        std::uint64_t line_start = content_end;
        std::optional<std::uint64_t> last_26;
        for (int c = 0; line_start > 0 && (c = file.at(line_start - 1)) != '\r' && c != '\n' && c != -1;
             --line_start) {
            if (c == kEndOfFileByte && !last_26) last_26 = line_start - 1;
        }
        if (file.failed()) return std::nullopt;
        if (content_end == 0) return Repair{0, ""};
        const auto last = last_whole_record(file, last_26 ? *last_26 + 1 : line_start, content_end);
        if (last) return repair_after(file, *last);
        if (file.failed()) return std::nullopt;
        end = last_26 ? *last_26 : line_start;
    }
}

// The last bytes of what a repair would take away, to see whether they stay as they are.
std::optional<std::string> bytes_before_end(ReadableFile& file, std::uint64_t from, std::uint64_t end) {
    constexpr std::uint64_t kCompared = 64 * 1024;
    from = std::max(from, end > kCompared ? end - kCompared : 0);
    std::string bytes(static_cast<std::size_t>(end - from), '\0');
    if (!read_exactly(file, from, bytes)) return std::nullopt;
    return bytes;
}

// A crash, a full disk or another program can leave the file ending in part
// of a line, or in bytes that would put every record appended after them out
// of step or out of reach. The file is cut just after its last whole record,
// which gets its line end. The end may also be another writer's record still
// landing: it is mended only once it has stayed the same for a moment, and
// left alone while it keeps changing. False when the end was not mended.
bool end_file_at_line_end(AppendableFile& file) {
    constexpr auto kSettling = std::chrono::milliseconds(30);
    constexpr int kMostWaits = 33;  // about a second
    for (int waits = 0;; ++waits) {
        const FileStamp seen = file.stamp();
        std::optional<Repair> repair;
        {
            FileEnd end(file);
            repair = plan_repair(end);
        }
        if (!repair) return false;
        if (repair->keep >= seen.size && repair->line_end.empty()) return true;
        const auto tail = bytes_before_end(file, repair->keep, seen.size);
        if (!tail || waits == kMostWaits) return false;
        file.pause(kSettling);
        if (!file.refresh()) return false;
        if (file.stamp() != seen || bytes_before_end(file, repair->keep, seen.size) != tail) continue;
        if (repair->keep < seen.size && !file.truncate(repair->keep)) return false;
        if (repair->line_end.empty() || file.append(repair->line_end)) return file.refresh();
        return false;
    }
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

void learn_win(GameState& state, Folder& folder, LearningIndexes* indexes, Side winner, Side file_side) {
    const SideFile file = side_file(file_side);
    state.*file.name_value = file.name;
    // Opening creates a missing file, whatever the game yields; a file that
    // cannot be opened receives nothing.
    const auto learning_file = folder.open_for_appending(file.name);
    if (!learning_file) return;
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
    if (!end_file_at_line_end(*learning_file)) return;
    LearningFileIndex* index = indexes != nullptr ? &indexes->of(file_side, folder) : nullptr;
    if (index != nullptr) index->catch_up(folder, *learning_file);
    const std::uint64_t at = learning_file->stamp().size;
    if (!learning_file->append(lines)) {
        // Undone unless another writer appended meanwhile: then what is left is mended.
        if (learning_file->refresh()) end_file_at_line_end(*learning_file);
        return;
    }
    if (index != nullptr && learning_file->refresh()) index->note_own_append(folder, *learning_file, at, lines);
}

}  // namespace vortelan
