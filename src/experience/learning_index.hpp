#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "experience/packed_key.hpp"
#include "experience/record_line.hpp"
#include "experience/record_stream.hpp"
#include "platform/files.hpp"
#include "platform/large_array.hpp"
#include "platform/work_team.hpp"

namespace vortelan {

// The nearest whole number to total + count (halves to even), held within
// the 64-bit range.
std::int64_t add_rounded(std::int64_t total, double count);

// Adds the record's weight to the score of its cell when its key is `board_key`.
void add_when_keyed(const LearningRecord& record, std::string_view board_key, CellScores& scores);

// A record with texts of its own.
struct KeptRecord {
    std::string key;
    std::string cell;
    double weight = 0.0;
    double count = 0.0;

    void keep(const LearningRecord& record);
    LearningRecord view() const { return {key, cell, weight, count}; }
};

// The sizes an index works with.
struct IndexLimits {
    std::size_t piece = RecordStream::kPiece;  // bytes read at once
    // The most records an index holds; a file with more is read whole at every use.
    std::size_t most_entries = 0xFFFF'FFFF;
    // Records read since the last sort are kept apart up to this many, or
    // 1/32 of the sorted ones when that is more.
    std::size_t shortest_tail = 1024;
    // A whole file from this size on is read and sorted by several threads.
    std::uint64_t parallel_from = 2 * 1024 * 1024;
    // How many; 0: as many as the machine runs at once, up to 8, and one
    // per MiB of the file.
    unsigned threads = 0;
};

// What the scoring and the count need of one learning file, kept as the file
// is on disk, so that a move costs a look-up and not a reading of the file.
// Before each use a stamp of the file decides: unchanged, the index serves;
// grown with the bytes before it as they were, only the new bytes are read;
// anything else, the whole file is read again. While the file system's times
// cannot yet tell a new change from the last one, the kept bytes around the
// end of the settled records, and what follows them, are checked instead.
// What the program appends itself under the file's lock is taken from its
// own bytes. Every answer is the one a reading of the whole file gives: per
// key, the records in file order.
class LearningFileIndex {
public:
    explicit LearningFileIndex(const IndexLimits& limits = {}) : limits_(limits) {
        limits_.most_entries = std::min<std::size_t>(limits_.most_entries, 0xFFFF'FFFF);
    }
    LearningFileIndex(const LearningFileIndex&) = delete;
    LearningFileIndex& operator=(const LearningFileIndex&) = delete;

    // Adds to `scores`, in file order, the weights of the file's records
    // keyed `board_key`. The last record of the file, or nothing when the
    // file is missing or holds no record; its texts stay valid until the
    // next call.
    std::optional<LearningRecord> add_weights(Folder& folder, std::string_view name, std::string_view board_key,
                                              CellScores& scores);

    struct Count {
        std::int64_t total = 0;  // the counts, rounded after each
        std::optional<LearningRecord> last;
    };
    Count count(Folder& folder, std::string_view name);

    // Brings the index up to date with `file`, held open under its lock
    // before the program appends to it.
    void catch_up(const Folder& folder, ReadableFile& file);
    // The program changed the file's end in place, which the file's times
    // need not show: the next look at the file checks its bytes.
    void note_own_repair() { unsure_ = true; }
    // Takes `bytes`, which the program appended at `at` under the file's
    // lock, without reading them back, when the index stood for the file up
    // to `at` and `file`, looked at again, ends just after them.
    void note_own_append(const Folder& folder, ReadableFile& file, std::uint64_t at, std::string_view bytes);

    // Lets go of everything known of the file.
    void forget();

    // Whether the file is read whole at every use, its index wanting more
    // memory than there is.
    bool streaming() const { return streaming_; }
    // Bytes read from the file so far.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    enum class Availability : std::uint8_t { Missing, Indexed, Streaming };

    // A record that can match a board key, 18 bytes in the sorted array:
    // the key, then the cell (6 bits) and the weight (10 bits: a whole
    // number up to 1022, or kOddWeight for any other, kept apart).
    static constexpr unsigned kOddWeight = 1023;
    struct Entry {
        PackedKey key;
        std::uint16_t value;
    };
    struct NewEntry {
        PackedKey key;
        std::uint32_t order;  // in the file, among the new entries
        std::uint16_t value;
    };

    struct Part;
    // Entries in file order at [first, first + size) of the sorted array,
    // and, once counted, how many there are of each leading byte.
    struct Stretch {
        std::size_t first = 0;
        std::size_t size = 0;
        std::array<std::size_t, 256> leading{};
        bool counted = false;
    };

    Availability bring_up_to_date(Folder& folder, std::string_view name);
    Availability update_from(const Folder& folder, ReadableFile& file);
    bool current_with(const FileStamp& stamp) const;
    bool read_on(ReadableFile& file, const FileStamp& stamp);
    void read_after_settled(ReadableFile& file, const FileStamp& stamp);
    void check_end(ReadableFile& file, const FileStamp& stamp);
    void read_anew(ReadableFile& file, const FileStamp& stamp);
    void read_records(ReadableFile& file, std::uint64_t to);
    // What the end of a reading to the end of the file leaves for the next one.
    void note_reading_end(RecordStream::End end, bool settled, bool came_up_short);
    unsigned threads_for(std::uint64_t bytes) const;
    bool read_in_parts(ReadableFile& file, std::uint64_t size, WorkTeam& team, std::vector<Stretch>& stretches);
    void read_part(ReadableFile& file, std::uint64_t size, std::size_t room_end, Part& part);
    static std::optional<Entry> entry_of(const LearningRecord& record);
    void take(const LearningRecord& record);
    void add_new_entry(const Entry& entry);
    void sort_entries(std::vector<Stretch>& stretches, WorkTeam* team);
    void sort_new_entries();
    void merge_tail();
    std::size_t longest_tail() const;
    void keep_sample(ReadableFile& file);
    std::uint64_t settled_sample_end() const { return std::min(stamp_.size, safe_ + 1); }
    bool sample_unchanged(ReadableFile& file, std::uint64_t to);

    Entry entry_at(std::size_t i) const;
    void put_entry(std::size_t i, const Entry& entry);

    std::optional<LearningRecord> last() const;
    std::optional<LearningRecord> stream_weights(Folder& folder, std::string_view name,
                                                 std::string_view board_key, CellScores& scores);
    Count stream_count(Folder& folder, std::string_view name);
    bool keep_streamed(const LearningRecord& record);

    IndexLimits limits_;

    // What the index stands for.
    bool known_ = false;
    FileStamp stamp_{};
    bool recheck_ = false;   // the file was cut while it was read: read it all again
    bool unsure_ = false;    // a change may hide behind the stamp: check the sample
    bool retry_ = false;     // a failing read ended the reading early: read on at the next use
    bool closed_ = false;    // nothing from `safe_` on is ever read
    bool streaming_ = false;
    FileStamp streaming_stamp_{};

    // The records before `safe_` read the same whatever follows them.
    std::uint64_t safe_ = 0;
    std::uint64_t records_ = 0;
    std::int64_t total_ = 0;
    KeptRecord last_;
    // A last record that ends where the file ends: more bytes may change it.
    bool has_pending_ = false;
    KeptRecord pending_;
    // The bytes around `safe_`, to tell growth from a rewrite, and the rest
    // of the file when it is short.
    std::uint64_t sample_from_ = 0;
    std::string sample_;

    // The records that can match a key, by key and in file order within a
    // key: a long sorted array, and the records read since in a short one.
    LargeArray sorted_;
    std::size_t sorted_size_ = 0;
    std::size_t sorted_capacity_ = 0;
    std::vector<Entry> tail_;
    std::vector<NewEntry> new_entries_;
    bool building_ = false;  // the whole file is read: entries go to `sorted_` in file order
    std::map<PackedKey, std::vector<double>> odd_weights_;  // per key, in file order

    KeptRecord streamed_last_;
    std::uint64_t bytes_read_ = 0;
};

// The indexes of both learning files, kept from move to move and game to game.
class LearningIndexes {
public:
    explicit LearningIndexes(const IndexLimits& limits = {}) : x_(limits), o_(limits) {}

    // The side's index for files of `folder`; another folder than the last starts both anew.
    LearningFileIndex& of(Side side, const Folder& folder);

private:
    LearningFileIndex x_;
    LearningFileIndex o_;
    const Folder* folder_ = nullptr;
};

}  // namespace vortelan
