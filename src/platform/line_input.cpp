/*
 * Builds one input entry from single keys, turning a bad key away before it is stored rather than
 * checking the finished text. press asks accepts about each key, then changes the typed string and
 * the screen together, so the two stay in step. The value readers rely on that filter: they
 * convert the stored characters with no range checks of their own.
 */
#include "platform/line_input.hpp"

#include <limits>

namespace vortelan {

namespace {

// Whether `digits` (decimal, no sign) stays within the magnitude a value of
// the given sign may have: `max` for a positive value, `max` + 1 for a negative one.
bool magnitude_fits(std::string_view digits, bool negative, std::uint64_t max) {
    const std::uint64_t limit = negative ? max + 1 : max;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, so value never passes limit or wraps. With limit 32767
        // and value 3276, digit 7 gives (32767 - 7) / 10 = 3276 and passes, while digit 8 gives
        // 3275 and is refused.
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::uint64_t max_of(EntryKind kind) {
    return kind == EntryKind::Int16 ? std::numeric_limits<std::int16_t>::max()
                                    : std::numeric_limits<std::int64_t>::max();
}

// The value of a valid integer entry; the entry's own checks keep it in range.
std::int64_t value_of(std::string_view typed) {
    const bool negative = !typed.empty() && typed.front() == '-';
    if (negative) typed.remove_prefix(1);
    std::uint64_t magnitude = 0;
    for (char c : typed) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    // Two's complement keeps the most negative value exact.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace

bool LineEditor::quoted_entry_closed() const {
    return typed_.size() >= 2 && typed_.front() == '"' && typed_.find('"', 1) != std::string::npos;
}

bool LineEditor::accepts_character(char key) const {
    if (key < 32 || key > 126 || typed_.size() >= kMaxLength) return false;
    if (kind_ == EntryKind::Text) {
        if (quoted_entry_closed()) return false;
        const bool in_quotes = !typed_.empty() && typed_.front() == '"';
        return key != ',' || in_quotes;
    }
    if (key == '-') return typed_.empty();
    if (key < '0' || key > '9') return false;
    const bool negative = !typed_.empty() && typed_.front() == '-';
    const std::string digits = (negative ? typed_.substr(1) : typed_) + key;
    return magnitude_fits(digits, negative, max_of(kind_));
}

bool LineEditor::accepts(char key) const {
    if (finished_) return false;
    if (key == kEnterKey) return true;
    // Refusing Backspace on an empty entry is what keeps the pop_back in press valid.
    if (key == kBackspaceKey) return !typed_.empty();
    return accepts_character(key);
}

bool LineEditor::press(char key, TextScreen& screen) {
    if (!accepts(key)) return finished_;
    if (key == kEnterKey) {
        finished_ = true;
        screen.end_line();
    } else if (key == kBackspaceKey) {
        typed_.pop_back();
        screen.erase_back();
    } else {
        typed_ += key;
        screen.print_text(std::string_view(&key, 1));
    }
    return finished_;
}

std::string LineEditor::text() const {
    if (typed_.empty() || typed_.front() != '"') return typed_;
    const auto close = typed_.find('"', 1);
    // The count is close - 1 because the copy starts at index 1: for "ab" typed with both quotes,
    // close is 3 and two characters are taken.
    return typed_.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

std::int64_t LineEditor::int64_value() const { return kind_ == EntryKind::Text ? 0 : value_of(typed_); }

// The narrowing loses nothing for an Int16 entry, whose digits were held to that range key by key.
std::int16_t LineEditor::int16_value() const { return static_cast<std::int16_t>(int64_value()); }

}  // namespace vortelan
