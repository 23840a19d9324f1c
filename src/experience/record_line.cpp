#include "experience/record_line.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <system_error>

namespace vortelan {

void append_record_line(std::string& out, std::string_view key, std::string_view cell, std::int64_t weight,
                        std::int64_t count) {
    std::array<char, 24> digits{};
    auto append_number = [&](std::int64_t value) {
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out.append(digits.data(), end);
    };
    out += '"';
    out += key;
    out += "\",\"";
    out += cell;
    out += "\",";
    append_number(weight);
    out += ',';
    append_number(count);
    out += "\r\n";
}

namespace {

constexpr std::size_t kMostSignificantDigits = 256;

// The first byte from `from` on that is one of `stops`, or the size.
template <char... Stops>
std::size_t find_stop(std::string_view bytes, std::size_t from) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Stops)))), ...);
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    for (; i < n; ++i) {
        if (((p[i] == Stops) || ...)) return i;
    }
    return n;
}

// What a reading sees, shared by a cursor and its copies: the bytes held,
// from position `first` on, and where more come from once the last of
// them is read.
struct Source {
    std::string_view bytes;
    std::size_t first = 0;
    MoreBytes* more = nullptr;
    std::size_t pinned = std::string_view::npos;  // a cursor will read again from here
};

// The bytes of a file as a stream; a byte 26 ends it wherever it stands.
// Positions count from where the reading began.
class Cursor {
public:
    Cursor(Source& source, std::size_t pos) : source_(&source), pos_(pos) {}

    // The next byte, or -1 at the end of the file.
    int peek() const { return at_end() ? -1 : static_cast<unsigned char>(byte_at(pos_)); }
    bool at_end() const {
        if (pos_ < held_end() || pull()) return byte_at(pos_) == kEndOfFileByte;
        met_last_byte_ = true;
        return true;
    }
    // Whether the cursor, or a copy of it, looked past the last byte.
    bool met_last_byte() const { return met_last_byte_; }
    void take_met_last_byte(const Cursor& copy) { met_last_byte_ = met_last_byte_ || copy.met_last_byte_; }
    void advance() { ++pos_; }
    std::size_t pos() const { return pos_; }
    char byte_at(std::size_t pos) const { return source_->bytes[pos - source_->first]; }
    // Keeps the bytes from here while a copy reads on ahead.
    void pin() { source_->pinned = pos_; }
    void unpin() { source_->pinned = std::string_view::npos; }

    // Moves to the next byte held that is one of `stops` or a byte 26, or
    // to the end of the bytes held; true when it found one. Long fields
    // are passed over a block of bytes at a time.
    template <char... Stops>
    bool skip_to_held() {
        pos_ = source_->first + find_stop<Stops..., kEndOfFileByte>(source_->bytes, pos_ - source_->first);
        return pos_ < held_end();
    }
    // The same, reading on to a stop or the end of the file.
    template <char... Stops>
    void skip_to() {
        while (!skip_to_held<Stops...>() && pull()) {
        }
    }
    // More bytes once every byte held is read; false when none can come.
    bool pull() const {
        while (pos_ >= held_end()) {
            if (source_->more == nullptr ||
                !source_->more->more(source_->bytes, source_->first, std::min(pos_, source_->pinned))) {
                return false;
            }
        }
        return true;
    }

    void skip_blanks_and_tabs() {
        while (peek() == ' ' || peek() == '\t') advance();
    }

    // CR LF, LF CR, a lone CR and a lone LF are each one line end.
    void take_line_end() {
        const int first = peek();
        advance();
        const int second = peek();
        if ((first == '\r' && second == '\n') || (first == '\n' && second == '\r')) advance();
    }

    // Takes a comma or a line end when one is next.
    bool take_separator() {
        const int c = peek();
        if (c == ',') {
            advance();
            return true;
        }
        if (c == '\r' || c == '\n') {
            take_line_end();
            return true;
        }
        return false;
    }

    // Takes the next comma or line end and everything before it.
    void skip_past_separator() {
        skip_to<',', '\r', '\n'>();
        if (!at_end()) take_separator();
    }

private:
    std::size_t held_end() const { return source_->first + source_->bytes.size(); }

    Source* source_;
    std::size_t pos_;
    mutable bool met_last_byte_ = false;
};

// Where a text lies, counted from where the reading began.
struct Text {
    std::size_t from = 0;
    std::size_t to = 0;
};

bool read_text_field(Cursor& in, Text& value) {
    in.skip_blanks_and_tabs();
    if (in.at_end()) return false;
    if (in.peek() == '"') {
        in.advance();
        value.from = in.pos();
        in.skip_to<'"'>();
        value.to = in.pos();
        in.skip_past_separator();  // the closing quote and whatever follows it
        return true;
    }
    // Blanks and tabs before the separator are not part of the text; the
    // last other byte is found in each stretch of bytes held.
    value.from = in.pos();
    value.to = value.from;
    for (;;) {
        const std::size_t from = in.pos();
        const bool stopped = in.skip_to_held<',', '\r', '\n'>();
        std::size_t end = in.pos();
        while (end > from && (in.byte_at(end - 1) == ' ' || in.byte_at(end - 1) == '\t')) --end;
        if (end > from) value.to = end;
        if (stopped || !in.pull()) break;
    }
    if (!in.at_end()) in.take_separator();
    return true;
}

int digit_value(int c, int base) {
    int d = base;
    if (c >= '0' && c <= '9') {
        d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
    }
    return d < base ? d : -1;
}

// "&H", "&O" or "&B" and digits of that base. False when the value overflows.
bool read_based_number(Cursor& in, double& value) {
    in.advance();  // the ampersand
    int base = 0;
    switch (in.peek()) {
        case 'H':
        case 'h':
            base = 16;
            break;
        case 'O':
        case 'o':
            base = 8;
            break;
        case 'B':
        case 'b':
            base = 2;
            break;
        default:
            value = 0.0;
            return true;
    }
    in.advance();
    std::uint64_t n = 0;
    for (int d = digit_value(in.peek(), base); d >= 0; d = digit_value(in.peek(), base)) {
        const auto digit = static_cast<std::uint64_t>(d);
        if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / static_cast<std::uint64_t>(base))
            return false;
        n = n * static_cast<std::uint64_t>(base) + digit;
        in.advance();
    }
    value = static_cast<double>(n);
    return true;
}

// Sign, digits with a decimal point, and a D or E exponent. False when the
// number has too many significant digits or is too large for a double; one
// too small for a double reads as 0.
bool read_decimal_number(Cursor& in, double& value) {
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.advance();
    }
    // value = 0.significant x 10^(scale + exponent)
    std::array<char, kMostSignificantDigits> significant{};
    std::size_t digits = 0;
    std::int64_t scale = 0;
    bool any_digit = false;
    bool after_point = false;
    for (;;) {
        const int c = in.peek();
        if (c == '.' && !after_point) {
            after_point = true;
        } else if (c >= '0' && c <= '9') {
            any_digit = true;
            if (digits == 0 && c == '0') {
                if (after_point) --scale;
            } else {
                if (digits == significant.size()) return false;
                significant[digits++] = static_cast<char>(c);
                if (!after_point) ++scale;
            }
        } else {
            break;
        }
        in.advance();
    }
    if (!any_digit) {
        value = 0.0;
        return true;
    }
    std::int64_t exponent = 0;
    const int letter = in.peek();
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        in.advance();
        bool exponent_negative = false;
        if (in.peek() == '+' || in.peek() == '-') {
            exponent_negative = in.peek() == '-';
            in.advance();
        }
        // Far beyond the range of a double even against the leading zeros
        // of any file, and still clear of overflow.
        constexpr std::int64_t kFarBeyondRange = 100'000'000'000'000'000;
        while (in.peek() >= '0' && in.peek() <= '9') {
            if (exponent < kFarBeyondRange) exponent = exponent * 10 + (in.peek() - '0');
            in.advance();
        }
        if (exponent_negative) exponent = -exponent;
    }
    const double zero = negative ? -0.0 : 0.0;
    while (digits > 0 && significant[digits - 1] == '0') --digits;
    if (digits == 0) {
        value = zero;
        return true;
    }
    const std::int64_t power = scale + exponent;
    constexpr std::int64_t kBeyondDouble = 400;
    if (power > kBeyondDouble) return false;
    if (power < -kBeyondDouble) {
        value = zero;
        return true;
    }
    std::array<char, kMostSignificantDigits + 16> text{};
    char* out = text.data();
    *out++ = '0';
    *out++ = '.';
    for (std::size_t i = 0; i < digits; ++i) *out++ = significant[i];
    *out++ = 'e';
    out = std::to_chars(out, text.data() + text.size(), power).ptr;
    double parsed = 0.0;
    const auto result = std::from_chars(text.data(), out, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        if (power > 0) return false;
        parsed = 0.0;
    } else if (result.ec != std::errc{}) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

bool read_number_field(Cursor& in, double& value) {
    in.skip_blanks_and_tabs();
    if (in.at_end()) return false;
    // The number is read on a copy: the field is then passed over from its start.
    Cursor number = in;
    in.pin();
    const bool readable =
        number.peek() == '&' ? read_based_number(number, value) : read_decimal_number(number, value);
    in.take_met_last_byte(number);
    in.unpin();
    // The number holds no blank, comma or line end, so it is passed over
    // here, up to a separator, which is taken, or up to the first byte
    // after a blank, which is left to begin the next field.
    in.skip_to<',', '\r', '\n', ' '>();
    if (in.at_end() || in.take_separator()) return readable;
    while (in.peek() == ' ') in.advance();
    if (!in.at_end()) in.take_separator();
    return readable;
}

}  // namespace

namespace {

bool read_fields(Source& source, std::size_t& pos, Text& key, Text& cell, LearningRecord& read,
                 bool& met_last_byte) {
    Cursor in(source, pos);
    const bool whole = read_text_field(in, key) && read_text_field(in, cell) &&
                       read_number_field(in, read.weight) && read_number_field(in, read.count);
    met_last_byte = in.met_last_byte();
    if (whole) pos = in.pos();
    return whole;
}

}  // namespace

bool read_record_general(std::string_view bytes, std::size_t& pos, LearningRecord& record,
                         bool& met_last_byte, MoreBytes* more) {
    Source source{bytes, 0, more};
    Text key;
    Text cell;
    LearningRecord read;
    if (!read_fields(source, pos, key, cell, read, met_last_byte)) return false;
    read.key = source.bytes.substr(key.from, key.to - key.from);
    read.cell = source.bytes.substr(cell.from, cell.to - cell.from);
    record = read;
    return true;
}

bool measure_record(MoreBytes& more, std::size_t& end, bool& met_last_byte) {
    Source source{{}, 0, &more};
    Text key;
    Text cell;
    LearningRecord read;
    std::size_t pos = 0;
    const bool whole = read_fields(source, pos, key, cell, read, met_last_byte);
    end = pos;
    return whole;
}

bool read_record_general(std::string_view bytes, std::size_t& pos, LearningRecord& record) {
    bool met_last_byte = false;
    return read_record_general(bytes, pos, record, met_last_byte);
}

}  // namespace vortelan
