#include "experience/learning_index.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "experience/learning_files.hpp"
#include "experience/record_stream.hpp"
#include "support/memory_folder.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"
#include "support/whole_second_folder.hpp"

namespace vortelan {
namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Seen {
    std::string key;
    std::string cell;
    double weight = 0.0;
    double count = 0.0;
    bool operator==(const Seen& other) const {
        return key == other.key && cell == other.cell && same_bits(weight, other.weight) &&
               same_bits(count, other.count);
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& r) {
    return out << "{" << testing::PrintToString(r.key) << ", " << testing::PrintToString(r.cell) << ", " << r.weight
               << ", " << r.count << "}";
}

Seen seen(const LearningRecord& r) { return {std::string(r.key), std::string(r.cell), r.weight, r.count}; }

// What a scored move and a count leave.
struct Result {
    CellScores scores{};
    std::optional<Seen> last;
    std::int64_t total = 0;
    Seen counted_last;
    bool operator==(const Result& other) const {
        for (std::size_t i = 0; i < scores.size(); ++i) {
            if (!same_bits(scores[i], other.scores[i])) return false;
        }
        return last == other.last && total == other.total && counted_last == other.counted_last;
    }
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
    out << "total " << r.total << ", last " << (r.last ? testing::PrintToString(*r.last) : "none") << ", counted "
        << r.counted_last << ", scores";
    for (const double s : r.scores) out << " " << s;
    return out;
}

// The records of the whole file in one reading, up to a device that fails
// from byte `fails_from` on: a record that would need that byte is not read.
template <class Visit>
void read_whole(std::string_view file, std::optional<std::uint64_t> fails_from, Visit visit) {
    if (!fails_from || *fails_from >= file.size()) {
        read_records(file, ReadPath::Fast, visit);
        return;
    }
    const std::string_view held = file.substr(0, static_cast<std::size_t>(*fails_from));
    std::size_t pos = 0;
    LearningRecord record;
    while (!at_end_of_file(held, pos)) {
        bool met_last_byte = false;
        if (!read_record_general(held, pos, record, met_last_byte) || met_last_byte) return;
        visit(record);
    }
}

// A fresh reading of X's file, as the scoring and the count do it without an index.
Result fresh(const MemoryFolder& folder, std::string_view board_key, const CellScores& start) {
    Result result;
    result.scores = start;
    const auto file = folder.files.find(kXLearningFile);
    if (file == folder.files.end()) return result;
    const std::optional<std::uint64_t> fails_from = folder.reads_fail ? 0 : folder.reads_fail_from;
    read_whole(file->second, fails_from, [&](const LearningRecord& record) {
        if (record.key == board_key) {
            if (const auto cell = cell_from_name(record.cell)) {
                result.scores[static_cast<std::size_t>(*cell)] += record.weight;
            }
        }
        result.last = seen(record);
        result.total = add_rounded(result.total, record.count);
    });
    if (result.last) result.counted_last = *result.last;
    return result;
}

// No record reads as NaN, so a weight of NaN tells that none was read.
constexpr double kNoRecord = std::numeric_limits<double>::quiet_NaN();

Result indexed(Folder& folder, LearningIndexes& indexes, std::string_view board_key, const CellScores& start) {
    GameState state;
    state.board_key = std::string(board_key);
    state.x_move_score = start;
    state.x_learn_in_weight = kNoRecord;
    score_from_learning_file_x(state, folder, indexes);
    Result result;
    result.scores = state.x_move_score;
    if (!std::isnan(state.x_learn_in_weight)) {
        result.last = Seen{state.x_learn_in_key, state.x_learn_in_cell, state.x_learn_in_weight,
                           state.x_learn_in_count};
    }
    count_learned_records_x(state, folder, indexes);
    result.total = state.learned_total;
    result.counted_last = {state.x_learn_in_key, state.x_learn_in_cell, state.x_learn_in_weight,
                           state.x_learn_in_count};
    return result;
}

// Scores with fractions, so that adding in another order would show.
CellScores uneven_scores(std::mt19937_64& random) {
    CellScores scores{};
    std::uniform_real_distribution<double> spread(-1000.0, 1000.0);
    for (double& score : scores) score = spread(random);
    return scores;
}

std::string written_line(std::string_view key, std::string_view cell, std::int64_t weight) {
    std::string out;
    append_record_line(out, key, cell, weight, 1);
    return out;
}

// Learning-file text of every kind: mostly the written form over a few keys,
// and lines that only another program or an editor would leave.
class Writer {
public:
    explicit Writer(std::uint64_t seed) : random_(seed) {
        for (int k = 0; k < 6; ++k) {
            std::string key(kCells, '#');
            for (char& c : key) c = "#XO"[pick(3)];
            keys_.push_back(key);
        }
    }

    const std::vector<std::string>& keys() const { return keys_; }
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
    std::mt19937_64& random() { return random_; }

    std::string written() {
        return written_line(keys_[pick(keys_.size())], cell_name(static_cast<int>(pick(kCells))),
                            static_cast<std::int64_t>(1 + pick(94)));
    }

    std::string odd() {
        static const std::vector<std::string> weights = {
            "2.5", "-0", "0.1", "1e300", "-1e300", "1.7976931348623157e308", "-5", ".5", "1D2", "&H7F", "abc", "",
            " 3 ", "9007199254740993", "1e-320", "1023", "1022", "4.9e-324", "1 2", "+7", "-1e308"};
        static const std::vector<std::string> counts = {"1", "2.5", "0.5", "-1", "1e300", "0", "", "3.5", "1 "};
        static const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\n\r", "\r\n"};
        const std::string& key = keys_[pick(keys_.size())];
        std::string key_field;
        switch (pick(6)) {
            case 0:
                key_field = key;  // unquoted
                break;
            case 1: {
                std::string lower = key;
                lower[pick(lower.size())] = 'x';
                key_field = "\"" + lower + "\"";
                break;
            }
            case 2:
                key_field = "\"" + key.substr(1) + "\"";
                break;
            case 3:
                key_field = "\"a,b\r\nc\"";
                break;
            default:
                key_field = "\"" + key + "\"";
        }
        static const std::vector<std::string> cells = {"\"D3\"", "\"d3\"", "\"D9\"", "H8", " \"A1\"", "\"\"",
                                                       "\"B2\" x"};
        std::string line = (pick(8) == 0 ? " \t" : "") + key_field + "," + cells[pick(cells.size())] + "," +
                           weights[pick(weights.size())] + "," + counts[pick(counts.size())] +
                           ends[pick(ends.size())];
        return line;
    }

    // Now and then a line that stops the reading: a byte 26, an empty line
    // (which throws the rest out of step), a number out of range, one with a
    // key longer than the bytes kept to tell growth from a rewrite.
    std::string rare() {
        static const std::vector<std::string> stoppers = {"\x1a", "\r\n", "k,c,1e999,1\r\n", "   ",
                                                          "\"unclosed", "k,c,1,&HFFFFFFFFFFFFFFFFF\r\n"};
        const std::size_t which = pick(stoppers.size() + 1);
        return which < stoppers.size() ? stoppers[which] : long_stopper();
    }
    std::string long_stopper() {
        return "\"" + std::string(5000 + pick(6000), kLongKeyByte) + "\",\"D1\",1e999,1\r\n";
    }
    static constexpr char kLongKeyByte = '~';

    std::string lines(std::size_t n, int odd_in_ten) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += static_cast<int>(pick(10)) < odd_in_ten ? odd() : written();
        if (pick(25) == 0) out += rare();
        return out;
    }

private:
    std::mt19937_64 random_;
    std::vector<std::string> keys_;
};

// ---------------------------------------------------------------- reading in pieces

struct StreamReading {
    std::vector<Seen> records;
    std::uint64_t end_offset = 0;
    bool read_to_the_end = true;  // no record that cannot be read stopped it
    // Of a reading in pieces alone.
    std::vector<bool> settled;
    RecordStream::End end = RecordStream::End::None;
    bool settled_end = false;
};

StreamReading read_in_pieces(const std::string& bytes, std::size_t piece) {
    MemoryFolder folder;
    folder.files["F"] = bytes;
    const auto file = folder.open_for_reading("F");
    RecordStream stream(*file, 0, bytes.size(), piece);
    StreamReading reading;
    LearningRecord record;
    while (stream.next(record)) {
        reading.records.push_back(seen(record));
        reading.settled.push_back(stream.settled());
    }
    reading.end_offset = stream.offset();
    reading.read_to_the_end = stream.end() != RecordStream::End::Unreadable;
    reading.end = stream.end();
    reading.settled_end = stream.settled();
    return reading;
}

StreamReading read_at_once(const std::string& bytes) {
    StreamReading reading;
    std::size_t pos = 0;
    LearningRecord record;
    while (!at_end_of_file(bytes, pos)) {
        if (!read_record_general(bytes, pos, record)) {
            reading.read_to_the_end = false;
            break;
        }
        reading.records.push_back(seen(record));
    }
    reading.end_offset = pos;
    return reading;
}

TEST(RecordStream, PiecesReadAsTheWholeFile) {
    const std::string key(64, '#');
    const std::string long_key = "\"" + std::string(300, 'X') + ",\r\n" + std::string(200, 'O') + "\"";
    const std::vector<std::string> files = {
        "",
        written_line(key, "D1", 7) + written_line(key, "E1", 12),
        written_line(key, "D1", 7) + "k,c,1,1",  // the last record ends the file
        written_line(key, "D1", 7) + "k,c,1,1\r",
        "k,c,1,1\n\rk2,c2,2,2\rk3,c3,3,3\n",
        "a,b,1,1,c,d",
        "a,b,1 x,c",
        "a,b,1,1\x1a,c,d,2,2\r\n",
        written_line(key, "D1", 7) + "\r\n" + written_line(key, "D2", 8),
        long_key + ",\"D4\",5,1\r\n" + written_line(key, "D1", 7),
        long_key + ",\"D4\",5," + std::string(300, '9'),
        "k,c," + std::string(300, '1') + ",1\r\n" + written_line(key, "D1", 7),
        "\"" + std::string(2000, 'x'),
        "k,c,  2.5e1  ,  1  \r\n\tk,\"c\" junk,&H1F,&B101\r\n",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const StreamReading whole = read_at_once(bytes);
        for (const std::size_t piece : {1, 2, 3, 7, 64, 77, 78, 100, 4096}) {
            SCOPED_TRACE(piece);
            const StreamReading pieces = read_in_pieces(bytes, piece);
            EXPECT_EQ(pieces.records, whole.records);
            EXPECT_EQ(pieces.end_offset, whole.end_offset);
            EXPECT_EQ(pieces.read_to_the_end, whole.read_to_the_end);
        }
    }
}

TEST(RecordStream, RandomFilesReadAsTheWholeFile) {
    Writer writer(7);
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = writer.lines(1 + writer.pick(40), 6);
        const StreamReading whole = read_at_once(bytes);
        for (const std::size_t piece : {1, 5, 33, 160}) {
            const StreamReading pieces = read_in_pieces(bytes, piece);
            ASSERT_EQ(pieces.records, whole.records) << testing::PrintToString(bytes) << " piece " << piece;
            ASSERT_EQ(pieces.end_offset, whole.end_offset);
        }
    }
}

// A record longer than the piece, or than a megabyte, is read as the whole
// file in one piece reads it: the same records, each as settled, and the
// reading ends where and as that one ends.
TEST(RecordStream, LongRecordsReadAsInOnePiece) {
    const std::string key(64, '#');
    const std::string text(100'000, 'k');
    const std::string quoted = "\"" + text + "\",\"D4\",5,1";
    const std::vector<std::string> files = {
        quoted,  // the last record ends the file
        quoted + "\r",
        quoted + "\r\n" + written_line(key, "D1", 7),
        "\"" + std::string(1'100'000, 'k') + "\",c,1,1" + std::string(3, ' '),
        written_line(key, "D1", 7) + text,  // a line that cannot be read
        written_line(key, "D1", 7) + "\"" + text,
        text + "\x1a,c,1,1\r\n",
        "k,c,1," + std::string(100'000, ' ') + "\r\n" + written_line(key, "D1", 7),
        "k,c,1 " + std::string(100'000, ' ') + "2\r\n",
        "k,c," + std::string(100'000, '0') + "1," + std::string(100'000, '9') + "\n\r",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.size());
        const StreamReading whole = read_in_pieces(bytes, bytes.size());
        EXPECT_TRUE(whole.records == read_at_once(bytes).records);
        for (const std::size_t piece : {1, 7, 4096, 65'536}) {
            SCOPED_TRACE(piece);
            const StreamReading pieces = read_in_pieces(bytes, piece);
            EXPECT_TRUE(pieces.records == whole.records);  // not printed: the texts are long
            EXPECT_EQ(pieces.settled, whole.settled);
            EXPECT_EQ(pieces.end, whole.end);
            EXPECT_EQ(pieces.settled_end, whole.settled_end);
            EXPECT_EQ(pieces.end_offset, whole.end_offset);
        }
    }
}

// ---------------------------------------------------------------- the index against a fresh reading

// The times of a folder in memory: a hash of the bytes, or a clock of ticks,
// as of whole seconds, that the file system's own clock runs `ahead` of
// (behind when negative), as a file server's may.
struct FolderTimes {
    bool clock = false;
    std::int64_t ahead = 0;
};

// Random changes of X's file by the program itself and by anyone else; after
// each one the index answers as a fresh reading of the whole file does. With
// a clock, appends and changes of the last bytes come within one tick, and
// only changes of other kinds wait for the next. Changes within one tick of
// a file server whose clock is behind are the program's own.
void change_and_compare(std::uint64_t seed, const IndexLimits& limits, int steps, FolderTimes times = {}) {
    Writer writer(seed);
    std::mt19937_64& random = writer.random();
    MemoryFolder folder;
    if (times.clock) folder.clock = 0;
    folder.clock_ahead = times.ahead;
    LearningIndexes indexes(limits);
    std::uint64_t inode = 1;
    std::int64_t born = 0;
    GameState game;
    for (int step = 0; step < steps; ++step) {
        folder.reads_fail_from.reset();
        const bool present = folder.exists(kXLearningFile);
        auto file = [&]() -> std::string& { return folder.files[kXLearningFile]; };
        std::string what;
        const std::size_t kind = writer.pick(present ? 17 : 3);
        const bool append_only = kind <= 5 || kind == 11 || kind == 13 || kind == 15;
        const bool within_tick = kind == 14 || kind == 15;
        // Another writer's changes that keep the size, a mended end among them.
        const bool hidden_when_behind = times.ahead < 0 && (kind == 2 || kind == 14);
        if (times.clock && (hidden_when_behind || (!within_tick && (!append_only || writer.pick(4) == 0)))) {
            ++*folder.clock;
        }
        switch (kind) {
            case 0:
            case 1:
                what = "own lines";
                folder.append(kXLearningFile, writer.lines(1 + writer.pick(60), 0));
                break;
            case 2:
                random_game_history(random, game);
                if (writer.pick(2) == 0) {
                    what = "a won game";
                    learn_x_win_for_x(game, folder);
                } else {
                    what = "a won game, taken by the index from the bytes written";
                    learn_x_win_for_x(game, folder, &indexes);
                }
                break;
            case 3:
            case 4:
                what = "another program's lines";
                folder.append(kXLearningFile, writer.lines(1 + writer.pick(20), 5));
                break;
            case 5: {
                what = "a torn line";
                const std::string line = writer.pick(2) == 0 ? writer.written() : writer.odd();
                folder.append(kXLearningFile, line.substr(0, writer.pick(line.size())));
                break;
            }
            case 6:
                what = "cut";
                file().resize(writer.pick(file().size() + 1));
                break;
            case 12: {
                // Inside a long key, where the bytes kept to tell growth from a rewrite do not reach.
                const std::size_t old_size = file().size();
                std::size_t from = file().find(Writer::kLongKeyByte, writer.pick(old_size + 1));
                if (from == std::string::npos) from = file().find(Writer::kLongKeyByte);
                if (from == std::string::npos) {
                    what = "a long record that cannot be read";
                    folder.append(kXLearningFile, writer.long_stopper());
                    break;
                }
                what = "cut inside a long key, then grown past its old size";
                const std::size_t quote = file().find('"', from);
                const std::size_t to = quote == std::string::npos ? old_size : quote + 1;
                file().resize(from + writer.pick(to - from + 1));
                file() += writer.pick(2) == 0 ? "\",\"D1\",5,1\r\n" : ",\"D1\",5,1\r\n";
                while (file().size() <= old_size) file() += writer.lines(1 + writer.pick(20), 3);
                break;
            }
            case 7:
                what = "bytes changed in place";
                if (!file().empty()) {
                    const std::string other = writer.lines(2, 5);
                    const std::size_t at = writer.pick(file().size());
                    const std::size_t n = std::min(other.size(), file().size() - at);
                    file().replace(at, n, other.substr(0, n));
                }
                // Growth is told from a rewrite by the bytes around the end of the old file.
                if (writer.pick(2) == 0 && file().size() < 4000) {
                    what += ", then lines appended";
                    file() += writer.lines(1 + writer.pick(5), 3);
                }
                break;
            case 8:
                what = "rewritten";
                file() = writer.lines(writer.pick(80), 3);
                break;
            case 9:
                what = "replaced by another file";
                file() = writer.pick(2) == 0 ? std::string(file().rbegin(), file().rend())
                                             : writer.lines(writer.pick(50), 2);
                folder.inodes[kXLearningFile] = ++inode;
                break;
            case 10:
                what = "removed";
                folder.files.erase(kXLearningFile);
                break;
            case 11:
                what = "a stopper";
                folder.append(kXLearningFile, writer.rare());
                break;
            case 14:
                what = "bytes near the end changed in place";
                if (!file().empty()) {
                    const std::string other = writer.lines(2, 5);
                    const std::size_t reach = std::min<std::size_t>(file().size(), writer.pick(2) == 0 ? 4096 : 40);
                    const std::size_t at = file().size() - 1 - writer.pick(reach);
                    const std::size_t n = std::min({other.size(), file().size() - at, 1 + writer.pick(80)});
                    file().replace(at, n, other.substr(0, n));
                }
                break;
            case 15: {
                what = "an end that is mended at its size, read, then a won game";
                const std::string line = writer.written();
                folder.append(kXLearningFile, writer.pick(2) == 0 ? ",,,,\n" : line.substr(0, line.size() - 2) + ",\n");
                indexed(folder, indexes, writer.keys()[0], {});
                random_game_history(random, game);
                learn_x_win_for_x(game, folder, &indexes);
                break;
            }
            case 16:
                what = "another file put in place under the old inode number, looking grown";
                if (!file().empty()) {
                    const std::size_t at = writer.pick(file().size());
                    file()[at] = file()[at] == '1' ? '2' : '1';
                }
                file() += writer.lines(1 + writer.pick(5), 3);
                folder.births[kXLearningFile] = ++born;
                break;
            default: {
                // What was read before stays read; the new bytes fail part way.
                what = "a failing device";
                const std::size_t old_size = file().size();
                folder.append(kXLearningFile, writer.lines(1 + writer.pick(20), 3));
                folder.reads_fail_from = old_size + writer.pick(file().size() - old_size + 1);
                break;
            }
        }
        // Edits of the bytes themselves take the time of the clock too.
        if (times.clock && !append_only && folder.exists(kXLearningFile)) {
            folder.changed_at[kXLearningFile] = *folder.clock + times.ahead;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        const CellScores start = uneven_scores(random);
        std::vector<std::string> board_keys = writer.keys();
        board_keys.push_back(std::string(63, '#') + "x");  // no position: read without the index
        for (const std::string& board_key : board_keys) {
            const Result expected = fresh(folder, board_key, start);
            const Result got = indexed(folder, indexes, board_key, start);
            const auto bytes = folder.files.find(kXLearningFile);
            ASSERT_EQ(got, expected) << "file "
                                     << (bytes == folder.files.end() ? "missing" : testing::PrintToString(bytes->second));
        }
    }
}

TEST(LearningIndex, AnswersAsAFreshReadingAfterEveryChange) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // Small pieces and tails: records across pieces, and the tail sorted in at almost every step.
        // Whole readings in parts, on threads, too.
        for (const IndexLimits& limits :
             {IndexLimits{7, 0xFFFF'FFFF, 1}, IndexLimits{61, 0xFFFF'FFFF, 40}, IndexLimits{},
              IndexLimits{4096, 50, 4096}, IndexLimits{5, 0xFFFF'FFFF, 1, 0, 3}, IndexLimits{4096, 0xFFFF'FFFF, 1024, 0, 5},
              IndexLimits{4096, 50, 4096, 0, 2}}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", piece " + std::to_string(limits.piece));
            change_and_compare(seed, limits, 120);
        }
    }
}

TEST(LearningIndex, AnswersAsAFreshReadingOnAFileSystemOfWholeSeconds) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        for (const IndexLimits& limits : {IndexLimits{61, 0xFFFF'FFFF, 40}, IndexLimits{}}) {
            // The file server's clock as this one, two ticks ahead, one behind.
            for (const std::int64_t ahead : {0, 2, -1}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", piece " + std::to_string(limits.piece) +
                             ", ahead " + std::to_string(ahead));
                change_and_compare(seed, limits, 120, {true, ahead});
            }
        }
    }
}

// A large file read in parts on several threads answers as a fresh reading,
// whatever lies where one part ends and the next begins.
TEST(LearningIndex, AFileReadInPartsAnswersAsAFreshReading) {
    Writer writer(5);
    std::vector<std::string> keys = writer.keys();
    for (int k = 0; k < 400; ++k) {
        std::string key(kCells, '#');
        for (char& c : key) c = "#XO"[writer.pick(3)];
        keys.push_back(key);
    }
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(written_line(keys[writer.pick(keys.size())], cell_name(static_cast<int>(writer.pick(kCells))),
                                     static_cast<std::int64_t>(writer.pick(200))));
    }
    const auto with = [&](const std::string& odd, std::size_t every) {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) out += (i % every == every / 2 ? odd : "") + lines[i];
        return out;
    };
    std::string plain = with("", 1);
    // Enough entries to be sorted a bucket of one leading byte at a time,
    // buckets of every size among them: two keys of thousands of records,
    // one of hundreds, and the rest spread over all the other keys.
    std::string crowded;
    for (int i = 0; i < 20000; ++i) {
        const int r = i % 25;
        const std::string& key = r < 12 ? keys[static_cast<std::size_t>(r % 2)]
                                 : r == 12 ? keys[2]
                                           : keys[3 + writer.pick(keys.size() - 3)];
        crowded += written_line(key, cell_name(i % kCells), static_cast<std::int64_t>(i % 7));
    }
    std::string line_feeds = plain;
    std::erase(line_feeds, '\r');
    const std::string key = keys[7];
    const std::vector<std::pair<const char*, std::string>> files = {
        {"written lines", plain},
        {"most records of three keys", crowded},
        {"LF line ends", line_feeds},
        {"a quoted key across line ends", with("\"a,b\r\nc\",\"D3\",1,1\r\n", 300)},
        {"counts that are no whole numbers", with("\"" + key + "\",\"D3\",1,2.5\r\n", 500)},
        {"huge counts", with("\"" + key + "\",\"D3\",1,1e300\r\n", 1000)},
        {"odd weights", with("\"" + key + "\",\"D3\",2.5,1\r\n\"" + key + "\",\"E4\",-0,1\r\n", 250)},
        {"a byte 26", with("\x1a", 2000)},
        {"a record that cannot be read", with("k,c,1,&HFFFFFFFFFFFFFFFFF\r\n", 2000)},
        {"a blank line", with("\r\n", 2000)},
        {"a torn last record", plain + "\"" + key + "\",\"D3\",7"},
        {"a last record without line end", plain + "\"" + key + "\",\"D3\",7,3"},
    };
    for (const auto& [what, bytes] : files) {
        for (const unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::string(what) + ", threads " + std::to_string(threads));
            MemoryFolder folder;
            folder.files[kXLearningFile] = bytes;
            LearningIndexes indexes(IndexLimits{4096, 0xFFFF'FFFF, 1024, 0, threads});
            const CellScores start = uneven_scores(writer.random());
            // Every key's scores from one fresh reading, in file order.
            const Result any_key = fresh(folder, key, start);
            std::map<std::string, CellScores, std::less<>> scores;
            for (const std::string& board_key : keys) scores[board_key] = start;
            read_whole(bytes, std::nullopt, [&](const LearningRecord& record) {
                const auto of_key = scores.find(record.key);
                const auto cell = cell_from_name(record.cell);
                if (of_key != scores.end() && cell) of_key->second[static_cast<std::size_t>(*cell)] += record.weight;
            });
            for (const std::string& board_key : keys) {
                Result expected = any_key;
                expected.scores = scores[board_key];
                ASSERT_EQ(indexed(folder, indexes, board_key, start), expected) << board_key;
            }
            folder.append(kXLearningFile, writer.lines(30, 0));
            ASSERT_EQ(indexed(folder, indexes, key, start), fresh(folder, key, start)) << "after an append";
        }
    }
}

// ---------------------------------------------------------------- one test per kind of change

class LearningIndexChanges : public testing::Test {
protected:
    LearningIndexChanges() {
        for (int i = 0; i < 2000; ++i) folder.files[kXLearningFile] += writer.written();
    }

    // Checks the index against a fresh reading; the bytes read meanwhile.
    std::uint64_t check(const char* what) {
        SCOPED_TRACE(what);
        const std::uint64_t before = index().bytes_read();
        const CellScores start = uneven_scores(writer.random());
        for (const std::string& key : writer.keys()) {
            EXPECT_EQ(indexed(folder, indexes, key, start), fresh(folder, key, start));
        }
        return index().bytes_read() - before;
    }

    LearningFileIndex& index() { return indexes.of(Side::X, folder); }
    std::string& file() { return folder.files[kXLearningFile]; }

    Writer writer{42};
    MemoryFolder folder;
    LearningIndexes indexes{IndexLimits{4096}};
};

// The sample: the bytes before where the records read for good end, the one
// there, and a pending last record after it, of one line here.
constexpr std::uint64_t kSample = 4096 + 1 + 80;
// Reading on from there: the sample is read to compare, then kept anew.
constexpr std::uint64_t kMostForGrowth = 2 * kSample;

// A whole file is read once, and the sample.
bool whole_file_read(std::uint64_t read, std::uint64_t size) {
    return read >= size && read <= size + std::min<std::uint64_t>(size, kSample);
}

TEST_F(LearningIndexChanges, UnchangedFileIsNotReadAgain) {
    EXPECT_TRUE(whole_file_read(check("first use"), file().size()));
    EXPECT_EQ(check("again"), 0U);
}

TEST_F(LearningIndexChanges, OwnAppendReadsOnlyTheNewBytes) {
    check("first use");
    GameState game;
    std::mt19937_64 random(3);
    random_game_history(random, game);
    const std::size_t before = file().size();
    learn_x_win_for_x(game, folder);
    EXPECT_LE(check("after a won game"), file().size() - before + kMostForGrowth);
}

// Made under the file's lock, the program's own appends are taken from the
// bytes written; while the clock cannot tell a later change from them, only
// the end of the file is looked at.
TEST_F(LearningIndexChanges, OwnAppendIsTakenFromTheBytesWritten) {
    for (const bool coarse_clock : {false, true}) {
        SCOPED_TRACE(coarse_clock);
        if (coarse_clock) folder.clock = 1;
        check("first use");
        std::mt19937_64 random(3);
        for (int game_number = 0; game_number < 5; ++game_number) {
            GameState game;
            random_game_history(random, game);
            const std::uint64_t before = index().bytes_read();
            learn_x_win_for_x(game, folder, &indexes);
            EXPECT_LE(index().bytes_read() - before, coarse_clock ? kSample : 0U);
            // One look at the end of the file for each use: a scoring and a count per key.
            EXPECT_LE(check("after a won game"), coarse_clock ? 2 * writer.keys().size() * kSample : 0U);
        }
        // Another writer's same-size change at the end, behind the same stamp.
        std::string& bytes = file();
        bytes[bytes.size() - 10] = bytes[bytes.size() - 10] == '1' ? '2' : '1';
        EXPECT_GE(check("changed at the end"), bytes.size());
    }
}

TEST_F(LearningIndexChanges, ForeignAppendReadsOnlyTheNewBytes) {
    check("first use");
    const std::string lines = writer.lines(30, 5);
    file() += lines;
    EXPECT_LE(check("after another program's lines"), lines.size() + kMostForGrowth);
}

TEST_F(LearningIndexChanges, TornForeignAppendCountsOnceWhole) {
    check("first use");
    const std::string line = written_line(writer.keys()[0], "D3", 9);
    for (const std::size_t cut : {1, 40, 72, 75, 76}) {
        file() += line.substr(0, cut);
        EXPECT_LE(check("torn"), cut + kMostForGrowth);
        file() += line.substr(cut);
        EXPECT_LE(check("completed"), line.size() + kMostForGrowth);
    }
}

TEST_F(LearningIndexChanges, TheByteAfterTheLastRecordIsPartOfIt) {
    // The record ends in LF; the byte after it, which its reading looked at
    // (LF CR is one line end), becomes CR while the file grows.
    file() += "k,c,1,1\n\"";
    check("LF then a quote");
    file()[file().size() - 1] = '\r';
    file() += writer.written();
    check("LF CR, and a line more");
}

TEST_F(LearningIndexChanges, ALastRecordThatEndsTheFileIsReadAgainAsItGrows) {
    // A count of "1" at the end of the file becomes 12; a weight without its count becomes a record.
    file() += "\"" + writer.keys()[0] + "\",\"D3\",5,1";
    check("count 1 at the end");
    EXPECT_EQ(index().count(folder, kXLearningFile).total, 2001);
    file() += "2\r\n";
    check("count 12");
    EXPECT_EQ(index().count(folder, kXLearningFile).total, 2012);
    file() += "\"" + writer.keys()[1] + "\",\"D3\",7";
    check("no count yet");
    EXPECT_EQ(index().count(folder, kXLearningFile).total, 2012);
    file() += ",1\r\n";
    check("whole");
    EXPECT_EQ(index().count(folder, kXLearningFile).total, 2013);
}

TEST_F(LearningIndexChanges, AReadingThatStoppedReadsOnFromTheStopAsTheFileGrows) {
    // The reading stops at the stopper; the file is then cut at `cut` bytes
    // into it and grows, past its old size, by `growth`.
    struct Case {
        const char* what;
        std::string stopper;
        std::size_t cut;
        std::string growth;
    };
    const std::string& key = writer.keys()[0];
    const std::string long_key = "\"" + std::string(6000, 'a') + "\"";
    const std::string rest = ",\"D1\",5,1\r\n" + written_line(key, "D1", 9);
    const std::vector<Case> cases = {
        {"a long unreadable record, cut after its key", long_key + ",\"D1\",1e999,1\r\n", long_key.size(), rest},
        {"a long unreadable record, cut inside its key", long_key + ",\"D1\",1e999,1\r\n", 5000, "\"" + rest},
        {"a short unreadable record", "k,c,1e999,1\r\n", 4, "5,1\r\n" + written_line(key, "D1", 9)},
        {"a byte 26", "\x1a" + std::string(6000, 'a'), 0, written_line(key, "D1", 5) + written_line(key, "D1", 9)},
        {"a byte 26 after a long record", long_key + ",\"D1\",5,1\r\n\x1a" + std::string(6000, 'a'),
         long_key.size() + 11, written_line(key, "D1", 9)},
    };
    const std::string before = file();
    std::uint64_t inode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.inodes[kXLearningFile] = ++inode;
        file() = before + c.stopper;
        check("stopped");
        const std::size_t stopped_size = file().size();
        file().resize(before.size() + c.cut);
        file() += c.growth + writer.lines(80, 0);
        ASSERT_GT(file().size(), stopped_size);
        check("cut inside the stopper, and grown");
        file() += writer.lines(10, 0);
        check("grown again");
    }
}

TEST_F(LearningIndexChanges, TruncationReadsTheFileAgain) {
    check("first use");
    for (const std::size_t size : {file().size() - 1, file().size() - 78, std::size_t{100}, std::size_t{0}}) {
        file().resize(size);
        SCOPED_TRACE(size);
        EXPECT_TRUE(whole_file_read(check("cut"), size));
    }
}

TEST_F(LearningIndexChanges, ReplacementByAnotherFileIsReadWhole) {
    check("first use");
    std::string other;
    for (int i = 0; i < 2000; ++i) other += writer.written();
    other.resize(file().size(), '\n');
    file() = other;
    folder.inodes[kXLearningFile] = 77;
    EXPECT_GE(check("same size, another file"), file().size());
}

TEST_F(LearningIndexChanges, RewriteInPlaceIsReadWhole) {
    check("first use");
    file()[10] = file()[10] == 'O' ? 'X' : 'O';
    EXPECT_GE(check("a byte changed"), file().size());
}

TEST_F(LearningIndexChanges, RemovalCountsAsNoFile) {
    check("first use");
    folder.files.erase(kXLearningFile);
    check("removed");
    EXPECT_EQ(index().count(folder, kXLearningFile).total, 0);
    file() = writer.lines(3, 0);
    check("made again");
}

TEST_F(LearningIndexChanges, AChangeWithinTheClocksGrainIsCheckedAgainstTheFilesEnd) {
    // Changes made at the time of the reading may keep the stamp: the end of
    // the file is compared at every use until the clock has moved on.
    folder.clock = 5;
    folder.changed_at[kXLearningFile] = 5;
    check("read while the clock still shows the change");
    EXPECT_LE(check("unchanged, same time"), 2 * writer.keys().size() * kSample);
    const std::size_t last = file().size() - 20;
    file()[last] = file()[last] == 'X' ? 'O' : 'X';  // same size, same time
    EXPECT_GE(check("changed behind the same stamp"), file().size());

    // Once the clock has moved past the change, an unchanged stamp is trusted.
    folder.clock = 6;
    folder.append(kXLearningFile, writer.written());
    folder.clock = 7;
    check("read after the change");
    EXPECT_EQ(check("unchanged"), 0U);
}

TEST_F(LearningIndexChanges, AFailingReadKeepsTheRecordsReadBefore) {
    file() += writer.lines(100, 5);
    std::uint64_t inode = 1;
    for (const std::uint64_t from : {std::uint64_t{0}, std::uint64_t{77}, std::uint64_t{5000},
                                     std::uint64_t{file().size() - 30}}) {
        SCOPED_TRACE(from);
        folder.inodes[kXLearningFile] = ++inode;  // a file not read before
        folder.reads_fail_from = from;
        check("failing");
        folder.reads_fail_from.reset();
        check("working again");
    }
    // A failure in bytes appended since the last reading.
    const std::size_t old_size = file().size();
    file() += writer.lines(100, 0);
    folder.reads_fail_from = old_size + 500;
    check("failing in the new bytes");
    folder.reads_fail_from.reset();
    check("working again");
}

TEST_F(LearningIndexChanges, NoMemoryForTheIndexReadsTheFileWholeEachTime) {
    LearningIndexes small(IndexLimits{4096, 100});
    const CellScores start = uneven_scores(writer.random());
    for (const std::string& key : writer.keys()) {
        EXPECT_EQ(indexed(folder, small, key, start), fresh(folder, key, start));
    }
    EXPECT_TRUE(small.of(Side::X, folder).streaming());
    file() += writer.lines(10, 5);
    EXPECT_EQ(indexed(folder, small, writer.keys()[0], start), fresh(folder, writer.keys()[0], start));
    file() = writer.lines(20, 0);  // a smaller file is worth an index again
    EXPECT_EQ(indexed(folder, small, writer.keys()[0], start), fresh(folder, writer.keys()[0], start));
    EXPECT_FALSE(small.of(Side::X, folder).streaming());
}

TEST_F(LearningIndexChanges, ABoardKeyThatIsNoPositionMatchesItsOwnText) {
    file() += "abc,D3,5,1\r\n";
    const CellScores start{};
    const Result got = indexed(folder, indexes, "abc", start);
    EXPECT_EQ(got, fresh(folder, "abc", start));
    EXPECT_EQ(got.scores[static_cast<std::size_t>(*cell_from_name("D3"))], 5.0);
}

// A file rewritten (same size) while it is read: once a reading has served
// `first_bytes`, the rest comes from the new content, and so does the stamp.
class RewrittenWhileRead final : public Folder {
public:
    RewrittenWhileRead(std::string before, std::string after, std::uint64_t first_bytes) : left_(first_bytes) {
        before_.files[kXLearningFile] = std::move(before);
        after_.files[kXLearningFile] = std::move(after);
    }
    bool exists(std::string_view name) const override { return now().exists(name); }
    bool create_empty(std::string_view) override { return false; }
    bool append(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> read_all(std::string_view name) const override { return now().read_all(name); }
    std::optional<std::uint64_t> size(std::string_view name) const override { return now().size(name); }
    bool truncate(std::string_view, std::uint64_t) override { return false; }
    std::optional<FileStamp> stamp(std::string_view name) const override { return now().stamp(name); }
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        return std::make_unique<Reading>(*this, before_.open_for_reading(name), after_.open_for_reading(name),
                                         *stamp(name));
    }
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view, std::chrono::milliseconds) override {
        return nullptr;
    }
    const MemoryFolder& now() const { return left_ > 0 ? before_ : after_; }

private:
    class Reading final : public ReadableFile {
    public:
        Reading(const RewrittenWhileRead& folder, std::unique_ptr<ReadableFile> before,
                std::unique_ptr<ReadableFile> after, FileStamp opened)
            : folder_(folder), before_(std::move(before)), after_(std::move(after)), opened_(opened) {}
        FileStamp stamp() const override { return opened_; }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            if (folder_.left_ == 0) return after_->read_at(offset, into);
            const auto got = before_->read_at(offset, into.first(std::min<std::size_t>(into.size(), folder_.left_)));
            if (got) folder_.left_ -= *got;
            return got;
        }

    private:
        const RewrittenWhileRead& folder_;
        std::unique_ptr<ReadableFile> before_;
        std::unique_ptr<ReadableFile> after_;
        FileStamp opened_;
    };

    MemoryFolder before_;
    MemoryFolder after_;
    mutable std::uint64_t left_;
};

TEST(LearningIndex, AFileRewrittenWhileItIsReadIsReadAgainAtTheNextUse) {
    Writer writer(11);
    std::string before;
    for (int i = 0; i < 300; ++i) before += writer.written();
    std::string after = before;
    for (std::size_t at = 1; at < after.size(); at += 3 * 78) after[at] = after[at] == 'X' ? 'O' : 'X';
    for (const std::uint64_t first_bytes : {std::uint64_t{100}, before.size() / 2, before.size() - 1}) {
        SCOPED_TRACE(first_bytes);
        RewrittenWhileRead folder(before, after, first_bytes);
        LearningIndexes indexes(IndexLimits{4096});
        const CellScores start = uneven_scores(writer.random());
        indexed(folder, indexes, writer.keys()[0], start);  // a mixture, as any reading meanwhile
        for (const std::string& key : writer.keys()) {
            EXPECT_EQ(indexed(folder, indexes, key, start), fresh(folder.now(), key, start));
        }
    }
}

TEST(LearningIndexes, AnotherFolderStartsAnew) {
    MemoryFolder one;
    MemoryFolder two;
    const std::string key(64, '#');
    one.files[kXLearningFile] = written_line(key, "D1", 7);
    two.files[kXLearningFile] = written_line(key, "D1", 7) + written_line(key, "D1", 3);
    LearningIndexes indexes;
    EXPECT_EQ(indexed(one, indexes, key, {}).scores[24], 7.0);
    EXPECT_EQ(indexed(two, indexes, key, {}).scores[24], 10.0);
    EXPECT_EQ(indexed(one, indexes, key, {}).scores[24], 7.0);
}

// ---------------------------------------------------------------- on disk

class LearningIndexOnDisk : public testing::Test {
protected:
    LearningIndexOnDisk() : folder(temp.path()) {
        for (int i = 0; i < 500; ++i) text += writer.written();
        write(text);
    }

    std::filesystem::path path() const { return temp.path() / kXLearningFile; }
    void write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
        std::ofstream out(path(), std::ios::binary | std::ios::out | mode);
        out << bytes;
    }
    void check(const char* what) {
        SCOPED_TRACE(what);
        MemoryFolder copy;
        if (std::filesystem::is_regular_file(path())) {
            std::ifstream in(path(), std::ios::binary);
            copy.files[kXLearningFile].assign(std::istreambuf_iterator<char>(in), {});
        }
        const CellScores start = uneven_scores(writer.random());
        for (const std::string& key : writer.keys()) {
            EXPECT_EQ(indexed(folder, indexes, key, start), fresh(copy, key, start));
        }
    }

    Writer writer{9};
    TempFolder temp;
    DiskFolder folder;
    LearningIndexes indexes;
    std::string text;
};

TEST_F(LearningIndexOnDisk, FollowsEveryKindOfChange) {
    check("first use");
    GameState game;
    std::mt19937_64 random(5);
    random_game_history(random, game);
    learn_x_win_for_x(game, folder);
    check("own append");
    write(writer.lines(20, 5), std::ios::app);
    check("another program's lines");
    write(writer.written().substr(0, 30), std::ios::app);
    check("a torn line");
    std::filesystem::resize_file(path(), std::filesystem::file_size(path()) - 100);
    check("cut");
    const std::filesystem::path other = temp.path() / "OTHER.TXT";
    {
        std::ofstream out(other, std::ios::binary);
        out << writer.lines(300, 2);
    }
    std::filesystem::rename(other, path());
    check("replaced");
    std::filesystem::remove(path());
    check("removed");
    write(writer.lines(5, 0));
    check("made again");
}

TEST_F(LearningIndexOnDisk, AFileSystemOfWholeSecondsIsReadAgainUntilItsChangeIsPast) {
    // Times of whole seconds, the last one just now: a same-size change within
    // that second keeps the stamp, so the file is read again.
    const auto whole_second_now = [&] {
        timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path().c_str(), times, 0), 0);
    };
    whole_second_now();
    check("first use");
    std::string same_size = text;
    same_size.replace(0, 77, written_line(writer.keys()[0], "H8", 90));
    write(same_size);
    whole_second_now();
    check("changed within the same second");
}

// A same-size rewrite far from the end whose time of writing is then set
// back, as `touch -r`, `cp -p` or `rsync --inplace` do: the status-change
// time still moves.
TEST_F(LearningIndexOnDisk, ARewriteWhoseTimeIsSetBackIsSeen) {
    check("first use");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's tick
    check("sure of the stamp");
    struct stat before {};
    ASSERT_EQ(::stat(path().c_str(), &before), 0);
    std::string same_size = text;
    same_size.replace(0, 77, written_line(writer.keys()[0], "H8", 90));
    {
        std::fstream out(path(), std::ios::binary | std::ios::in | std::ios::out);
        out << same_size.substr(0, 77);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path().c_str(), times, 0), 0);
    check("rewritten in place, its time set back");
}

// ---------------------------------------------------------------- changes the stamp does not tell

// X's file in memory, its times from a clock at 5 that the file system's
// clock runs `ahead` of; or on disk with whole-second times `ahead` seconds
// ahead of this machine's clock. Changes are made alike in both.
class StampPlace {
public:
    StampPlace(bool on_disk, std::int64_t ahead) {
        memory.clock = 5;
        memory.clock_ahead = ahead;
        if (!on_disk) return;
        whole_ = std::make_unique<WholeSecondFolder>(disk_, ahead);
        // All within one second, so that the times of whole seconds stay.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) +
                                    std::chrono::milliseconds(20));
    }

    Folder& folder() { return whole_ ? static_cast<Folder&>(*whole_) : memory; }
    std::string bytes() const {
        if (!whole_) return memory.files.at(kXLearningFile);
        return *disk_.read_all(kXLearningFile);
    }
    // Writes the bytes at `at`, in place up to the end of the file.
    void write(std::uint64_t at, std::string_view bytes) {
        if (!whole_) {
            std::string& file = memory.files[kXLearningFile];
            file.resize(std::max<std::size_t>(file.size(), at + bytes.size()));
            file.replace(at, bytes.size(), bytes);
            memory.changed_at[kXLearningFile] = *memory.clock + memory.clock_ahead;
            return;
        }
        const std::filesystem::path path = temp_.path() / kXLearningFile;
        if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary).flush();
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void write_end(std::size_t from_end, std::string_view bytes) { write(this->bytes().size() - from_end, bytes); }

    MemoryFolder memory;
    LearningIndexes indexes;

private:
    TempFolder temp_;
    DiskFolder disk_{temp_.path()};
    std::unique_ptr<WholeSecondFolder> whole_;
};

// A change after a first use that leaves the stamp of X's file as it was,
// or makes another file look like it grown: the index answers as a fresh
// reading after it.
TEST(LearningIndex, AChangeTheStampDoesNotTellIsSeen) {
    Writer writer(13);
    const std::string& key = writer.keys()[0];
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += writer.written();
    const std::string last = written_line(key, "D3", 5);  // 5,1 CR LF at its end
    const auto won_game = [](StampPlace& place) {
        GameState game;
        std::mt19937_64 random(3);
        random_game_history(random, game);
        const std::size_t size = place.bytes().size();
        learn_x_win_for_x(game, place.folder(), &place.indexes);
        ASSERT_EQ(place.bytes().substr(size - 5, 5), "5,1\r\n") << "mended at the same size";
    };
    struct Case {
        const char* what;
        std::string end;  // of the file, after lines as the program writes them
        bool on_disk;
        std::int64_t ahead;
        std::function<void(StampPlace&)> change;
    };
    const std::vector<Case> cases = {
        {"the program's own repair keeps the size, the file server's clock behind",
         last.substr(0, last.size() - 1) + "x", false, -1, won_game},
        {"a pending last record changed in place within one tick", last.substr(0, last.size() - 2), false, 0,
         [](StampPlace& place) { place.write_end(1, "7"); }},
        {"a pending last record that ends in LF alone, changed in place within one tick",
         last.substr(0, last.size() - 2) + "\n", false, 0, [](StampPlace& place) { place.write_end(2, "7"); }},
        {"a record that cannot be read, and one after it, changed in place within one tick",
         "k,c,1e999,1\r\n" + last, false, 0, [&](StampPlace& place) { place.write_end(last.size() + 7, "0"); }},
        {"a long record that cannot be read, changed in place within one tick",
         "\"" + std::string(6000, '~') + "\",\"D1\",1e999,1\r\n", false, 0,
         [](StampPlace& place) { place.write_end(7, "0"); }},
        {"a change within one second, the file server's clock ahead", last, true, 2,
         [](StampPlace& place) { place.write_end(5, "7"); }},
        {"another file put in place under the old inode number", last, false, 0,
         [&](StampPlace& place) {
             ++*place.memory.clock;
             std::string& bytes = place.memory.files[kXLearningFile];
             bytes[bytes.find('\n') - 3] = '7';  // the first record's count
             bytes += writer.lines(3, 0);
             place.memory.changed_at[kXLearningFile] = *place.memory.clock;
             place.memory.births[kXLearningFile] = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StampPlace place(c.on_disk, c.ahead);
        place.memory.births[kXLearningFile] = 1;
        place.write(0, lines + c.end);
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            MemoryFolder copy;
            copy.files[kXLearningFile] = place.bytes();
            const CellScores start = uneven_scores(writer.random());
            for (const std::string& board_key : writer.keys()) {
                EXPECT_EQ(indexed(place.folder(), place.indexes, board_key, start), fresh(copy, board_key, start));
            }
        };
        check("first use");
        c.change(place);
        check("changed");
    }
}

TEST(DiskFolderTimes, TheGrainIsTheLargestPowerOfTenOfBothTimes) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    struct Case {
        std::int64_t modified_within_second;
        std::int64_t changed_within_second;
        std::int64_t grain;
    };
    for (const Case& c : {Case{123'456'789, 123'456'789, 1}, Case{123'456'700, 123'456'700, 100},
                          Case{123'000'000, 5'000'000, 1'000'000}, Case{120'000'000, 130'000'000, 10'000'000},
                          Case{0, 0, 2 * kSecond}, Case{0, 500'000'000, 2 * kSecond},
                          Case{999'999'990, 0, 2 * kSecond}}) {
        SCOPED_TRACE(c.grain);
        const FileStamp stamp{0, 0, 0, 1'700'000'000 * kSecond + c.modified_within_second,
                              1'700'000'000 * kSecond + c.changed_within_second};
        EXPECT_EQ(time_grain(stamp), c.grain);
    }
}

TEST(DiskFolderTimes, AChangeShowsOnceTheClockIsPastTheGrain) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    ASSERT_TRUE(folder.append("A.TXT", "x"));
    FileStamp stamp = *folder.stamp("A.TXT");
    ASSERT_TRUE(folder.append("A.TXT", "y"));
    EXPECT_NE(folder.stamp("A.TXT"), stamp);

    // Whole seconds, the last one now: a change within two seconds may keep them.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.modified_ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000;
    stamp.changed_ns = stamp.modified_ns;
    EXPECT_FALSE(folder.changes_show(stamp));
    stamp.modified_ns -= 10'000'000'000;
    stamp.changed_ns = stamp.modified_ns;
    EXPECT_TRUE(folder.changes_show(stamp));
    // Times ahead of the clock: a change now may get them again, on a file
    // system whose clock runs ahead, or late in a tick stamped with the next.
    stamp.changed_ns = stamp.modified_ns = (static_cast<std::int64_t>(now.tv_sec) + 60) * 1'000'000'000;
    EXPECT_FALSE(folder.changes_show(stamp));
    stamp.changed_ns = stamp.modified_ns = static_cast<std::int64_t>(now.tv_sec + 1) * 1'000'000'000 + 1;
    EXPECT_FALSE(folder.changes_show(stamp));
}

}  // namespace
}  // namespace vortelan
