#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text_screen.hpp"

namespace vortelan {

// Keys of the line editor besides the printable characters 32..126.
inline constexpr char kBackspaceKey = '\b';
inline constexpr char kEnterKey = '\r';

enum class EntryKind : std::uint8_t { Text, Int64, Int16 };

// One entry of the line input, fed key by key, echoed at the screen's cursor.
//
// Keys that are refused leave the entry and the screen unchanged:
// - any key other than 32..126, Backspace and Enter;
// - a printable key once the entry holds 255 characters;
// - text: a comma, except inside a quoted entry (one whose first character is
//   a double quote) before its closing quote; any printable key after that
//   closing quote;
// - integers: anything but a digit, or a "-" that is not the first character,
//   and a digit that would take the value out of the type's range
//   (-9223372036854775808..9223372036854775807 or -32768..32767).
// Backspace removes the last character typed (none is refused by it); Enter
// ends the entry and the line.
class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 255;

    explicit LineEditor(EntryKind kind) : kind_(kind) {}

    // Takes one key; true once Enter has ended the entry (later keys are ignored).
    bool press(char key, TextScreen& screen);
    // Whether `press` would change the entry.
    bool accepts(char key) const;

    bool finished() const { return finished_; }
    const std::string& typed() const { return typed_; }

    // The entry as delivered: a text as typed, or without its quotes when it
    // begins with one (up to the closing quote); an integer's value, 0 when
    // nothing or only "-" was typed.
    std::string text() const;
    std::int64_t int64_value() const;
    std::int16_t int16_value() const;

private:
    bool accepts_character(char key) const;
    bool quoted_entry_closed() const;

    EntryKind kind_;
    std::string typed_;
    bool finished_ = false;
};

}  // namespace vortelan
