/*
 * Turns recorded games won by X into weights on cells per position, and adds those weights to a
 * side's move scores. The constructor replays each text, rebuilds the board key after each move
 * and gives the histories to learning_rule, whose callback appends a record for X and its mirror
 * for O. build_index then folds X's records into a hash table whose slots point at runs in
 * cell_weights_. Lookups for O exchange the sides of the board and use that same table, so it has
 * to be rebuilt whenever the records change.
 */
#include "experience/built_in_experience.hpp"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "board/side_tables.hpp"
#include "experience/learning_rule.hpp"
#include "experience/packed_key.hpp"

namespace vortelan {

namespace {

using Bits = std::uint64_t;

constexpr Bits bits_where(int max_column, int min_row, int max_row) {
    Bits b = 0;
    for (int c = 0; c <= max_column; ++c)
        for (int r = min_row; r <= max_row; ++r) b |= Bits{1} << cell_index(c, r);
    return b;
}

struct Direction {
    int step;     // bit distance between neighbours on the line
    Bits starts;  // cells from which four steps stay on the board
};

// Bit k is cell index k, so a step up a column is 1 and a step right is 8.
constexpr std::array<Direction, 4> kDirections{{
    {1, bits_where(7, 0, 4)},
    {8, bits_where(4, 0, 7)},
    {9, bits_where(4, 0, 4)},
    {7, bits_where(4, 3, 7)},
}};

// A bit k stays in pairs when k and k + step are both marked; pairing again two steps on leaves
// the k where four begin. The starts mask is needed because bits run on from one column into the
// next: 6, 7, 8 and 9 are neighbouring bits, but 6 lies on row 6, above the last start row 4.
bool has_four(Bits marks) {
    for (const auto& [step, starts] : kDirections) {
        const Bits pairs = marks & (marks >> step);
        if (pairs & (pairs >> (2 * step)) & starts) return true;
    }
    return false;
}

// Keeps the top 64 - shift bits, so the result stays below a table size of 2 to that power.
// Filling and finding must use the same shift, or a key is sought where it was not put.
std::size_t slot_hash(Bits x, Bits o, int shift) {
    Bits h = x * 0x9E3779B97F4A7C15ULL ^ o * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    return static_cast<std::size_t>((h * 0xBF58476D1CE4E5B9ULL) >> shift);
}

}  // namespace

std::optional<std::vector<int>> read_built_in_game(std::string_view text) {
    // A game of n moves takes 3n - 1 characters: "D1 E1" has 5, so n is 2. Empty text leaves
    // remainder 0 and is refused, and the upper bound keeps a game within the constructor's kMoves
    // entries.
    if (text.size() % 3 != 2 || text.size() > 3 * kMoves - 1) return std::nullopt;
    const int n = static_cast<int>(text.size() + 1) / 3;
    std::vector<int> moves;
    moves.reserve(static_cast<std::size_t>(n));
    std::array<int, kColumns> height{};
    std::array<Bits, 2> marks{};  // X, O
    for (int t = 0; t < n; ++t) {
        const auto at = static_cast<std::size_t>(3 * t);
        if (t > 0 && text[at - 1] != ' ') return std::nullopt;
        const auto cell = cell_from_name(text.substr(at, 2));
        // A move must land on the lowest free row of its column, which also refuses a cell played
        // twice.
        if (!cell || row_of(*cell) != height[static_cast<std::size_t>(column_of(*cell))]) return std::nullopt;
        ++height[static_cast<std::size_t>(column_of(*cell))];
        // X makes the last move, so X moves when the moves left are odd in number.
        Bits& own = marks[(n - t) % 2 == 1 ? 0 : 1];
        own |= Bits{1} << *cell;
        // A four made early by either side refuses the game, and so does a last move that makes
        // none.
        if (has_four(own) != (t == n - 1)) return std::nullopt;
        moves.push_back(*cell);
    }
    return moves;
}

BuiltInExperience::BuiltInExperience() : BuiltInExperience(built_in_games()) {}

BuiltInExperience::BuiltInExperience(std::span<const std::string_view> games) {
    std::vector<std::vector<int>> played;
    played.reserve(games.size());
    std::size_t total = 0;
    for (std::string_view text : games) {
        // A game that breaks the rules adds nothing; the tests keep such a game out.
        if (auto moves = read_built_in_game(text)) {
            total += static_cast<std::size_t>(learning_rule_size(static_cast<std::int64_t>(moves->size())));
            played.push_back(std::move(*moves));
        }
    }
    x_records_.reserve(total);
    o_records_.reserve(total);

    // The history of one game, as the learning writers see it after the game.
    std::array<std::string, kMoves> keys;
    std::array<std::string, kMoves> swapped_keys;
    std::array<std::string, kMoves> names;
    for (const auto& moves : played) {
        // The arrays are reused, so entries from n on may still hold a longer earlier game.
        const auto n = static_cast<std::int64_t>(moves.size());
        std::string key(kCells, '#');
        std::string swapped(kCells, '#');
        for (std::size_t t = 0; t < moves.size(); ++t) {
            const bool x_moves = (moves.size() - t) % 2 == 1;
            const auto cell = static_cast<std::size_t>(moves[t]);
            key[cell] = x_moves ? 'X' : 'O';
            swapped[cell] = x_moves ? 'O' : 'X';
            keys[t] = key;
            swapped_keys[t] = swapped;
            names[t] = cell_name(moves[t]);
        }
        const WonGame game{n, &keys, &swapped_keys, &names};
        learning_rule(game, View::AsPlayed, [&](std::string_view record_key, std::string_view cell, std::int64_t weight) {
            BuiltInRecord record{};
            record.cell = static_cast<std::uint8_t>(*cell_from_name(cell));
            // The weight is stored in one byte, so it has to lie within 0 to 255.
            record.weight = static_cast<std::uint8_t>(weight);
            for (std::size_t k = 0; k < record.key.size(); ++k) record.key[k] = record_key[k];
            x_records_.push_back(record);
            // Blank cells keep their '#', and both tables hold the same case at the same index.
            for (char& c : record.key) c = c == 'X' ? 'O' : c == 'O' ? 'X' : c;
            o_records_.push_back(record);
        });
    }
    build_index();
}

// One slot per distinct key of X's table, holding the key's weights summed
// per cell. Whole-number sums are exact, so they add what the scan adds.
void BuiltInExperience::build_index() {
    // For 100 records this gives 151, rounded up to 256 slots with a shift of 56. Distinct keys
    // cannot outnumber records, so some slots stay empty, and the probing loops need one to stop
    // at.
    const std::size_t wanted = x_records_.size() + x_records_.size() / 2 + 1;
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(wanted, 16));
    const int shift = 64 - std::countr_zero(size);
    slots_.assign(size, Slot{});

    // Each record's slot; the slot's count is its number of records for now.
    std::vector<std::uint32_t> slot_of(x_records_.size());
    for (std::size_t i = 0; i < x_records_.size(); ++i) {
        const PackedKey key = *pack_key(x_records_[i].key_text());
        std::size_t s = slot_hash(key.x, key.o, shift);
        while (slots_[s].count != 0 && (slots_[s].x != key.x || slots_[s].o != key.o)) s = (s + 1) & (size - 1);
        slots_[s].x = key.x;
        slots_[s].o = key.o;
        ++slots_[s].count;
        slot_of[i] = static_cast<std::uint32_t>(s);
    }

    // The records grouped by slot, in table order within a slot.
    std::vector<std::uint32_t> start(size + 1, 0);
    // Running totals: counts 2, 0 and 3 give starts 0, 2, 2 and 5, so slot s owns the entries from
    // start[s] up to start[s + 1].
    for (std::size_t s = 0; s < size; ++s) start[s + 1] = start[s] + slots_[s].count;
    std::vector<std::uint32_t> grouped(x_records_.size());
    {
        // A copy moves forward as records are placed, since the loop over slots below still needs
        // the bounds in start.
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < x_records_.size(); ++i) grouped[cursor[slot_of[i]]++] = static_cast<std::uint32_t>(i);
    }

    cell_weights_.clear();
    cell_weights_.reserve(x_records_.size());
    std::array<std::uint32_t, kCells> sums{};
    for (std::size_t s = 0; s < size; ++s) {
        if (slots_[s].count == 0) continue;
        Bits cells = 0;
        for (std::uint32_t g = start[s]; g < start[s + 1]; ++g) {
            const BuiltInRecord& record = x_records_[grouped[g]];
            sums[record.cell] += record.weight;
            cells |= Bits{1} << record.cell;
        }
        slots_[s].first = static_cast<std::uint32_t>(cell_weights_.size());
        // From here count is the number of distinct cells, not records: weights 2 and 1 on cell 3
        // and 4 on cell 5 leave count 2, with sums 3 and 4. It cannot drop to 0, so the slot still
        // reads as taken.
        slots_[s].count = static_cast<std::uint32_t>(std::popcount(cells));
        for (; cells != 0; cells &= cells - 1) {
            const auto cell = static_cast<std::uint8_t>(std::countr_zero(cells));
            cell_weights_.push_back({sums[cell], cell});
            // Only the cells used are cleared, which leaves sums all zero for the next slot.
            sums[cell] = 0;
        }
    }
}

const BuiltInExperience::Slot* BuiltInExperience::find(Bits x, Bits o) const {
    if (slots_.empty()) return nullptr;
    const std::size_t size = slots_.size();
    std::size_t s = slot_hash(x, o, 64 - std::countr_zero(size));
    // Follows the same steps as the insertion, so reaching an empty slot proves the key absent.
    for (; slots_[s].count != 0; s = (s + 1) & (size - 1))
        if (slots_[s].x == x && slots_[s].o == o) return &slots_[s];
    return nullptr;
}

void BuiltInExperience::add_weights(std::string_view board_key, Side side, CellScores& scores) const {
    const auto key = pack_key(board_key);
    if (!key) return;
    // O's records are X's with the sides exchanged in every key.
    const Slot* slot = side == Side::X ? find(key->x, key->o) : find(key->o, key->x);
    if (slot == nullptr) return;
    for (std::uint32_t i = slot->first; i < slot->first + slot->count; ++i) {
        scores[cell_weights_[i].cell] += static_cast<double>(cell_weights_[i].weight);
    }
}

// Takes no side, so the caller passes the records of the side it wants; the cost grows with the
// number of records, unlike the indexed lookup.
void scan_built_in_records(std::string_view board_key, std::span<const BuiltInRecord> records, CellScores& scores) {
    for (const BuiltInRecord& record : records) {
        if (record.key_text() == board_key) scores[record.cell] += static_cast<double>(record.weight);
    }
}

void score_from_built_in_experience(GameState& state, const BuiltInExperience& experience, Side side) {
    experience.add_weights(state.board_key, side, move_scores(state, side));
}

}  // namespace vortelan
