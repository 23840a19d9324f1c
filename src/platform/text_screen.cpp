/*
 * Keeps an 80 by 30 grid of characters with a 1-based cursor and lays text out as a terminal
 * would. Wrapping is deferred: printing can leave the cursor at column 81, and the next character,
 * tab or line end moves it on through next_row. Scrolling shifts rows 1 to 29 only, so what
 * put_row wrote on row 30 stays.
 */
#include "platform/text_screen.hpp"

#include <algorithm>

namespace vortelan {

TextScreen::TextScreen() { clear_screen(); }

void TextScreen::clear_screen() {
    for (auto& r : cells_) r.fill(' ');
    row_ = 1;
    column_ = 1;
}

void TextScreen::next_row() {
    column_ = 1;
    if (row_ < kScrollRows) {
        ++row_;
        return;
    }
    std::copy(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
    cells_[kScrollRows - 1].fill(' ');
    row_ = kScrollRows;
}

void TextScreen::print_text(std::string_view text) {
    for (char ch : text) {
        if (column_ > kColumns) next_row();
        cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = ch;
        ++column_;
    }
}

void TextScreen::print_item(std::string_view item) {
    const auto room = static_cast<std::size_t>(kColumns - column_ + 1);
    // An item too long for any row still starts on a fresh one and wraps from there; at column 1
    // no row is skipped.
    if (column_ != 1 && item.size() > room) next_row();
    print_text(item);
}

void TextScreen::end_line() { next_row(); }

void TextScreen::tab_to_column(int n) {
    // C++ remainders keep the sign, hence the added kColumns: n = 81 gives column 1, n = 0 gives
    // 80 and n = -5 gives 75.
    const int wrapped = ((n - 1) % kColumns + kColumns) % kColumns + 1;
    if (column_ > kColumns) next_row();
    column_ = wrapped;
}

void TextScreen::erase_back() {
    if (column_ <= 1) {
        if (row_ <= 1) return;
        --row_;
        column_ = kColumns + 1;
    }
    --column_;
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = ' ';
}

void TextScreen::put_row(int r, std::string_view text) {
    auto& cells = cells_[static_cast<std::size_t>(r - 1)];
    cells.fill(' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kColumns), cells.begin());
}

std::string_view TextScreen::row(int r) const {
    const auto& cells = cells_[static_cast<std::size_t>(r - 1)];
    return {cells.data(), cells.size()};
}

char TextScreen::at(int r, int c) const {
    return cells_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
}

}  // namespace vortelan
