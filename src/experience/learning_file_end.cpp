#include "experience/learning_file_end.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <span>
#include <string>

#include "experience/record_line.hpp"
#include "experience/record_stream.hpp"

namespace vortelan {

namespace {

// The bytes at the end of a file, read in pieces of fixed size, so the
// repair before an append costs the same however much the file holds.
class FileEnd {
public:
    explicit FileEnd(ReadableFile& file) : file_(file), size_(file.stamp().size) {}

    ReadableFile& file() { return file_; }
    std::uint64_t size() const { return size_; }
    // True once a read has failed; nothing is read after that.
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

    // The bytes of a piece that ends at `end`, for scans towards the start.
    std::optional<std::string_view> piece_before(std::uint64_t end) {
        if (failed_) return std::nullopt;
        if (end <= piece_start_ || end - piece_start_ > piece_.size()) {
            const std::uint64_t start = end > kPiece ? end - kPiece : 0;
            if (!read(start, end, piece_)) return std::nullopt;
            piece_start_ = start;
        }
        return std::string_view(piece_).substr(0, static_cast<std::size_t>(end - piece_start_));
    }

    // Reads the bytes from `from` to `to` into `into`, whose room stays.
    bool read(std::uint64_t from, std::uint64_t to, std::string& into) {
        if (failed_) return false;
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

private:
    static constexpr std::uint64_t kPiece = 64 * 1024;

    ReadableFile& file_;
    std::uint64_t size_;
    std::string piece_;
    std::uint64_t piece_start_ = 0;
    bool failed_ = false;
};

// Blank lines, blanks and bytes 26 at the end of a file hold no record.
bool trailing_byte(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == kEndOfFileByte; }

// A run of trailing bytes after a line's content.
struct Trail {
    std::uint64_t content_end = 0;  // where the run begins
    // Behind the run's first line end, taken as the reader takes one, when
    // that holds a line feed: a lone CR may be half of a CR LF whose writer died.
    std::optional<std::uint64_t> past_line_feed;
};

// The run of trailing bytes that ends at `end`. Going back, its first line
// end is the last one met; a CR or LF met just before, right after it and
// the other of the two, is taken with it.
std::optional<Trail> trail_before(FileEnd& file, std::uint64_t end) {
    std::optional<std::uint64_t> line_end;
    char line_end_byte = 0;
    bool two_bytes = false;
    while (end > 0) {
        const auto piece = file.piece_before(end);
        if (!piece) return std::nullopt;
        const std::uint64_t start = end - piece->size();
        std::size_t i = piece->size();
        for (; i > 0 && trailing_byte((*piece)[i - 1]); --i) {
            const char c = (*piece)[i - 1];
            if (c != '\r' && c != '\n') continue;
            const std::uint64_t at = start + i - 1;
            two_bytes = line_end == at + 1 && line_end_byte != c;
            line_end = at;
            line_end_byte = c;
        }
        end = start + i;
        if (i > 0) break;
    }
    Trail trail{end, std::nullopt};
    if (line_end && (line_end_byte == '\n' || two_bytes)) {
        trail.past_line_feed = *line_end + (two_bytes ? 2 : 1);
    }
    return trail;
}

// Where the line that holds the byte before `end` begins, with the last
// byte 26 between there and `end`.
std::optional<std::uint64_t> line_start_before(FileEnd& file, std::uint64_t end,
                                               std::optional<std::uint64_t>& last_26) {
    while (end > 0) {
        const auto piece = file.piece_before(end);
        if (!piece) return std::nullopt;
        const char* bytes = piece->data();
        const std::size_t n = piece->size();
        const std::uint64_t start = end - n;
        const auto after = [&](const void* found) {
            return found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - bytes) + 1;
        };
        const std::size_t line = std::max(after(::memrchr(bytes, '\r', n)), after(::memrchr(bytes, '\n', n)));
        if (!last_26) {
            if (const void* found = ::memrchr(bytes + line, kEndOfFileByte, n - line)) last_26 = start + after(found) - 1;
        }
        if (line > 0) return start + line;
        end = start;
    }
    return 0;
}

struct RecordSpan {
    std::uint64_t start;
    std::uint64_t end;  // behind the separator that the reader took with the record
};

struct WholeRecords {
    std::optional<RecordSpan> first;
    std::optional<RecordSpan> last;
};

// The first and the last record that the reader takes whole when it starts
// at `from` and goes on while a record starts before `content_end` (what
// starts later is made of trailing bytes alone), however long they are. The
// records are read in pieces: only a record longer than a piece is held whole.
WholeRecords whole_records(FileEnd& file, std::uint64_t from, std::uint64_t content_end) {
    RecordStream stream(file.file(), from, file.size());
    WholeRecords whole;
    LearningRecord record;
    for (std::uint64_t start = from; start < content_end && stream.next(record); start = stream.offset()) {
        whole.last = RecordSpan{start, stream.offset()};
        if (!whole.first) whole.first = whole.last;
    }
    if (stream.end() == RecordStream::End::ReadFailed || stream.came_up_short()) file.fail();
    return whole;
}

// A record's own bytes, with room for a CR LF after any cut of them, so
// that each cut is tried in place on the one copy of a long record.
class RecordBytes {
public:
    // Reads the bytes and the record they hold, which takes all of them.
    bool read(FileEnd& file, const RecordSpan& span) {
        const auto n = static_cast<std::size_t>(span.end - span.start);
        bytes_.reserve(n + 2);
        if (!file.read(span.start, span.end, bytes_)) return false;
        std::size_t read_to = 0;
        if (!read_record_general(bytes_, read_to, record_) || read_to != n) return false;
        key_from_ = static_cast<std::size_t>(record_.key.data() - bytes_.data());
        cell_from_ = static_cast<std::size_t>(record_.cell.data() - bytes_.data());
        bytes_.append("\r\n");  // the room; never part of the record
        size_ = n;
        return true;
    }

    std::string_view view() const { return std::string_view(bytes_).substr(0, size_); }

    // True when the first `keep` bytes and a CR LF read as the same record,
    // which takes the CR LF as its line end.
    bool same_with_line_end(std::size_t keep) {
        const std::array<char, 2> saved{bytes_[keep], bytes_[keep + 1]};
        bytes_[keep] = '\r';
        bytes_[keep + 1] = '\n';
        const std::string_view line = std::string_view(bytes_).substr(0, keep + 2);
        std::size_t pos = 0;
        LearningRecord again;
        const auto same_number = [](double a, double b) {
            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        };
        const bool same = read_record_general(line, pos, again) && pos == line.size() &&
                          same_as_before(again.key, key_from_, record_.key.size(), keep, saved) &&
                          same_as_before(again.cell, cell_from_, record_.cell.size(), keep, saved) &&
                          same_number(again.weight, record_.weight) && same_number(again.count, record_.count);
        bytes_[keep] = saved[0];
        bytes_[keep + 1] = saved[1];
        return same;
    }

private:
    // Whether `text` is what stood at [from, from + size) before the two
    // bytes at `patched` were replaced; those were `saved`.
    bool same_as_before(std::string_view text, std::size_t from, std::size_t size, std::size_t patched,
                        const std::array<char, 2>& saved) const {
        if (text.size() != size) return false;
        for (std::size_t i = 0; i < size;) {
            const std::size_t at = from + i;
            if (at == patched || at == patched + 1) {
                if (text[i] != saved[at - patched]) return false;
                ++i;
                continue;
            }
            const std::size_t run_end = patched > at ? std::min(size, patched - from) : size;
            if (std::memcmp(text.data() + i, bytes_.data() + at, run_end - i) != 0) return false;
            i = run_end;
        }
        return true;
    }

    std::string bytes_;
    std::size_t size_ = 0;
    LearningRecord record_;  // its texts point into `bytes_`, as first read
    std::size_t key_from_ = 0;
    std::size_t cell_from_ = 0;
};

// A last record that took a LF as its line end can be followed as it is, and
// one cut between CR and LF gets its LF. Otherwise what follows its count
// goes (a comma, blanks, the CR of a LF CR) and it gets CR LF. Each cut is
// tried on the record's own bytes, so it reads as before whatever it holds.
std::optional<EndRepair> repair_after(FileEnd& file, const RecordSpan& last) {
    RecordBytes record;
    if (!record.read(file, last)) return std::nullopt;
    const std::string_view bytes = record.view();
    const std::size_t n = bytes.size();
    if (bytes.ends_with('\n')) return EndRepair{last.end, ""};
    if (bytes.ends_with('\r') && record.same_with_line_end(n - 1)) return EndRepair{last.end, "\n"};
    std::array<std::size_t, 6> cuts{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t cut = n - std::min(n, i);
        std::size_t trimmed = cut;
        while (trimmed > 0 && (bytes[trimmed - 1] == ' ' || bytes[trimmed - 1] == '\t')) --trimmed;
        cuts[2 * i] = trimmed;
        cuts[2 * i + 1] = cut;
    }
    std::sort(cuts.begin(), cuts.end());
    // A cut tried once is not tried again: each try reads the whole record.
    const auto tried = std::unique(cuts.begin(), cuts.end());
    for (auto cut = cuts.begin(); cut != tried; ++cut) {
        if (record.same_with_line_end(*cut)) return EndRepair{last.start + *cut, "\r\n"};
    }
    return std::nullopt;
}

// The size of the record as the game writes it, but for its line end, that
// begins `bytes`, or 0: a quoted position of 64 cells, a quoted cell name, a
// whole-number weight (at most the 19 digits of the game's weights) and a
// count of 1.
std::size_t written_record_size(std::string_view bytes) {
    constexpr std::size_t kWeightFrom = 72;
    constexpr std::size_t kMostWeightDigits = 19;
    if (bytes.size() <= kWeightFrom) return 0;
    const auto cells = bytes.substr(1, 64);
    if (bytes[0] != '"' || bytes.substr(65, 3) != "\",\"" || bytes.substr(70, 2) != "\"," ||
        cells.find_first_not_of("#XO") != std::string_view::npos || bytes[68] < 'A' || bytes[68] > 'H' ||
        bytes[69] < '1' || bytes[69] > '8') {
        return 0;
    }
    const auto digit_at = [&](std::size_t i) {
        return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9';
    };
    std::size_t end = kWeightFrom;
    while (end - kWeightFrom <= kMostWeightDigits && digit_at(end)) ++end;
    const std::size_t digits = end - kWeightFrom;
    if (digits == 0 || digits > kMostWeightDigits || bytes.substr(end, 2) != ",1") return 0;
    return end + 2;
}

// Whether the line from `line_start`, whose content ends at `content_end`,
// begins with a record as the game writes it whose count field holds the 1
// alone: the content ends there, or a comma or a blank ends the field. The
// reader then reads that record as written.
bool leads_with_written_record(FileEnd& file, std::uint64_t line_start, std::uint64_t content_end) {
    constexpr std::uint64_t kLongestAndOneByte = 72 + 19 + 2 + 1;  // up to 19 weight digits, then ",1"
    std::string bytes;
    if (!file.read(line_start, std::min(content_end, line_start + kLongestAndOneByte), bytes)) return false;
    const std::size_t size = written_record_size(bytes);
    return size > 0 && (size == content_end - line_start || bytes[size] == ',' || bytes[size] == ' ' ||
                        bytes[size] == '\t');
}

// plan_end_repair, on pieces of the end.
std::optional<EndRepair> plan_repair(FileEnd& file) {
    std::uint64_t end = file.size();
    for (;;) {
        const auto trail = trail_before(file, end);
        std::optional<std::uint64_t> last_26;
        const auto line_start = trail ? line_start_before(file, trail->content_end, last_26) : std::nullopt;
        if (!line_start) return std::nullopt;
        if (trail->content_end == 0) return EndRepair{0, ""};
        const std::uint64_t from = last_26 ? *last_26 + 1 : *line_start;
        const WholeRecords records = whole_records(file, from, trail->content_end);
        if (records.last && records.last->end == trail->past_line_feed) {
            return repair_after(file, *records.last);
        }
        if (records.first && from == *line_start &&
            leads_with_written_record(file, *line_start, trail->content_end)) {
            return repair_after(file, *records.first);
        }
        if (file.failed()) return std::nullopt;
        end = last_26 ? *last_26 : *line_start;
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

}  // namespace

std::optional<EndRepair> plan_end_repair(ReadableFile& file) {
    FileEnd end(file);
    return plan_repair(end);
}

EndMending end_file_at_line_end(AppendableFile& file) {
    constexpr auto kSettling = std::chrono::milliseconds(30);
    // Under a second in all, less than another copy waits for the lock: a
    // copy waiting here never makes another give the lock up and mend the
    // same end at once.
    constexpr int kMostWaits = 25;
    for (int waits = 0;; ++waits) {
        const FileStamp seen = file.stamp();
        const std::optional<EndRepair> repair = plan_end_repair(file);
        if (!repair) return EndMending::left;
        if (repair->keep >= seen.size && repair->line_end.empty()) return EndMending::whole;
        if (!file.locked()) return EndMending::left;
        const auto tail = bytes_before_end(file, repair->keep, seen.size);
        if (!tail || waits == kMostWaits) return EndMending::left;
        file.pause(kSettling);
        if (!file.refresh()) return EndMending::left;
        if (file.stamp() != seen || bytes_before_end(file, repair->keep, seen.size) != tail) continue;
        const bool mended = file.cut_and_end_line(repair->keep, repair->line_end);
        return mended && file.refresh() ? EndMending::mended : EndMending::left;
    }
}

}  // namespace vortelan
