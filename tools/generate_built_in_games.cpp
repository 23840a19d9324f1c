// Plays the games behind the built-in experience and prints them, one a line,
// as cell names in move order: src/experience/built_in_games.txt.
//
//   cmake --preset release -G Ninja
//   cmake --build --preset release --target generate_built_in_games
//   build/release/tools/generate_built_in_games 2 > src/experience/built_in_games.txt
//
// (the argument is the number of threads; about two minutes on two cores).
//
// X is always the winner and stands for the computer player of game types 1-3:
// its first move is the computer's opening draw (match or risky mode), every
// later move comes from an alpha-beta search over bitboards with a
// transposition table, choosing at random among the moves within a small
// margin of the best. O is one of four opponents: the same search with a wider
// margin (its own randomised self), a shallow noisy search (a casual human),
// a player that scores cells the way this program's computer player does, and
// the random player. Only the games that X wins are kept.
//
// Every game is a pure function of the fixed seed and its slot number, so the
// output is the same whatever the number of threads. The five games that the
// table must hold stand at their fixed places; the generated games fill the
// rest, repeats and mirror images left out, and a few are exchanged for spare
// games of another length so that the table holds exactly 69,807 records.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/cells.hpp"
#include "board/line_table.hpp"
#include "experience/learning_rule.hpp"

namespace {

using Bits = std::uint64_t;

constexpr std::uint64_t kSeed = 0x5EED0F41110ULL;
constexpr int kGames = 1110;
constexpr std::int64_t kTargetRecords = 69807;
constexpr int kGeneratedGames = kGames - 5;
constexpr int kSlots = kGeneratedGames + 240;  // spares for repeats and for matching the record total

// Search depth of X and of O's randomised self: deep enough to see every
// short tactic, shallow enough for the whole file in a few minutes.
constexpr int kSearchDepth = 8;

// ---------------------------------------------------------------- randomness

// SplitMix64: fully specified, so the file does not depend on the library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>((next() >> 33) % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

// ---------------------------------------------------------------- bitboards

// Bit 8 * column + row, the cell index order of the program.
constexpr Bits bit(int cell) { return Bits{1} << cell; }

constexpr Bits cells_where(int max_column, int min_row, int max_row) {
    Bits b = 0;
    for (int c = 0; c <= max_column; ++c)
        for (int r = min_row; r <= max_row; ++r) b |= bit(vortelan::cell_index(c, r));
    return b;
}

constexpr Bits kBottom = cells_where(7, 0, 0);

struct Direction {
    int shift;
    Bits starts;  // cells from which four steps stay on the board
};

constexpr std::array<Direction, 4> kDirections{{
    {1, cells_where(7, 0, 4)},  // up a column
    {8, cells_where(4, 0, 7)},  // along a row
    {9, cells_where(4, 0, 4)},  // rising to the right
    {7, cells_where(4, 3, 7)},  // falling to the right
}};

bool has_four(Bits b) {
    for (const auto& [d, starts] : kDirections) {
        Bits m = b & (b >> d);
        if (m & (m >> (2 * d)) & starts) return true;
    }
    return false;
}

// Empty cells that would complete a four of `own`.
Bits completing_cells(Bits own, Bits empty) {
    Bits w = 0;
    for (const auto& [d, s] : kDirections) {
        const Bits a = own >> d, b = own >> (2 * d), c = own >> (3 * d);
        w |= a & b & c & s;
        w |= (own & b & c & s) << d;
        w |= (own & a & c & s) << (2 * d);
        w |= (own & a & b & s) << (3 * d);
    }
    return w & empty;
}

// Cells directly below the given ones (row 1 has none).
Bits cells_below(Bits cells) { return (cells & ~kBottom) >> 1; }

int lowest_cell(Bits b) { return std::countr_zero(b); }

std::array<Bits, vortelan::kLines> make_line_masks() {
    std::array<Bits, vortelan::kLines> masks{};
    for (int n = 0; n < vortelan::kLines; ++n)
        for (auto cell : vortelan::line_table[static_cast<std::size_t>(n)]) masks[static_cast<std::size_t>(n)] |= bit(cell);
    return masks;
}

const std::array<Bits, vortelan::kLines> kLineMasks = make_line_masks();

struct Position {
    std::array<Bits, 2> marks{};  // by side: 0 = X, 1 = O
    int moves = 0;
    int to_move = 0;

    Bits occupied() const { return marks[0] | marks[1]; }
    Bits playable() const {
        const Bits occ = occupied();
        return (((occ << 1) & ~kBottom) | kBottom) & ~occ;
    }
    void play(int cell) {
        marks[static_cast<std::size_t>(to_move)] |= bit(cell);
        ++moves;
        to_move ^= 1;
    }
};

Bits own_marks(const Position& p) { return p.marks[static_cast<std::size_t>(p.to_move)]; }
Bits foe_marks(const Position& p) { return p.marks[static_cast<std::size_t>(p.to_move ^ 1)]; }

std::vector<int> cells_of(Bits b) {
    std::vector<int> cells;
    for (; b; b &= b - 1) cells.push_back(lowest_cell(b));
    return cells;
}

// ---------------------------------------------------------------- search

constexpr int kWin = 1'000'000;
constexpr int kInfinity = 2 * kWin;

constexpr std::array<int, 8> kColumnOrder{3, 4, 2, 5, 1, 6, 0, 7};
constexpr std::array<int, 8> kCentre{0, 1, 2, 3, 3, 2, 1, 0};

// Static value for the side to move. Lines of four free of the other side
// count by their marks; empty cells that would complete a four count most,
// more on the rows where the zugzwang of the full board favours their owner
// (odd rows for the side that moved first, even rows for the other).
constexpr std::array<int, 4> kLineWeight{0, 1, 5, 0};

int evaluate(const Position& p) {
    const Bits own = own_marks(p), foe = foe_marks(p);
    int score = 0;
    for (Bits line : kLineMasks) {
        const int a = std::popcount(own & line), b = std::popcount(foe & line);
        if (b == 0) score += kLineWeight[static_cast<std::size_t>(a)];
        if (a == 0) score -= kLineWeight[static_cast<std::size_t>(b)];
    }
    const Bits empty = ~p.occupied();
    constexpr Bits kOddRows = 0x5555555555555555ULL;  // rows 1, 3, 5, 7
    // The side that moved first has made as many moves as the other when it is to move.
    const bool own_first = p.moves % 2 == 0;
    const Bits own_good = own_first ? kOddRows : ~kOddRows;
    const Bits own_threats = completing_cells(own, empty), foe_threats = completing_cells(foe, empty);
    score += 24 * std::popcount(own_threats & own_good) + 12 * std::popcount(own_threats & ~own_good);
    score -= 24 * std::popcount(foe_threats & ~own_good) + 12 * std::popcount(foe_threats & own_good);
    for (Bits b = own; b; b &= b - 1) score += kCentre[static_cast<std::size_t>(vortelan::column_of(lowest_cell(b)))];
    for (Bits b = foe; b; b &= b - 1) score -= kCentre[static_cast<std::size_t>(vortelan::column_of(lowest_cell(b)))];
    return score;
}

enum class Bound : std::uint8_t { Exact, Lower, Upper };

struct Entry {
    Bits own = 0, foe = 0;
    std::uint32_t game = 0;  // 0: empty; otherwise the game that wrote it
    std::int32_t value = 0;
    std::int8_t depth = 0;
    Bound bound = Bound::Exact;
    std::int8_t move = -1;
};

class Searcher {
public:
    Searcher() : table_(std::make_unique<Entry[]>(kTableSize)) {}

    // Forgets the previous game (entries of other games read as empty).
    void new_game(std::uint32_t game) { game_ = game; }

    // Best value for the side to move, searching `depth` moves ahead; with
    // `candidates` given, also the root moves within `margin` of the best.
    int search(const Position& p, int depth, int margin, std::vector<int>* candidates) {
        for (int d = 1; d < depth; ++d) negamax(p, d, -kInfinity, kInfinity, 0);
        return root(p, depth, margin, candidates);
    }

private:
    static constexpr std::size_t kTableSize = std::size_t{1} << 18;

    Entry& slot(Bits own, Bits foe) {
        std::uint64_t h = own * 0x9E3779B97F4A7C15ULL ^ (foe + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 29;
        return table_[h & (kTableSize - 1)];
    }

    // Moves worth searching, best first: a forced block alone, never the cell
    // under a win of the other side, then by the fours each move threatens.
    int ordered_moves(const Position& p, Bits moves, int first, std::array<int, 8>& out) const {
        std::array<int, 8> keys{};
        int n = 0;
        const Bits own = own_marks(p), empty = ~p.occupied();
        for (int column : kColumnOrder) {
            const Bits column_cells = Bits{0xFF} << (8 * column);
            const Bits m = moves & column_cells;
            if (!m) continue;
            const int cell = lowest_cell(m);
            int key = std::popcount(completing_cells(own | m, empty & ~m)) * 16 + kCentre[static_cast<std::size_t>(column)];
            if (cell == first) key = 1 << 20;
            int i = n++;
            for (; i > 0 && keys[static_cast<std::size_t>(i - 1)] < key; --i) {
                keys[static_cast<std::size_t>(i)] = keys[static_cast<std::size_t>(i - 1)];
                out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i - 1)];
            }
            keys[static_cast<std::size_t>(i)] = key;
            out[static_cast<std::size_t>(i)] = cell;
        }
        return n;
    }

    // Returns a value when the position is decided before any search.
    static bool decided(const Position& p, int ply, Bits& moves, int& value) {
        const Bits playable = p.playable();
        const Bits empty = ~p.occupied();
        if (completing_cells(own_marks(p), empty) & playable) {
            value = kWin - ply - 1;
            return true;
        }
        if (!playable) {
            value = 0;
            return true;
        }
        const Bits foe_threats = completing_cells(foe_marks(p), empty);
        const Bits forced = foe_threats & playable;
        if (std::popcount(forced) > 1) {
            value = -(kWin - ply - 2);
            return true;
        }
        moves = (forced ? forced : playable) & ~cells_below(foe_threats);
        if (!moves) {
            value = -(kWin - ply - 2);
            return true;
        }
        return false;
    }

    int negamax(const Position& p, int depth, int alpha, int beta, int ply) {
        Bits moves = 0;
        int value = 0;
        if (decided(p, ply, moves, value)) return value;
        if (depth <= 0) return evaluate(p);

        const Bits own = own_marks(p), foe = foe_marks(p);
        Entry& e = slot(own, foe);
        int first = -1;
        if (e.game == game_ && e.own == own && e.foe == foe) {
            first = e.move;
            if (e.depth >= depth) {
                if (e.bound == Bound::Exact) return e.value;
                if (e.bound == Bound::Lower && e.value >= beta) return e.value;
                if (e.bound == Bound::Upper && e.value <= alpha) return e.value;
            }
        }
        std::array<int, 8> order{};
        const int n = ordered_moves(p, moves, first, order);
        const int alpha0 = alpha;
        int best = -kInfinity, best_move = -1;
        for (int i = 0; i < n; ++i) {
            Position child = p;
            child.play(order[static_cast<std::size_t>(i)]);
            const int v = -negamax(child, depth - 1, -beta, -alpha, ply + 1);
            if (v > best) {
                best = v;
                best_move = order[static_cast<std::size_t>(i)];
            }
            alpha = std::max(alpha, v);
            if (alpha >= beta) break;
        }
        e = Entry{own, foe, game_, best, static_cast<std::int8_t>(depth),
                  best <= alpha0 ? Bound::Upper : best >= beta ? Bound::Lower : Bound::Exact,
                  static_cast<std::int8_t>(best_move)};
        return best;
    }

    // A root move is searched with alpha at the best so far less the margin,
    // so that every move within the margin of the final best has an exact value.
    int root(const Position& p, int depth, int margin, std::vector<int>* candidates) {
        Bits moves = 0;
        int value = 0;
        if (decided(p, 0, moves, value)) {
            if (candidates) {
                // Take the win; otherwise any move the rules leave (all lose alike).
                const Bits empty = ~p.occupied();
                const Bits wins = completing_cells(own_marks(p), empty) & p.playable();
                const Bits forced = completing_cells(foe_marks(p), empty) & p.playable();
                *candidates = cells_of(wins ? wins : forced ? forced : moves ? moves : p.playable());
            }
            return value;
        }
        std::array<int, 8> order{};
        const Entry& e = slot(own_marks(p), foe_marks(p));
        const int first = e.game == game_ && e.own == own_marks(p) && e.foe == foe_marks(p) ? e.move : -1;
        const int n = ordered_moves(p, moves, first, order);
        std::array<int, 8> values{};
        int best = -kInfinity;
        for (int i = 0; i < n; ++i) {
            Position child = p;
            child.play(order[static_cast<std::size_t>(i)]);
            const int alpha = best == -kInfinity ? -kInfinity : best - margin - 1;
            const int v = -negamax(child, depth - 1, -kInfinity, -alpha, 1);
            values[static_cast<std::size_t>(i)] = v;
            best = std::max(best, v);
        }
        if (candidates) {
            candidates->clear();
            // Near a decided result only the best value counts: never trade a win away.
            const int floor = std::abs(best) > kWin / 2 ? best : best - margin;
            for (int i = 0; i < n; ++i)
                if (values[static_cast<std::size_t>(i)] >= floor) candidates->push_back(order[static_cast<std::size_t>(i)]);
            std::sort(candidates->begin(), candidates->end());
        }
        return best;
    }

    std::unique_ptr<Entry[]> table_;
    std::uint32_t game_ = 0;
};

// ---------------------------------------------------------------- players

enum class Mode : std::uint8_t { Match, Risky };

// The computer player's first move: a draw among D1, E1, D2, E2 (match) or
// the sixteen cells of rows 1 and 2 (risky), again until the cell is playable.
int opening_draw(const Position& p, Mode mode, Random& random) {
    const Bits playable = p.playable();
    for (;;) {
        const int cell = mode == Mode::Match
                             ? vortelan::cell_index(3 + random.below(2), random.below(2))
                             : vortelan::cell_index(random.below(8), random.below(2));
        if (playable & bit(cell)) return cell;
    }
}

int random_cell(Bits cells, Random& random) {
    const auto list = cells_of(cells);
    return list[static_cast<std::size_t>(random.below(static_cast<int>(list.size())))];
}

// Cells of the best score, taken the way the computer's column scan takes
// them: from a drawn start column towards H, again until one is reached.
int scan_from_random_column(const std::vector<int>& best, Random& random) {
    for (;;) {
        const int start = random.below(8);
        for (int cell : best)
            if (vortelan::column_of(cell) >= start) return cell;
    }
}

// Behaves like this program's computer player without its experience: the
// opening draw, win, block, then the gap penalties and line patterns.
int computer_like_move(const Position& p, Mode mode, Random& random) {
    if (p.moves <= 1) return opening_draw(p, mode, random);
    const Bits own = own_marks(p), foe = foe_marks(p), empty = ~p.occupied(), playable = p.playable();
    if (Bits win = completing_cells(own, empty) & playable) return random_cell(win, random);
    if (Bits block = completing_cells(foe, empty) & playable) return random_cell(block, random);

    std::array<int, 64> score{};
    std::array<bool, 64> unsafe{};
    for (std::size_t n = 40; n < vortelan::kLines; ++n) {  // horizontal and diagonal lines
        const Bits line = kLineMasks[n];
        const Bits gap = line & empty;
        if (std::popcount(gap) != 1 || (gap & kBottom)) continue;
        const int below = lowest_cell(gap) - 1;
        if (std::popcount(line & own) == 3) score[static_cast<std::size_t>(below)] -= 1000;
        else if (std::popcount(line & foe) == 3) score[static_cast<std::size_t>(below)] -= 2000;
        else continue;
        unsafe[static_cast<std::size_t>(below)] = true;
    }
    for (Bits line : kLineMasks) {
        const int a = std::popcount(line & own), b = std::popcount(line & foe);
        int weight = 0;
        if (b == 0 && a == 2) weight = 110;
        else if (b == 0 && a == 3) weight = 310;
        else if (a == 0 && b == 2) weight = 100;
        else if (a == 0 && b == 3) weight = 300;
        for (Bits cells = line & empty; cells; cells &= cells - 1) {
            const auto cell = static_cast<std::size_t>(lowest_cell(cells));
            if (!unsafe[cell]) score[cell] += weight;
        }
    }
    int top = -kInfinity;
    std::vector<int> best;
    for (int cell : cells_of(playable)) {
        const int s = score[static_cast<std::size_t>(cell)];
        if (s > top) {
            top = s;
            best.clear();
        }
        if (s == top) best.push_back(cell);
    }
    return scan_from_random_column(best, random);
}

enum class Opponent : std::uint8_t { Self, Casual, ComputerLike, RandomPlayer };

struct Setup {
    Opponent opponent;
    Mode mode;
    bool x_first;
};

Setup draw_setup(Random& random) {
    Setup s{};
    // Opponent mix: what the computer player meets in game types 1-3.
    const int o = random.below(100);
    s.opponent = o < 65 ? Opponent::Self : o < 77 ? Opponent::Casual : o < 94 ? Opponent::ComputerLike : Opponent::RandomPlayer;
    s.mode = random.chance(65) ? Mode::Match : Mode::Risky;
    s.x_first = random.chance(50);
    return s;
}

struct Game {
    std::vector<int> moves;
    bool x_won = false;
};

Game play_game(const Setup& setup, Searcher& x_search, Searcher& o_search, Random& random) {
    Position p;
    p.to_move = setup.x_first ? 0 : 1;
    Game game;
    std::vector<int> candidates;
    while (p.playable()) {
        int cell = 0;
        if (p.to_move == 0) {
            if (p.moves <= 1) {
                cell = opening_draw(p, setup.mode, random);
            } else {
                x_search.search(p, kSearchDepth, 2, &candidates);
                cell = candidates[static_cast<std::size_t>(random.below(static_cast<int>(candidates.size())))];
            }
        } else if (p.moves == 0 && setup.opponent != Opponent::ComputerLike) {
            // A human or a search opens anywhere on row 1; the random player too.
            cell = vortelan::cell_index(random.below(8), 0);
        } else {
            switch (setup.opponent) {
                case Opponent::Self:
                    o_search.search(p, kSearchDepth, 4, &candidates);
                    break;
                case Opponent::Casual:
                    o_search.search(p, 3 + random.below(3), 30, &candidates);
                    break;
                case Opponent::ComputerLike:
                    candidates = {computer_like_move(p, setup.mode, random)};
                    break;
                case Opponent::RandomPlayer:
                    candidates = cells_of(p.playable());
                    break;
            }
            cell = candidates[static_cast<std::size_t>(random.below(static_cast<int>(candidates.size())))];
        }
        game.moves.push_back(cell);
        const int mover = p.to_move;
        p.play(cell);
        if (has_four(p.marks[static_cast<std::size_t>(mover)])) {
            game.x_won = mover == 0;
            break;
        }
    }
    return game;
}

struct SlotGame {
    std::vector<int> moves;
    Setup setup;
    std::uint32_t attempts = 0;
};

// The game of one slot: the first game from the slot's seed that X wins
// against the slot's opponent, so that losses do not shift the mix.
SlotGame slot_game(int slot, Searcher& x_search, Searcher& o_search) {
    Random slot_random(kSeed ^ (static_cast<std::uint64_t>(slot) << 32));
    const Setup setup = draw_setup(slot_random);
    for (std::uint32_t attempt = 0;; ++attempt) {
        Random random(slot_random.next());
        const std::uint32_t id = (static_cast<std::uint32_t>(slot) << 12 | attempt) + 1;
        x_search.new_game(id);
        o_search.new_game(id);
        Game game = play_game(setup, x_search, o_search, random);
        if (game.x_won) return {std::move(game.moves), setup, attempt + 1};
    }
}

// ---------------------------------------------------------------- the file

std::string game_text(const std::vector<int>& moves) {
    std::string text;
    for (int cell : moves) {
        if (!text.empty()) text += ' ';
        text += vortelan::cell_name(cell);
    }
    return text;
}

std::vector<int> parse_game(std::string_view text) {
    std::vector<int> moves;
    for (std::size_t i = 0; i < text.size(); i += 3) moves.push_back(*vortelan::cell_from_name(text.substr(i, 2)));
    return moves;
}

std::vector<int> mirror(const std::vector<int>& moves) {
    std::vector<int> out;
    for (int cell : moves) out.push_back(vortelan::cell_index(7 - vortelan::column_of(cell), vortelan::row_of(cell)));
    return out;
}

// Legal, alternating, X's last move makes the game's first four.
bool x_wins_with_last_move(const std::vector<int>& moves) {
    const int n = static_cast<int>(moves.size());
    if (n < 7 || n > 64) return false;
    Position p;
    p.to_move = n % 2 == 1 ? 0 : 1;
    for (int t = 0; t < n; ++t) {
        if (!(p.playable() & bit(moves[static_cast<std::size_t>(t)]))) return false;
        const int mover = p.to_move;
        p.play(moves[static_cast<std::size_t>(t)]);
        if (has_four(p.marks[static_cast<std::size_t>(mover)]) != (t == n - 1)) return false;
    }
    return p.to_move == 1;
}

struct FixedGame {
    int place;  // 1-based
    std::string_view moves;
};

constexpr std::array<FixedGame, 5> kFixedGames{{
    {1, "B1 D1 F1 G1 D2 B2 D3 D4 F2 A1 F3 F4 G2 D5 G3 G4 H1 D6 D7 H2 H3 H4 C1 G5 F5 G6 G7 F6 F7 D8 F8 G8 B3 H5 H6 "
        "H7 H8 B4 B5 B6 B7 A2 A3 A4 A5 A6 A7 A8 B8 E1 E2"},
    {538, "E1 D1 H1 F1 B1 D2 D3 E2 F2 F3 B2 B3 H2 H3 D4 E3 E4 F4 C1 C2 C3 E5 A1"},
    {942, "D1 G1 D2 B1 D3 D4 G2 E1 E2 E3 B2 H1 F1 F2"},
    {1015, "E1 E2 C1 E3 D1 E4 F1"},
    {1110, "H1 E1 D1 A1 A2 E2 H2 E3 E4 H3 E5 E6 D2 D3 B1 F1 D4 B2 A3 B3 D5 B4 B5 D6 F2 F3 F4 F5 F6 D7 B6 B7 E7 H4 "
           "D8 H5 H6 A4 E8 A5 B8 A6 A7 A8 G1 C1 F7 F8 H7 H8 G2 G3"},
}};

std::int64_t records_of(const std::vector<int>& moves) {
    return vortelan::learning_rule_size(static_cast<std::int64_t>(moves.size()));
}

// Keeps the first distinct games, then swaps single games for spares until
// the record total is reached: each swap takes the pair whose difference in
// records is nearest to what is missing.
std::vector<std::vector<int>> choose_games(const std::vector<std::vector<int>>& slots, std::int64_t records_wanted) {
    std::set<std::vector<int>> seen;
    for (const auto& fixed : kFixedGames) {
        const auto moves = parse_game(fixed.moves);
        seen.insert(moves);
        seen.insert(mirror(moves));
    }
    std::vector<std::vector<int>> chosen, spares;
    for (const auto& moves : slots) {
        if (!seen.insert(moves).second) continue;
        seen.insert(mirror(moves));
        (chosen.size() < kGeneratedGames ? chosen : spares).push_back(moves);
    }
    if (chosen.size() < kGeneratedGames) {
        std::cerr << "too few distinct games\n";
        std::exit(1);
    }
    std::int64_t missing = records_wanted;
    for (const auto& moves : chosen) missing -= records_of(moves);
    std::cerr << "records missing before swaps: " << missing << "\n";
    int swaps = 0;
    while (missing != 0 && !spares.empty()) {
        std::size_t best_i = 0, best_j = 0;
        std::int64_t best_left = std::abs(missing);
        for (std::size_t i = 0; i < chosen.size(); ++i)
            for (std::size_t j = 0; j < spares.size(); ++j) {
                const std::int64_t left = std::abs(missing - (records_of(spares[j]) - records_of(chosen[i])));
                if (left < best_left) {
                    best_left = left;
                    best_i = i;
                    best_j = j;
                }
            }
        if (best_left == std::abs(missing)) break;
        missing -= records_of(spares[best_j]) - records_of(chosen[best_i]);
        std::swap(chosen[best_i], spares[best_j]);
        ++swaps;
    }
    std::cerr << "swaps: " << swaps << ", records missing after: " << missing << "\n";
    if (missing != 0) std::exit(1);
    return chosen;
}

void report_slots(const std::vector<SlotGame>& slots) {
    constexpr std::array<const char*, 4> kNames{"own randomised self", "casual search", "computer-like", "random player"};
    for (int o = 0; o < 4; ++o) {
        int games = 0, attempts = 0, moves = 0;
        for (const auto& s : slots)
            if (static_cast<int>(s.setup.opponent) == o) {
                ++games;
                attempts += static_cast<int>(s.attempts);
                moves += static_cast<int>(s.moves.size());
            }
        std::cerr << kNames[static_cast<std::size_t>(o)] << ": " << games << " games, " << attempts << " played, mean length "
                  << (games ? static_cast<double>(moves) / games : 0.0) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;

    std::vector<SlotGame> slots(kSlots);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            Searcher x_search, o_search;
            for (int slot; (slot = next++) < kSlots;) slots[static_cast<std::size_t>(slot)] = slot_game(slot, x_search, o_search);
        });
    for (auto& worker : workers) worker.join();

    report_slots(slots);
    std::vector<std::vector<int>> slot_moves;
    for (const auto& s : slots) slot_moves.push_back(s.moves);
    std::int64_t fixed_records = 0;
    for (const auto& fixed : kFixedGames) fixed_records += records_of(parse_game(fixed.moves));
    const auto generated = choose_games(slot_moves, kTargetRecords - fixed_records);

    std::vector<std::string> lines;
    std::size_t g = 0;
    for (int place = 1; place <= kGames; ++place) {
        const auto fixed = std::find_if(kFixedGames.begin(), kFixedGames.end(), [&](const FixedGame& f) { return f.place == place; });
        lines.push_back(fixed != kFixedGames.end() ? std::string(fixed->moves) : game_text(generated[g++]));
    }
    std::int64_t records = 0, moves = 0;
    for (const auto& line : lines) {
        const auto game = parse_game(line);
        if (!x_wins_with_last_move(game)) {
            std::cerr << "not a game that X wins with its last move: " << line << "\n";
            return 1;
        }
        records += records_of(game);
        moves += static_cast<std::int64_t>(game.size());
        std::cout << line << "\n";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << lines.size() << " games, " << moves << " moves, " << records << " records, " << seconds << " s\n";
    return 0;
}
