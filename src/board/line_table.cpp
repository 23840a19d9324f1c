/*
 * Refreshes the shared line texts by joining the marks of four cells in table order.
 */
#include "board/line_table.hpp"

namespace vortelan {

void build_line_texts(GameState& state) {
    for (std::size_t n = 0; n < line_table.size(); ++n) {
        std::string& text = state.line_text[n];
        text.clear();
        for (std::uint8_t cell : line_table[n]) text += state.board_cell[cell];
    }
}

}  // namespace vortelan
