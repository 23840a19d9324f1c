#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/cells.hpp"
#include "board/make_move.hpp"
#include "board/resets.hpp"
#include "driver/computer_choice.hpp"
#include "driver/main_program.hpp"
#include "driver/sections.hpp"
#include "evaluation/gap_penalties.hpp"
#include "evaluation/line_patterns.hpp"
#include "evaluation/win_or_block.hpp"
#include "experience/built_in_experience.hpp"
#include "experience/learning_files.hpp"
#include "experience/learning_rule.hpp"
#include "experience/record_line.hpp"
#include "platform/busy_pause.hpp"
#include "platform/clock.hpp"
#include "platform/text_screen.hpp"
#include "platform/window_console.hpp"
#include "records/record_files.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"
#include "support/scripted_console.hpp"
#include "support/whole_second_folder.hpp"

namespace vortelan {
namespace {

constexpr int kGames = 200;

// Whose positions the records of a benchmark's learning files hold.
enum class LearnedKeys : std::uint8_t {
    AsWritten,    // as the games left them: the positions of play
    Unreachable,  // each key back to front: pieces without a piece below them
};

// `records` learning records of random games for each side's file, as the
// writers append them (as played to X's file, side-swapped to O's).
std::array<std::string, 2> make_learning_files(std::size_t records, LearnedKeys keys = LearnedKeys::AsWritten) {
    std::array<std::string, 2> files;
    if (records == 0) return files;
    std::mt19937_64 random(20240424);
    GameState game;
    std::size_t written = 0;
    std::string turned;
    const auto key_of = [&](std::string_view k) -> std::string_view {
        if (keys == LearnedKeys::AsWritten) return k;
        turned.assign(k.rbegin(), k.rend());
        return turned;
    };
    while (written < records) {
        random_game_history(random, game);
        std::size_t in_game = 0;
        learning_rule(WonGame::of(game), View::AsPlayed,
                      [&](std::string_view k, std::string_view cell, std::int64_t w) {
                          if (written + in_game == records) return;
                          append_record_line(files[0], key_of(k), cell, w, 1);
                          ++in_game;
                      });
        std::size_t swapped = 0;
        learning_rule(WonGame::of(game), View::SideSwapped,
                      [&](std::string_view k, std::string_view cell, std::int64_t w) {
                          if (swapped == in_game) return;
                          append_record_line(files[1], key_of(k), cell, w, 1);
                          ++swapped;
                      });
        written += in_game;
    }
    return files;
}

void put_learning_files(Folder& folder, const std::array<std::string, 2>& files) {
    folder.create_empty(kXLearningFile);
    folder.create_empty(kOLearningFile);
    if (!files[0].empty()) folder.append(kXLearningFile, files[0]);
    if (!files[1].empty()) folder.append(kOLearningFile, files[1]);
}

// Start answers for a series of type 2 in match mode at play speed 1; the
// quit question gets "q", the key wait a key.
void script_series(ScriptedConsole& console, int games = kGames) {
    console.answer("");
    console.answer(std::to_string(games));
    console.answer("1");
    console.answer("2");
    console.answer("");
    console.on_out_of_keys([](ScriptedConsole& c) {
        if (!c.row(30).empty()) {
            c.type("k");
            return true;
        }
        c.answer("q");
        return true;
    });
}

struct PlayedGame {
    char first = 'X';
    std::vector<std::string> moves;
    friend bool operator==(const PlayedGame&, const PlayedGame&) = default;
};

std::vector<PlayedGame> read_games(const Folder& folder) {
    std::vector<PlayedGame> games(1);
    const std::string text = folder.read_all("LASTGAMESSAVED.TXT").value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (line.find(" GAMEPLD =") != 0) {
            games.emplace_back();
            continue;
        }
        const auto mark_at = line.find(" MOVTYPN = ") + 11;
        const auto cell_at = line.find(" MOVMADE = ") + 11;
        if (games.back().moves.empty()) games.back().first = line[mark_at];
        games.back().moves.emplace_back(line.substr(cell_at, 2));
    }
    games.pop_back();
    return games;
}

using Clock = std::chrono::steady_clock;

// Time spent per layer while the series' games are played again move by move.
class LayerTimes {
public:
    template <class Work>
    void time(const char* layer, Work&& work) {
        const auto start = Clock::now();
        work();
        seconds_[layer] += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }
    double scored_moves = 0;
    double passes = 0;
    double bar_falls = 0;

private:
    std::map<std::string, double> seconds_;
};

LayerTimes replay(const std::vector<PlayedGame>& games, const std::array<std::string, 2>& files,
                  const BuiltInExperience& experience) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    put_learning_files(folder, files);
    TextScreen screen;
    LayerTimes times;
    GameState state;
    state.game_type = 2;
    // The column scan runs as in the series: random start columns drawn
    // with the clock fixed, the bar lowered after full passes.
    ScriptedConsole console;
    console.set_clock(43210.5);
    RandomGenerator random;
    LearningIndexes learning_indexes;
    LearningBacklog backlog;
    DriverContext context{state, console, folder, experience, random, learning_indexes, backlog};
    for (std::size_t g = 0; g < games.size(); ++g) {
        reset_game(state);
        set_up_empty_board(state);
        char mark = games[g].first;
        for (const std::string& move : games[g].moves) {
            const Side side = mark == 'X' ? Side::X : Side::O;
            reset_evaluation(state, side);
            if (state.move_count >= 2) {
                times.time("win_or_block", [&] { find_win_or_block(state, side); });
                const bool found = side == Side::X ? state.x_win_found || state.x_block_found
                                                   : state.o_win_found || state.o_block_found;
                if (!found) {
                    times.time("gap_penalties", [&] {
                        mark_unsafe_cells_horizontal(state, side);
                        mark_unsafe_cells_diagonal(state, side);
                    });
                    times.time("column_bonus", [&] { add_column_bonus(state, side); });
                    times.time("built_in_experience",
                               [&] { score_from_built_in_experience(state, experience, side); });
                    times.time("line_patterns", [&] { score_line_patterns(state, side); });
                    times.time("learning_file_scoring",
                               [&] { score_from_learning_file(state, folder, learning_indexes, side); });
                    times.time("bar_and_column_scan", [&] {
                        score_threshold(state, side) = 0.0;
                        column_tried(state, side).fill(0);
                        set_bar(state, side);
                        context.column_scan.start(state, side);
                        const Section scan =
                            side == Side::X ? Section::ChooseByColumnX : Section::ChooseByColumnO;
                        double bar = score_threshold(state, side);
                        for (Section next = scan; next == scan; ++times.passes) {
                            next = choose_by_column(context, side);
                            if (score_threshold(state, side) != bar) ++times.bar_falls;
                            bar = score_threshold(state, side);
                        }
                        ++times.scored_moves;
                    });
                }
            }
            state.move_text = move;
            state.mover_mark = std::string(1, mark);
            times.time("make_move_and_move_record",
                       [&] { make_move(state, screen, move_record_step(folder)); });
            mark = mark == 'X' ? 'O' : 'X';
        }
        ++state.games_played;
        times.time("game_end_files", [&] {
            if (state.x_four_found == 1) {
                learn_x_win_for_x(state, folder);
                learn_x_win_for_o(state, folder);
            } else if (state.o_four_found == 1) {
                learn_o_win_for_x(state, folder);
                learn_o_win_for_o(state, folder);
            }
            append_final_board(state, folder);
            append_games_separator(state, folder);
            append_boards_separator(state, folder);
        });
    }
    return times;
}

// A series of 200 games of type 2 at play speed 1, learning files of
// `records` records each at its start. Counters: games per second, and each
// layer's share of the time of the same games played again layer by layer.
void BM_Series(benchmark::State& bench) {
    const BuiltInExperience experience;
    const auto files = make_learning_files(static_cast<std::size_t>(bench.range(0)));
    TempFolder temp;
    DiskFolder folder(temp.path());
    double seconds = 0.0;
    std::vector<PlayedGame> games;
    for (auto _ : bench) {
        bench.PauseTiming();
        put_learning_files(folder, files);
        ScriptedConsole console;
        console.set_clock(43210.5);
        script_series(console);
        bench.ResumeTiming();
        LearningBacklog backlog;
        const auto start = Clock::now();
        main_program(console, folder, experience, backlog);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        bench.PauseTiming();
        games = read_games(folder);
        bench.ResumeTiming();
    }
    bench.counters["games_per_second"] =
        static_cast<double>(kGames) * static_cast<double>(bench.iterations()) / seconds;
    std::size_t moves = 0;
    for (const auto& game : games) moves += game.moves.size();
    bench.counters["games"] = static_cast<double>(games.size());
    bench.counters["moves_per_game"] = static_cast<double>(moves) / static_cast<double>(games.size());

    const LayerTimes times = replay(games, files, experience);
    double total = 0.0;
    for (const auto& [layer, s] : times.seconds()) total += s;
    for (const auto& [layer, s] : times.seconds()) bench.counters["pct_" + layer] = 100.0 * s / total;
    bench.counters["passes_per_scored_move"] = times.passes / times.scored_moves;
    bench.counters["bar_falls_per_scored_move"] = times.bar_falls / times.scored_moves;
    bench.counters["replay_share_of_series_pct"] =
        100.0 * total / (seconds / static_cast<double>(bench.iterations()));
}
BENCHMARK(BM_Series)->Arg(0)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One scored choice whose bar falls `kFalls` times, step by step (a cell that
// cannot be played scores kFalls above the best playable one). Arg 0 reads
// the fixed clock of the tests, arg 1 the window's real clock. Counter: exact
// falls of the bar a second, each with its passes and draws.
void BM_ExactBarFalls(benchmark::State& bench) {
    constexpr double kFalls = 1 << 20;
    const BuiltInExperience experience;
    TempFolder temp;
    DiskFolder folder(temp.path());
    ScriptedConsole scripted;
    scripted.set_clock(43210.5);
    WindowConsole window;
    Console& console = bench.range(0) == 0 ? static_cast<Console&>(scripted) : window;
    GameState state;
    RandomGenerator random;
    LearningIndexes learning_indexes;
    LearningBacklog backlog;
    DriverContext context{state, console, folder, experience, random, learning_indexes, backlog};
    reset_game(state);
    set_up_empty_board(state);
    state.board_cell[static_cast<std::size_t>(*cell_from_name("D1"))] = "X";
    state.playable_mark[static_cast<std::size_t>(*cell_from_name("D2"))] = " ";
    double falls = 0;
    std::int64_t passes = 0;
    for (auto _ : bench) {
        state.x_move_score.fill(1.0);
        state.x_move_score[static_cast<std::size_t>(*cell_from_name("D1"))] = 1.0 + kFalls;
        state.x_score_threshold = 0.0;
        state.x_column_tried.fill(0);
        set_bar(state, Side::X);
        context.column_scan.start(state, Side::X);
        Section section = Section::ChooseByColumnX;
        while (section == Section::ChooseByColumnX) {
            section = run(context, section);
            ++passes;
        }
        falls += kFalls;
    }
    bench.counters["falls_per_second"] = benchmark::Counter(falls, benchmark::Counter::kIsRate);
    bench.counters["passes_per_fall"] = static_cast<double>(passes) / falls;
}
BENCHMARK(BM_ExactBarFalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The clock behind every draw: read afresh each time, and as the window reads it.
void BM_ClockRead(benchmark::State& bench) {
    WindowConsole window;
    double sum = 0.0;
    for (auto _ : bench) {
        sum += bench.range(0) == 0 ? seconds_since_midnight(std::chrono::system_clock::now())
                                   : window.clock_seconds_since_midnight();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ClockRead)->Arg(0)->Arg(1);

// A series of 100 games of type 2 at play speed 1 with `records` learning
// records in each file at its start, against the same series with empty
// files: the first scored move of each side reads its file whole for its
// index, every later one only what the games appended. Records of the
// positions of play change the games (the counters give what was played,
// and the time of each layer when the same games are played again move by
// move); records of positions that play never reaches leave them as they
// are, so that only the files' size tells the two series apart.
void BM_LearnedSeries(benchmark::State& bench) {
    constexpr int kSeriesGames = 100;
    const BuiltInExperience experience;
    const auto files = make_learning_files(static_cast<std::size_t>(bench.range(0)),
                                           bench.range(1) == 1 ? LearnedKeys::AsWritten : LearnedKeys::Unreachable);
    TempFolder temp;
    DiskFolder folder(temp.path());
    // Written once: each series only appends, and is cut back to them after.
    put_learning_files(folder, files);
    double seconds = 0.0;
    for (auto _ : bench) {
        bench.PauseTiming();
        if (!folder.truncate(kXLearningFile, files[0].size()) || !folder.truncate(kOLearningFile, files[1].size())) {
            bench.SkipWithError("the learning files could not be cut back");
            break;
        }
        ScriptedConsole console;
        console.set_clock(43210.5);
        script_series(console, kSeriesGames);
        bench.ResumeTiming();
        LearningBacklog backlog;
        const auto start = Clock::now();
        main_program(console, folder, experience, backlog);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    bench.counters["ms_per_game"] =
        1000.0 * seconds / (kSeriesGames * static_cast<double>(bench.iterations()));
    const auto games = read_games(folder);
    std::size_t moves = 0;
    for (const auto& game : games) moves += game.moves.size();
    bench.counters["games"] = static_cast<double>(games.size());
    bench.counters["moves_per_game"] = static_cast<double>(moves) / static_cast<double>(games.size());
    const LayerTimes times = replay(games, files, experience);
    for (const auto& [layer, s] : times.seconds()) bench.counters["ms_" + layer] = 1000.0 * s;
    bench.counters["scored_moves"] = times.scored_moves;
    bench.counters["passes"] = times.passes;
    bench.counters["bar_falls"] = times.bar_falls;
}
BENCHMARK(BM_LearnedSeries)
    ->ArgNames({"records", "keys_in_play"})
    ->Args({0, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A timed series of `games` games of type 2 at play speed 1 in `folder`, its
// files put back first as a series finds them: the learning files at their
// first records (written there once), the game records empty.
std::optional<double> timed_series(Folder& folder, const std::array<std::string, 2>& files, int games,
                                   const BuiltInExperience& experience) {
    if (!folder.truncate(kXLearningFile, files[0].size()) || !folder.truncate(kOLearningFile, files[1].size()) ||
        !folder.create_empty("LASTGAMESSAVED.TXT") || !folder.create_empty("LASTBOARDSSAVED.TXT")) {
        return std::nullopt;
    }
    ScriptedConsole console;
    console.set_clock(43210.5);
    script_series(console, games);
    LearningBacklog backlog;
    const auto start = Clock::now();
    main_program(console, folder, experience, backlog);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kStampSeriesGames = 300;
constexpr std::size_t kStampSeriesRecords = 100'000;

// A series of 300 games with 100,000 learning records in each file, on a
// plain disk folder and then on one whose stamps keep whole seconds, where
// the learning files change at every game end. The records hold positions
// that play never reaches, so both series play the games of empty files and
// only the folders tell them apart. Counters: seconds of each, and the ratio.
void BM_WholeSecondSeries(benchmark::State& bench) {
    const BuiltInExperience experience;
    const auto files = make_learning_files(kStampSeriesRecords, LearnedKeys::Unreachable);
    TempFolder plain_temp;
    TempFolder whole_temp;
    DiskFolder plain(plain_temp.path());
    DiskFolder whole_disk(whole_temp.path());
    WholeSecondFolder whole_seconds(whole_disk);
    put_learning_files(plain, files);
    put_learning_files(whole_seconds, files);
    double plain_seconds = 0.0;
    double whole_seconds_seconds = 0.0;
    for (auto _ : bench) {
        const auto on_plain = timed_series(plain, files, kStampSeriesGames, experience);
        const auto on_whole_seconds = timed_series(whole_seconds, files, kStampSeriesGames, experience);
        if (!on_plain || !on_whole_seconds) {
            bench.SkipWithError("the files of a series could not be put back");
            return;
        }
        if (read_games(plain) != read_games(whole_seconds)) {
            bench.SkipWithError("the two folders played different games");
            return;
        }
        plain_seconds += *on_plain;
        whole_seconds_seconds += *on_whole_seconds;
    }
    const auto runs = static_cast<double>(bench.iterations());
    bench.counters["plain_s"] = plain_seconds / runs;
    bench.counters["whole_second_s"] = whole_seconds_seconds / runs;
    bench.counters["ratio"] = whole_seconds_seconds / plain_seconds;
    bench.counters["games"] = static_cast<double>(read_games(plain).size());
}
BENCHMARK(BM_WholeSecondSeries)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);

// The same series on a plain disk folder at the path in VORTELAN_SERIES_DIR
// (made when missing), run only when it is set: bench/whole_second_fs.sh
// gives it one on a file system whose times keep whole seconds. The learning
// files are left there as the series found them. Counter: seconds.
void BM_SeriesInFolder(benchmark::State& bench, const std::filesystem::path& path) {
    const BuiltInExperience experience;
    const auto files = make_learning_files(kStampSeriesRecords, LearnedKeys::Unreachable);
    std::filesystem::create_directories(path);
    DiskFolder folder(path);
    put_learning_files(folder, files);
    double seconds = 0.0;
    for (auto _ : bench) {
        const auto series = timed_series(folder, files, kStampSeriesGames, experience);
        if (!series) {
            bench.SkipWithError("the files of the series could not be put back");
            return;
        }
        seconds += *series;
    }
    bench.counters["series_s"] = seconds / static_cast<double>(bench.iterations());
    bench.counters["games"] = static_cast<double>(read_games(folder).size());
    if (!folder.truncate(kXLearningFile, files[0].size()) || !folder.truncate(kOLearningFile, files[1].size())) {
        bench.SkipWithError("the learning files could not be cut back");
    }
}
[[maybe_unused]] const bool series_in_folder_registered = [] {
    const char* path = std::getenv("VORTELAN_SERIES_DIR");
    if (path == nullptr) return false;
    benchmark::RegisterBenchmark("BM_SeriesInFolder", BM_SeriesInFolder, std::filesystem::path(path))
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return true;
}();

// The pause at the default play speed: a real count, step by step.
void BM_PlaySpeedDelay(benchmark::State& bench) {
    const std::int64_t play_speed = bench.range(0);
    for (auto _ : bench) benchmark::DoNotOptimize(play_speed_delay(play_speed));
}
BENCHMARK(BM_PlaySpeedDelay)->Arg(1)->Arg(123456789)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortelan
