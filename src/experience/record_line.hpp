#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vortelan {

// Appends one learning-file line: "KEY","CELL",WEIGHT,COUNT then CR LF.
void append_record_line(std::string& out, std::string_view key, std::string_view cell, std::int64_t weight,
                        std::int64_t count);

// One record as read back. The texts point into the bytes that were read.
struct LearningRecord {
    std::string_view key;
    std::string_view cell;
    double weight = 0.0;
    double count = 0.0;
};

inline constexpr char kEndOfFileByte = 26;

// True when nothing is left to read: every byte is read, or a byte 26 is next.
inline bool at_end_of_file(std::string_view bytes, std::size_t pos) {
    return pos >= bytes.size() || bytes[pos] == kEndOfFileByte;
}

// Reads the record that begins at `pos` by the general field rules and moves
// `pos` behind it. False when the record cannot be read; `pos` is then left alone.
bool read_record_general(std::string_view bytes, std::size_t& pos, LearningRecord& record);

namespace detail {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Nonzero when some byte of `word` equals `c` (no false alarms).
inline std::uint64_t has_byte(std::uint64_t word, char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
    return (x - ones) & ~x & highs;
}

// Up to 9 digits from p[i]; 0 digits or a tenth one fails.
inline bool read_digits(const char* p, std::size_t& i, std::size_t end, double& value) {
    std::uint32_t n = 0;
    const std::size_t first = i;
    while (i < end && is_digit(p[i])) {
        if (i - first == 9) return false;
        n = n * 10 + static_cast<std::uint32_t>(p[i] - '0');
        ++i;
    }
    value = n;
    return i != first;
}

}  // namespace detail

// Reads the record at `pos` when its line has the written form: a quoted
// 64-byte key and 2-byte cell, digits, digits, CR LF. Any other byte, and the
// general reader takes this record instead. What it accepts reads back
// exactly as the general reader reads it.
inline bool read_record_fast(std::string_view bytes, std::size_t& pos, LearningRecord& record) {
    constexpr std::size_t kShortestLine = 77;
    const std::size_t left = bytes.size() - pos;
    if (left < kShortestLine) return false;
    const char* p = bytes.data() + pos;
    if (p[0] != '"' || p[65] != '"' || p[66] != ',' || p[67] != '"' || p[70] != '"' || p[71] != ',')
        return false;
    // A quote would end a text early, a byte 26 the file.
    std::uint64_t odd = 0;
    for (std::size_t i = 1; i < 65; i += 8) {
        const std::uint64_t word = detail::load_word(p + i);
        odd |= detail::has_byte(word, '"') | detail::has_byte(word, kEndOfFileByte);
    }
    odd |= static_cast<std::uint64_t>(p[68] == '"' || p[68] == kEndOfFileByte || p[69] == '"' ||
                                      p[69] == kEndOfFileByte);
    if (odd != 0) return false;
    std::size_t i = 72;
    double weight = 0.0;
    double count = 0.0;
    if (!detail::read_digits(p, i, left, weight) || i >= left || p[i] != ',') return false;
    ++i;
    if (!detail::read_digits(p, i, left, count) || i + 1 >= left || p[i] != '\r' || p[i + 1] != '\n') {
        return false;
    }
    record.key = std::string_view(p + 1, 64);
    record.cell = std::string_view(p + 68, 2);
    record.weight = weight;
    record.count = count;
    pos += i + 2;
    return true;
}

enum class ReadPath : std::uint8_t { Fast, GeneralOnly };

struct ReadOutcome {
    std::uint64_t records = 0;
    // False when the reading ended at a record that cannot be read.
    bool reached_end = true;
};

// Reads the records of a learning file in order, calling visit(record) for
// each whole record, until the end of the file or a record that cannot be read.
template <class Visit>
ReadOutcome read_records(std::string_view bytes, ReadPath path, Visit&& visit) {
    ReadOutcome outcome;
    std::size_t pos = 0;
    LearningRecord record;
    while (!at_end_of_file(bytes, pos)) {
        const bool fast = path == ReadPath::Fast && read_record_fast(bytes, pos, record);
        if (!fast && !read_record_general(bytes, pos, record)) {
            outcome.reached_end = false;
            break;
        }
        ++outcome.records;
        visit(static_cast<const LearningRecord&>(record));
    }
    return outcome;
}

}  // namespace vortelan
