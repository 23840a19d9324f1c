#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bytes for a reading that has come to the last byte it holds.
class MoreBytes {
public:
    // Makes `bytes` hold more bytes after the ones held; `first` is the
    // position of bytes[0], counted from where the reading began, and
    // the bytes before `keep_from` may be dropped. False when no more can
    // come. Either way `bytes` and `first` then show the bytes held.
    virtual bool more(std::string_view& bytes, std::size_t& first, std::size_t keep_from) = 0;

protected:
    ~MoreBytes() = default;
};

// Reads the record that begins at `pos` by the general field rules and moves
// `pos` behind it. False when the record cannot be read; `pos` is then left alone.
bool read_record_general(std::string_view bytes, std::size_t& pos, LearningRecord& record);
// The same, telling in `met_last_byte` whether the reading looked past the
// last byte: only then could bytes after them read otherwise. With `more`,
// which must keep every byte, the reading asks it for the bytes after the
// last one instead, so a record longer than the bytes held is read once;
// the record's texts then point into the bytes it last gave.
bool read_record_general(std::string_view bytes, std::size_t& pos, LearningRecord& record,
                         bool& met_last_byte, MoreBytes* more = nullptr);
// Reads the record that begins where the bytes from `more` begin, as
// read_record_general does, holding no more bytes at once than a field
// must read twice: whether it is whole, and in `end` where it ends. No texts.
bool measure_record(MoreBytes& more, std::size_t& end, bool& met_last_byte);

namespace detail {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// True when none of the 64 bytes is a double quote or a byte 26.
inline bool plain_key_bytes(const char* p) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i end = _mm_set1_epi8(kEndOfFileByte);
    __m128i odd = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, end)));
    }
    return _mm_movemask_epi8(odd) == 0;
#else
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '"' || p[i] == kEndOfFileByte) return false;
    }
    return true;
#endif
}

}  // namespace detail

// True when two 64-byte keys are equal.
inline bool same_key(const char* a, const char* b) {
#if defined(__SSE2__)
    int equal = 0xFFFF;
    for (int i = 0; i < 64; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        equal &= _mm_movemask_epi8(_mm_cmpeq_epi8(x, y));
    }
    return equal == 0xFFFF;
#else
    return std::memcmp(a, b, 64) == 0;
#endif
}

// Reads the record at `pos` when its line has the written form: a quoted
// 64-byte key and 2-byte cell, a weight of one or two digits, a count of one
// digit, CR LF. Any other byte, and the general reader takes this record
// instead. What it accepts reads back exactly as the general reader reads it.
inline bool read_record_fast(std::string_view bytes, std::size_t& pos, LearningRecord& record) {
    const std::size_t left = bytes.size() - pos;
    if (left < 77) return false;
    const char* p = bytes.data() + pos;
    if (p[0] != '"' || p[65] != '"' || p[66] != ',' || p[67] != '"' || p[70] != '"' || p[71] != ',') {
        return false;
    }
    // A quote would end a text early, a byte 26 the file.
    if (!detail::plain_key_bytes(p + 1) || p[68] == '"' || p[68] == kEndOfFileByte || p[69] == '"' ||
        p[69] == kEndOfFileByte) {
        return false;
    }
    if (!detail::is_digit(p[72])) return false;
    double weight = p[72] - '0';
    std::size_t i = 73;
    if (detail::is_digit(p[73])) {
        if (left < 78) return false;
        weight = weight * 10 + (p[73] - '0');
        i = 74;
    }
    if (p[i] != ',' || !detail::is_digit(p[i + 1]) || p[i + 2] != '\r' || p[i + 3] != '\n') return false;
    record.key = std::string_view(p + 1, 64);
    record.cell = std::string_view(p + 68, 2);
    record.weight = weight;
    record.count = p[i + 1] - '0';
    pos += i + 4;
    return true;
}

enum class ReadPath : std::uint8_t { Fast, GeneralOnly };

struct ReadOutcome {
    std::uint64_t records = 0;
    // False when the reading ended at a record that cannot be read.
    bool reached_end = true;
    LearningRecord last;  // the last record read, when there was one
};

// Reads the records of a learning file in order, calling visit(record) for
// each whole record, until the end of the file or a record that cannot be read.
template <class Visit>
ReadOutcome read_records(std::string_view bytes, ReadPath path, Visit&& visit) {
    ReadOutcome outcome;
    std::size_t pos = 0;
    LearningRecord& record = outcome.last;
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
