#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace vortelan {

// The text screen as cells and a cursor, with no window behind it.
class TextScreen final : public Screen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 30;
    static constexpr int kScrollRows = 29;  // printing below this row scrolls

    TextScreen();

    void clear_screen() override;
    void print_text(std::string_view text) override;
    void print_item(std::string_view item) override;
    void end_line() override;
    void tab_to_column(int n) override;

    // Removes the character before the cursor and moves back onto its cell; at
    // column 1 that is the last cell of the row above (line editing of an
    // entry that wrapped).
    void erase_back();
    // Writes a text on a given row from column 1, leaving the cursor alone.
    void put_row(int row, std::string_view text);

    // 1-based cursor. Column 81 means the row is full and the cursor is held
    // at its end: the next character or line end moves to the next row.
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

    // Row r (1..30) as 80 characters.
    std::string_view row(int r) const;
    char at(int r, int c) const;

private:
    void next_row();

    std::array<std::array<char, kColumns>, kRows> cells_{};
    int row_ = 1;
    int column_ = 1;
};

}  // namespace vortelan
