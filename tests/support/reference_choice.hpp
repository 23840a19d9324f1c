/*
 * Plays a whole computer series, with the column choice made either by the program or by a simple
 * model of it, and condenses the run into values that can be compared. The runner steps from
 * section to section and puts the model in place of the two column-choice sections when asked.
 * After each section the generator, bars, tried flags and move text go into a running hash, so two
 * runs with equal arguments can be held against each other step by step as well as by their files.
 */
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "driver/computer_choice.hpp"
#include "driver/sections.hpp"
#include "platform/files.hpp"
#include "support/scripted_console.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {

// The column scan in its plainest form, every pass reading the cells' texts
// and every fall of the bar looking for the best playable score afresh: the
// model the program's scan must match draw for draw.
inline bool reference_scan_columns(GameState& state, Side side, int start_column) {
    const CellScores& scores = move_scores(state, side);
    auto& tried = column_tried(state, side);
    const double bar = score_threshold(state, side);
    // The scan does not wrap round: from start column 5 it never looks at columns 0 to 4, which
    // wait for a later draw.
    for (int column = start_column; column < kColumns; ++column) {
        // Marked before its rows are looked at, so the column that yields the move counts as tried
        // too.
        if (tried[static_cast<std::size_t>(column)] == 0) tried[static_cast<std::size_t>(column)] = 1;
        for (int row_index = 0; row_index < 8; ++row_index) {
            const int cell = cell_index(column, row_index);
            // The score must be strictly above the bar: with both at 1.0 the cell is passed over
            // until the bar falls.
            if (choice_score(scores[static_cast<std::size_t>(cell)]) > bar && can_be_played(state, cell)) {
                state.move_text = cell_name(cell);
                return true;
            }
        }
    }
    return false;
}

// Lowers the bar by 1, or straight to just below the best playable score when single steps would
// take too long or have no effect.
inline void reference_lower_bar(GameState& state, Side side) {
    double& bar = score_threshold(state, side);
    const CellScores& scores = move_scores(state, side);
    double best = -std::numeric_limits<double>::infinity();
    for (int cell = 0; cell < kCells; ++cell) {
        if (can_be_played(state, cell))
            best = std::max(best, choice_score(scores[static_cast<std::size_t>(cell)]));
    }
    const double lowered = bar - 1.0;
    // The first test fails when the bar is so large that subtracting 1 rounds back to the same
    // value, as at 1e17; stepping down would then never end.
    if (lowered < bar && !(lowered - best > kLongestBarFall)) {
        bar = lowered;
        return;
    }
    const double below = best - 1.0;
    // A best score of 5.0 gives a bar of 4.0. Where 1 is lost in rounding, the next smaller double
    // is taken, so that a finite best score still lies strictly above the bar.
    bar = below < best ? below : std::nextafter(best, -std::numeric_limits<double>::infinity());
}

// Makes one attempt with one draw. Without a move it returns its own section, so the caller's loop
// comes back for a new draw, with the flags and the bar kept in the state between attempts.
inline Section reference_choose_by_column(DriverContext& context, Side side) {
    GameState& state = context.state;
    auto& tried = column_tried(state, side);
    // A full set of flags is cleared here, at the next attempt, and not when the bar falls; the
    // trace therefore sees the full set after the section that completed it.
    if (std::all_of(tried.begin(), tried.end(), [](std::int16_t flag) { return flag == 1; })) tried.fill(0);
    const int start_column = random_draw(context, 8) - 1;
    if (reference_scan_columns(state, side, start_column)) {
        return side == Side::X ? Section::PlayChosenMoveX : Section::PlayChosenMoveO;
    }
    if (std::all_of(tried.begin(), tried.end(), [](std::int16_t flag) { return flag == 1; })) {
        reference_lower_bar(state, side);
    }
    return side == Side::X ? Section::ChooseByColumnX : Section::ChooseByColumnO;
}

// What a whole program run leaves: a trace of the values the column scan
// touches after every section, and the files.
struct SeriesRun {
    std::uint64_t trace = 14695981039346656037ULL;
    std::int64_t sections = 0;
    std::int64_t draws = 0;
    std::uint32_t generator_state = 0;
    std::map<std::string, std::string> files;

    void note(std::uint64_t value) {
        // Takes the value's bytes from the lowest up; the multiplication wraps modulo 2^64. Each
        // step builds on the last, so the order of the values matters as well as the values.
        for (int byte = 0; byte < 8; ++byte)
            trace = (trace ^ ((value >> (8 * byte)) & 0xFF)) * 1099511628211ULL;
    }
    void note(const GameState& state, const RandomGenerator& random) {
        ++sections;
        note(random.state());
        note(static_cast<std::uint64_t>(state.random_pick));
        // The exact bits are hashed, so even a difference in the last place of a bar shows.
        note(std::bit_cast<std::uint64_t>(state.x_score_threshold));
        note(std::bit_cast<std::uint64_t>(state.o_score_threshold));
        for (std::size_t c = 0; c < kColumns; ++c) {
            // Both flags share one value, X 16 bits higher: X tried and O not gives 65536, the
            // reverse gives 1.
            note(static_cast<std::uint64_t>(state.x_column_tried[c]) << 16 |
                 static_cast<std::uint64_t>(state.o_column_tried[c]));
        }
        for (char c : state.move_text) note(static_cast<std::uint64_t>(c));
    }
};

// A series of `games` games of type 2 (mode answer `mode`) at play speed 1
// under a clock that moves one tick every `reads_per_tick` reads, the column
// scan made by the program or, with `reference`, by the model above.
inline SeriesRun play_computer_series(const BuiltInExperience& experience, int games, const char* mode,
                                      std::int64_t reads_per_tick, bool reference) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    ScriptedConsole console;
    console.run_clock(786'000, reads_per_tick);
    console.answer("");
    console.answer(std::to_string(games));
    console.answer("1");
    console.answer("2");
    console.answer(mode);
    // Takes over once the scripted answers are used up. Text in row 30 is taken as the prompt of
    // wait_for_key, which needs a single key; other inputs get "q" and Enter.
    console.on_out_of_keys([](ScriptedConsole& c) {
        if (!c.row(30).empty()) {
            c.type("k");
        } else {
            c.answer("q");
        }
        return true;
    });
    auto state = std::make_unique<GameState>();
    RandomGenerator random;
    LearningIndexes learning_indexes;
    LearningBacklog backlog;
    DriverContext context{*state, console, folder, experience, random, learning_indexes, backlog};
    SeriesRun out;
    // A closed window counts as an end of the run: the trace so far and the files are still
    // collected, but the section that threw is not noted.
    try {
        for (Section section = Section::TitleScreen; section != Section::ProgramEnd;) {
            const bool choice = section == Section::ChooseByColumnX || section == Section::ChooseByColumnO;
            const Side side = section == Section::ChooseByColumnX ? Side::X : Side::O;
            section = reference && choice ? reference_choose_by_column(context, side) : run(context, section);
            out.note(*state, random);
        }
    } catch (const WindowClosed&) {
    }
    out.draws = console.clock_reads();
    out.generator_state = random.state();
    for (const char* name :
         {"LASTGAMESSAVED.TXT", "LASTBOARDSSAVED.TXT", "VRTLNB8X8DATA1.TXT", "VRTLNB8X8DATA2.TXT"})
        out.files[name] = folder.read_all(name).value_or("<missing>");
    return out;
}

}  // namespace vortelan
