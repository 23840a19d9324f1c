/*
 * Checks the cursor, wrapping and scrolling rules of TextScreen, whose rows of 80 columns are
 * counted from 1. Each test prints to a screen of its own and compares rows with their trailing
 * blanks cut off. Printed text scrolls within rows 1 to 29, while row 30 is written by put_row and
 * stays in place.
 */
#include "platform/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vortelan {
namespace {

std::string trimmed(std::string_view row) {
    const auto end = row.find_last_not_of(' ');
    // A blank row has no such character and gives an empty string; "ab  " has its last one at
    // index 1 and keeps two.
    return std::string(row.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

TEST(TextScreen, FitOnLineStartsANewLineOnlyWhenTheItemDoesNotFit) {
    TextScreen screen;
    screen.print_text(std::string(70, 'a'));
    screen.print_item("0123456789");  // exactly fills columns 71-80
    EXPECT_EQ(screen.cursor_row(), 1);
    // Column 81 stands for a full row whose wrap is still to come: 70 + 10 characters leave the
    // cursor on row 1.
    EXPECT_EQ(screen.cursor_column(), 81);
    screen.print_item("b");  // the row is full: next row
    EXPECT_EQ(trimmed(screen.row(2)), "b");

    screen.clear_screen();
    screen.print_text(std::string(75, 'a'));
    screen.print_item("123456");  // six do not fit in five
    EXPECT_EQ(trimmed(screen.row(1)), std::string(75, 'a'));
    EXPECT_EQ(trimmed(screen.row(2)), "123456");

    screen.clear_screen();
    screen.print_item(std::string(100, 'c'));  // in column 1 an item is never moved
    EXPECT_EQ(screen.row(1), std::string(80, 'c'));
    EXPECT_EQ(trimmed(screen.row(2)), std::string(20, 'c'));
}

TEST(TextScreen, FullRowHoldsTheCursorAndALineEndAddsNoEmptyRow) {
    TextScreen screen;
    screen.print_text(std::string(80, '#'));
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 81);
    screen.end_line();
    // The pending wrap and the line end together make one step, to row 2 and not to row 3.
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
    screen.print_text("next");
    EXPECT_EQ(trimmed(screen.row(2)), "next");
}

TEST(TextScreen, TabToColumnWrapsModulo80) {
    TextScreen screen;
    screen.tab_to_column(90);
    // 90 - 80 = 10.
    EXPECT_EQ(screen.cursor_column(), 10);
    screen.tab_to_column(11);
    screen.print_text("Q7");
    EXPECT_EQ(screen.at(1, 11), 'Q');
    // The last column must stay 80, where a bare 80 % 80 would give 0.
    screen.tab_to_column(80);
    EXPECT_EQ(screen.cursor_column(), 80);
}

TEST(TextScreen, PrintingBelowRow29ScrollsRows1To29) {
    TextScreen screen;
    screen.put_row(30, "bottom");
    for (int i = 1; i <= 29; ++i) {
        screen.print_text("line" + std::to_string(i));
        // No line end after "line29": the text fills rows 1 to 29 and nothing has scrolled yet.
        if (i < 29) screen.end_line();
    }
    EXPECT_EQ(screen.cursor_row(), 29);
    screen.end_line();
    EXPECT_EQ(screen.cursor_row(), 29);
    EXPECT_EQ(trimmed(screen.row(1)), "line2");
    EXPECT_EQ(trimmed(screen.row(28)), "line29");
    EXPECT_EQ(trimmed(screen.row(29)), "");
    EXPECT_EQ(trimmed(screen.row(30)), "bottom");

    // From the start of the empty row 29, 80 characters fill it, the wrap moves them up to row 28,
    // and the other five land on row 29.
    screen.print_text(std::string(85, 'w'));  // wrapping off row 29 scrolls too
    EXPECT_EQ(trimmed(screen.row(28)), std::string(80, 'w'));
    EXPECT_EQ(trimmed(screen.row(29)), "wwwww");
}

TEST(TextScreen, ClearAndEraseBack) {
    TextScreen screen;
    screen.print_text("abc");
    screen.erase_back();
    EXPECT_EQ(trimmed(screen.row(1)), "ab");
    // The cursor goes back from column 4 to 3, so the next character would take the place of the
    // "c".
    EXPECT_EQ(screen.cursor_column(), 3);
    screen.clear_screen();
    EXPECT_EQ(trimmed(screen.row(1)), "");
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace vortelan
