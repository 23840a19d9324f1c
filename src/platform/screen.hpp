#pragma once

#include <string_view>

namespace vortelan {

// Text output at a cursor on the 80 x 30 text screen.
class Screen {
public:
    virtual ~Screen() = default;

    // Clears every row; cursor to row 1, column 1.
    virtual void clear_screen() = 0;
    // Prints a text at the cursor as it stands, wrapping at column 80.
    virtual void print_text(std::string_view text) = 0;
    // One item of a printed line: a new line first when the cursor is not in
    // column 1 and the item does not fit on the rest of the line.
    virtual void print_item(std::string_view item) = 0;
    // Ends the line: cursor to column 1 of the next row, scrolling below row 29.
    virtual void end_line() = 0;
    // Moves the print position to column n (1-based, modulo 80) of the current row.
    virtual void tab_to_column(int n) = 0;
};

}  // namespace vortelan
