#include "experience/learning_index.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <utility>

namespace vortelan {

namespace {

constexpr std::size_t kEntryBytes = 18;
// The bytes kept before where the settled records end, and after it at most.
constexpr std::uint64_t kSampleReach = 4096;
// A record that can match a key takes at least 70 bytes: a key of 64, a cell
// of 2, and four separators.
constexpr std::uint64_t kShortestEntryRecord = 70;
// The keys' leading bits are sorted by a byte at a time; up to so many
// entries, all at once, and beyond it a bucket at a time.
constexpr std::size_t kBuckets = 256;
constexpr std::size_t kFewEntries = 64 * kBuckets;
// A whole file is read in at most so many parts at once, sixteen for each thread.
constexpr unsigned kMostParts = 128;
constexpr unsigned kPartsPerThread = 16;

// The weight as a whole number up to 1022, or the mark of any other weight.
unsigned weight_code(double weight, unsigned odd) {
    if (weight >= 0.0 && weight < static_cast<double>(odd) && weight == std::floor(weight) &&
        !std::signbit(weight)) {
        return static_cast<unsigned>(weight);
    }
    return odd;
}

// The murmur finaliser: a bijection of 64-bit values that spreads every bit.
constexpr std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDULL;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53ULL;
    k ^= k >> 33;
    return k;
}

// Keys are only ever compared, so they are kept in a form whose leading
// bits are spread evenly (one to one, two Feistel rounds): buckets of keys
// taken by those bits are of about one size.
PackedKey spread(const PackedKey& key) {
    const std::uint64_t left = key.x ^ mix(key.o);
    return {mix(left), key.o ^ mix(left ^ 0x9E3779B97F4A7C15ULL)};
}

// By key, and in file order within a key.
constexpr auto in_file_order_by_key = [](const auto& a, const auto& b) {
    if (a.key.x != b.key.x) return a.key.x < b.key.x;
    if (a.key.o != b.key.o) return a.key.o < b.key.o;
    return a.order < b.order;
};

// Gives back the memory of a vector or string, not only its contents.
template <class Container>
void release(Container& container) {
    Container().swap(container);
}

// The most that counts of whole numbers may add up to, in size, for their
// sum to be the sum rounded after each addition: every partial sum is then
// held exactly by a double.
constexpr double kExactCounts = 9007199254740992.0;  // 2^53
// The largest count taken as a plain whole number in a reading by parts.
constexpr double kPlainCount = 1048576.0;

// Entries of the sorted array, compared by key.
bool key_before(const std::byte* a, const std::byte* b) {
    std::uint64_t ax = 0;
    std::uint64_t bx = 0;
    std::memcpy(&ax, a, 8);
    std::memcpy(&bx, b, 8);
    if (ax != bx) return ax < bx;
    std::uint64_t ao = 0;
    std::uint64_t bo = 0;
    std::memcpy(&ao, a + 8, 8);
    std::memcpy(&bo, b + 8, 8);
    return ao < bo;
}

// Sorts `count` entries by key, keeping the order of equal keys, with room
// for as many at `spare`. Runs of one key, the most common, are passed over.
void sort_entries_by_key(std::byte* entries, std::size_t count, std::byte* spare) {
    const auto at = [](std::byte* base, std::size_t i) { return base + i * kEntryBytes; };
    std::size_t first_out = 1;
    while (first_out < count && !key_before(at(entries, first_out), at(entries, first_out - 1))) ++first_out;
    if (first_out >= count) return;
    // Short stretches by insertion, then merged in pairs from one array to the other.
    constexpr std::size_t kShort = 16;
    std::array<std::byte, kEntryBytes> moving{};
    for (std::size_t from = 0; from < count; from += kShort) {
        const std::size_t end = std::min(count, from + kShort);
        for (std::size_t i = from + 1; i < end; ++i) {
            std::memcpy(moving.data(), at(entries, i), kEntryBytes);
            std::size_t j = i;
            for (; j > from && key_before(moving.data(), at(entries, j - 1)); --j) {
                std::memcpy(at(entries, j), at(entries, j - 1), kEntryBytes);
            }
            std::memcpy(at(entries, j), moving.data(), kEntryBytes);
        }
    }
    std::byte* from = entries;
    std::byte* to = spare;
    for (std::size_t width = kShort; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(count, left + width);
            const std::size_t end = std::min(count, left + 2 * width);
            std::size_t i = left;
            std::size_t j = middle;
            for (std::size_t k = left; k < end; ++k) {
                // On equal keys the left one came first.
                const bool take_right = i == middle || (j < end && key_before(at(from, j), at(from, i)));
                std::memcpy(at(to, k), take_right ? at(from, j++) : at(from, i++), kEntryBytes);
            }
        }
        std::swap(from, to);
    }
    if (from != entries) std::memcpy(entries, from, count * kEntryBytes);
}

using Counts = std::array<std::size_t, kBuckets>;

// The byte of an entry's key that is `shift` bits up from the lowest.
std::size_t byte_of(const std::byte* entry, int shift) {
    std::uint64_t x = 0;
    std::memcpy(&x, entry, 8);
    return static_cast<std::size_t>(x >> shift) & (kBuckets - 1);
}

// Copies `count` entries by one byte of their keys, keeping their order within each value of it.
void pass_by_byte(const std::byte* from, std::byte* to, std::size_t count, int shift) {
    Counts place{};
    for (std::size_t i = 0; i < count; ++i) ++place[byte_of(from + i * kEntryBytes, shift)];
    for (std::size_t r = 0, start = 0; r < kBuckets; ++r) start += std::exchange(place[r], start);
    for (std::size_t i = 0; i < count; ++i) {
        const std::byte* entry = from + i * kEntryBytes;
        std::memcpy(to + place[byte_of(entry, shift)]++ * kEntryBytes, entry, kEntryBytes);
    }
}

// Sorts by key each run of entries whose keys agree from bit `shift` up.
void sort_runs(std::byte* entries, std::size_t count, std::byte* spare, int shift) {
    std::uint64_t leading = 0;
    std::size_t run_first = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        std::uint64_t x = 0;
        if (i < count) std::memcpy(&x, entries + i * kEntryBytes, 8);
        if (i == count || (x >> shift) != leading) {
            if (i - run_first > 1) sort_entries_by_key(entries + run_first * kEntryBytes, i - run_first, spare);
            run_first = i;
            leading = x >> shift;
        }
    }
}

}  // namespace

std::int64_t add_rounded(std::int64_t total, double count) {
    const double sum = std::nearbyint(static_cast<double>(total) + count);
    if (std::isnan(sum)) return total;
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (sum >= kTwoToThe63) return std::numeric_limits<std::int64_t>::max();
    if (sum < -kTwoToThe63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(sum);
}

void add_when_keyed(const LearningRecord& record, std::string_view board_key, CellScores& scores) {
    const bool match = board_key.size() == 64 && record.key.size() == 64
                           ? same_key(record.key.data(), board_key.data())
                           : record.key == board_key;
    if (!match) return;
    if (const auto cell = cell_from_name(record.cell)) scores[static_cast<std::size_t>(*cell)] += record.weight;
}

void KeptRecord::keep(const LearningRecord& record) {
    // Room first, so that no memory leaves the record half kept.
    key.reserve(record.key.size());
    cell.reserve(record.cell.size());
    key.assign(record.key);
    cell.assign(record.cell);
    weight = record.weight;
    count = record.count;
}

// ---------------------------------------------------------------- use

std::optional<LearningRecord> LearningFileIndex::add_weights(Folder& folder, std::string_view name,
                                                             std::string_view board_key, CellScores& scores) {
    const auto packed = pack_key(board_key);
    // Such a key is in no entry, yet a record may hold the same text.
    if (!packed) return stream_weights(folder, name, board_key, scores);
    const PackedKey key = spread(*packed);
    switch (bring_up_to_date(folder, name)) {
        case Availability::Missing:
            return std::nullopt;
        case Availability::Streaming:
            return stream_weights(folder, name, board_key, scores);
        case Availability::Indexed:
            break;
    }
    const std::vector<double>* odd = nullptr;
    std::size_t next_odd = 0;
    auto add = [&](std::uint16_t value) {
        const unsigned code = value >> 6u;
        double weight = static_cast<double>(code);
        if (code == kOddWeight) {
            if (odd == nullptr) odd = &odd_weights_.at(key);
            weight = (*odd)[next_odd++];
        }
        scores[value & 63u] += weight;
    };
    std::size_t low = 0;
    std::size_t high = sorted_size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (entry_at(middle).key < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (; low < sorted_size_; ++low) {
        const Entry entry = entry_at(low);
        if (entry.key != key) break;
        add(entry.value);
    }
    auto in_tail = std::lower_bound(tail_.begin(), tail_.end(), key,
                                    [](const Entry& entry, const PackedKey& k) { return entry.key < k; });
    for (; in_tail != tail_.end() && in_tail->key == key; ++in_tail) add(in_tail->value);
    if (has_pending_) add_when_keyed(pending_.view(), board_key, scores);
    return last();
}

LearningFileIndex::Count LearningFileIndex::count(Folder& folder, std::string_view name) {
    switch (bring_up_to_date(folder, name)) {
        case Availability::Missing:
            return {};
        case Availability::Streaming:
            return stream_count(folder, name);
        case Availability::Indexed:
            break;
    }
    return {has_pending_ ? add_rounded(total_, pending_.count) : total_, last()};
}

std::optional<LearningRecord> LearningFileIndex::last() const {
    if (has_pending_) return pending_.view();
    if (records_ > 0) return last_.view();
    return std::nullopt;
}

// ---------------------------------------------------------------- keeping current

LearningFileIndex::Availability LearningFileIndex::bring_up_to_date(Folder& folder, std::string_view name) {
    const auto now = folder.stamp(name);
    if (!now) {
        forget();
        return Availability::Missing;
    }
    if (streaming_) {
        // Only a smaller file, or another one, is worth another try.
        if (now->same_file(streaming_stamp_) && now->size >= streaming_stamp_.size) {
            return Availability::Streaming;
        }
        streaming_ = false;
    }
    if (current_with(*now) && !unsure_) return Availability::Indexed;
    const auto file = folder.open_for_reading(name);
    if (!file) {
        forget();
        return Availability::Missing;
    }
    return update_from(folder, *file);
}

bool LearningFileIndex::current_with(const FileStamp& stamp) const {
    return known_ && stamp == stamp_ && !recheck_ && !retry_;
}

LearningFileIndex::Availability LearningFileIndex::update_from(const Folder& folder, ReadableFile& file) {
    const FileStamp stamp = file.stamp();
    // Whether a change after this look would show, asked before the bytes are read.
    const bool sure = folder.changes_show(stamp);
    try {
        if (current_with(stamp)) {
            check_end(file, stamp);
        } else if (!read_on(file, stamp)) {
            read_anew(file, stamp);
        }
    } catch (const std::bad_alloc&) {
        forget();
        streaming_ = true;
        streaming_stamp_ = stamp;
        return Availability::Streaming;
    }
    unsure_ = !sure;
    return Availability::Indexed;
}

void LearningFileIndex::catch_up(const Folder& folder, ReadableFile& file) {
    if (streaming_) return;
    if (current_with(file.stamp()) && !unsure_) return;
    update_from(folder, file);
}

namespace {

// A file whose bytes from `at` on, as far as `own` goes, and those of the
// kept sample are known already and are not read again.
class KnownBytes final : public ReadableFile {
public:
    KnownBytes(ReadableFile& file, std::uint64_t at, std::string_view own, std::uint64_t sample_from,
               std::string_view sample)
        : file_(file), at_(at), own_(own), sample_from_(sample_from), sample_(sample) {}

    FileStamp stamp() const override { return file_.stamp(); }
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
        if (const auto n = copy_from(at_, own_, offset, into)) return n;
        if (const auto n = copy_from(sample_from_, sample_, offset, into)) return n;
        // Up to the next known bytes at most.
        std::uint64_t end = offset + into.size();
        for (const std::uint64_t start : {at_, sample_from_}) {
            if (start > offset) end = std::min(end, start);
        }
        const auto got = file_.read_at(offset, into.first(static_cast<std::size_t>(end - offset)));
        if (got) from_disk_ += *got;
        return got;
    }
    std::uint64_t from_disk() const { return from_disk_; }

private:
    static std::optional<std::size_t> copy_from(std::uint64_t start, std::string_view bytes, std::uint64_t offset,
                                                std::span<char> into) {
        if (offset < start || offset - start >= bytes.size()) return std::nullopt;
        const std::size_t n = std::min(into.size(), bytes.size() - static_cast<std::size_t>(offset - start));
        std::copy_n(bytes.data() + (offset - start), n, into.data());
        return n;
    }

    ReadableFile& file_;
    std::uint64_t at_;
    std::string_view own_;
    std::uint64_t sample_from_;
    std::string_view sample_;
    std::uint64_t from_disk_ = 0;
};

}  // namespace

void LearningFileIndex::note_own_append(const Folder& folder, ReadableFile& file, std::uint64_t at,
                                        std::string_view bytes) {
    const FileStamp stamp = file.stamp();
    if (streaming_ || !known_ || recheck_ || retry_ || !stamp.same_file(stamp_) || stamp_.size != at ||
        stamp.size != at + bytes.size()) {
        return;  // the next use finds out what changed
    }
    const std::string sample = sample_;  // kept anew by the reading
    KnownBytes known(file, at, bytes, sample_from_, sample);
    const std::uint64_t bytes_before = bytes_read_;
    try {
        if (!read_on(known, stamp)) return;
    } catch (const std::bad_alloc&) {
        forget();
        return;
    }
    bytes_read_ = bytes_before + known.from_disk();
    unsure_ = !folder.changes_show(stamp);
}

bool LearningFileIndex::read_on(ReadableFile& file, const FileStamp& stamp) {
    if (!known_ || recheck_ || !stamp.same_file(stamp_) || stamp.size < stamp_.size ||
        (stamp.size == stamp_.size && stamp != stamp_)) {
        return false;
    }
    // What follows the settled records is read again in any case.
    if (!sample_unchanged(file, settled_sample_end())) return false;
    read_after_settled(file, stamp);
    return true;
}

void LearningFileIndex::read_after_settled(ReadableFile& file, const FileStamp& stamp) {
    stamp_ = stamp;
    retry_ = false;
    if (!closed_) {
        has_pending_ = false;  // read again, with what follows it now
        read_records(file, stamp.size);
        sort_new_entries();
    }
    keep_sample(file);
}

// The same stamp may yet hide a change at the end of the file: the kept
// bytes tell, and what follows the settled records, when it was too long to
// keep, is read again.
void LearningFileIndex::check_end(ReadableFile& file, const FileStamp& stamp) {
    std::string now(sample_.size(), '\0');
    bytes_read_ += now.size();
    const auto settled = static_cast<std::size_t>(settled_sample_end() - sample_from_);
    if (!read_exactly(file, sample_from_, now) || now.compare(0, settled, sample_, 0, settled) != 0) {
        read_anew(file, stamp);
    } else if (now != sample_ || (!closed_ && sample_from_ + sample_.size() < stamp_.size)) {
        read_after_settled(file, stamp);
    }
}

void LearningFileIndex::read_anew(ReadableFile& file, const FileStamp& stamp) {
    forget();
    known_ = true;
    stamp_ = stamp;
    // Room for every record that could match a key, so that the array that
    // gets sorted need not grow, and one more for each part of a reading in parts.
    sorted_capacity_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(stamp.size / kShortestEntryRecord + 16 + kMostParts, limits_.most_entries));
    sorted_ = LargeArray(sorted_capacity_ * kEntryBytes);
    const unsigned threads = threads_for(stamp.size);
    std::optional<WorkTeam> team;
    if (threads > 1) team.emplace(threads);
    std::vector<Stretch> stretches;
    if (!team || !read_in_parts(file, stamp.size, *team, stretches)) {
        building_ = true;
        read_records(file, stamp.size);
        building_ = false;
        stretches.assign(1, Stretch{0, sorted_size_, {}, false});
    }
    sort_entries(stretches, team ? &*team : nullptr);
    keep_sample(file);
}

unsigned LearningFileIndex::threads_for(std::uint64_t bytes) const {
    if (bytes < limits_.parallel_from) return 1;
    if (limits_.threads > 0) return limits_.threads;
    constexpr unsigned kMostThreads = 8;
    constexpr std::uint64_t kLeastBytes = 1024 * 1024;
    return static_cast<unsigned>(std::clamp<std::uint64_t>(bytes / kLeastBytes, 1,
                                                           std::min(WorkTeam::machine_threads(), kMostThreads)));
}

// One stretch of a file read as a task of its own, and what it found.
struct LearningFileIndex::Part {
    std::uint64_t from = 0;   // where its first record begins
    std::uint64_t until = 0;  // where the next part's first record begins; the file's size for the last
    bool last_part = false;
    Stretch entries;          // its room in the sorted array, and what it holds

    // Read as a reading of the whole file reads it: its last record ended at
    // `until`, all settled, with room for every entry and only plain counts.
    bool in_step = true;
    std::uint64_t records = 0;
    std::int64_t counts = 0;
    double count_size = 0.0;  // of all counts together
    std::map<PackedKey, std::vector<double>> odd_weights;
    bool has_last = false;
    KeptRecord last;
    std::uint64_t safe = 0;
    // The last part's end, as a reading of the whole file ends.
    bool has_pending = false;
    KeptRecord pending;
    RecordStream::End end = RecordStream::End::None;
    bool settled_end = true;
    bool came_up_short = false;
    std::uint64_t bytes_read = 0;
};

// The reading of a whole file, split in parts at line ends, read by the
// team. A part is found right when the reading of the part before it ends
// exactly where it begins: a record is read the same from wherever the
// reading began. False, with nothing taken, when any part is out of step or
// holds what only a reading in file order can add up: a count that is no
// plain whole number. The entries stay in the parts' rooms, in `stretches`.
bool LearningFileIndex::read_in_parts(ReadableFile& file, std::uint64_t size, WorkTeam& team,
                                      std::vector<Stretch>& stretches) {
    const unsigned wanted = std::min(kMostParts, team.size() * kPartsPerThread);
    std::vector<Part> parts(1);
    std::array<char, 4096> window{};
    for (unsigned k = 1; k < wanted; ++k) {
        const std::uint64_t at = size / wanted * k;
        const auto got = file.read_at(at, std::span<char>(window.data(), window.size()));
        if (!got) continue;
        const auto bytes_end = window.begin() + static_cast<std::ptrdiff_t>(*got);
        const auto line_end = std::find(window.begin(), bytes_end, '\n');
        if (line_end == bytes_end) continue;
        const std::uint64_t from = at + static_cast<std::uint64_t>(line_end - window.begin()) + 1;
        if (from <= parts.back().from || from >= size) continue;
        parts.back().until = from;
        parts.emplace_back().from = from;
    }
    if (parts.size() < 2) return false;
    parts.back().until = size;
    parts.back().last_part = true;
    // A record that can match takes one of the 70 bytes at least.
    for (std::size_t k = 0, slot = 0; k < parts.size(); ++k) {
        parts[k].entries.first = slot;
        slot += static_cast<std::size_t>((parts[k].until - parts[k].from) / kShortestEntryRecord + 1);
        if (slot > sorted_capacity_) return false;
    }
    std::vector<std::size_t> room_ends;
    for (std::size_t k = 1; k < parts.size(); ++k) room_ends.push_back(parts[k].entries.first);
    room_ends.push_back(sorted_capacity_);

    team.run(parts.size(), [&](std::size_t k, unsigned) { read_part(file, size, room_ends[k], parts[k]); });

    double count_size = 0.0;
    for (const Part& part : parts) {
        bytes_read_ += part.bytes_read;
        count_size += part.count_size;
    }
    for (const Part& part : parts) {
        if (!part.in_step) return false;
    }
    if (count_size > kExactCounts) return false;

    stretches.clear();
    for (Part& part : parts) {
        stretches.push_back(part.entries);
        sorted_size_ += part.entries.size;
        records_ += part.records;
        total_ += part.counts;
        for (auto& [key, weights] : part.odd_weights) {
            std::vector<double>& all = odd_weights_[key];
            all.insert(all.end(), weights.begin(), weights.end());
        }
        if (part.has_last) last_ = std::move(part.last);
    }
    // The last part ends as the reading of the whole file would.
    Part& end = parts.back();
    safe_ = end.safe;
    has_pending_ = end.has_pending;
    if (has_pending_) pending_ = std::move(end.pending);
    note_reading_end(end.end, end.settled_end, end.came_up_short);
    return true;
}

void LearningFileIndex::read_part(ReadableFile& file, std::uint64_t size, std::size_t room_end, Part& part) {
    RecordStream stream(file, part.from, size, limits_.piece);
    LearningRecord last;
    bool last_unkept = false;
    auto keep_last = [&] {
        if (last_unkept) part.last.keep(last);
        last_unkept = false;
    };
    stream.before_moving(keep_last);
    part.safe = part.from;
    Stretch& entries = part.entries;
    LearningRecord record;
    while (stream.next(record)) {
        if (!stream.settled()) {
            // Only the end of the file leaves a record unsettled.
            if (!part.last_part) {
                part.in_step = false;
                break;
            }
            keep_last();
            part.pending.keep(record);
            part.has_pending = true;
            continue;
        }
        if (!part.last_part && stream.offset() > part.until) {
            part.in_step = false;  // a record across the line end where the next part begins
            break;
        }
        ++part.records;
        if (record.count != std::floor(record.count) || !(std::fabs(record.count) <= kPlainCount)) {
            part.in_step = false;
            break;
        }
        part.counts += static_cast<std::int64_t>(record.count);
        part.count_size += std::fabs(record.count);
        if (const auto entry = entry_of(record)) {
            if (entries.first + entries.size == room_end) {
                part.in_step = false;
                break;
            }
            if (entry->value >> 6u == kOddWeight) part.odd_weights[entry->key].push_back(record.weight);
            put_entry(entries.first + entries.size++, *entry);
            ++entries.leading[entry->key.x >> 56u];
        }
        last = record;
        last_unkept = true;
        part.has_last = true;
        part.safe = stream.offset();
        if (!part.last_part && stream.offset() == part.until) break;
    }
    keep_last();
    entries.counted = true;
    part.bytes_read = stream.bytes_read();
    part.came_up_short = stream.came_up_short();
    if (part.last_part) {
        part.end = stream.end();
        part.settled_end = stream.settled();
    } else if (stream.offset() != part.until || stream.came_up_short()) {
        part.in_step = false;
    }
}

void LearningFileIndex::read_records(ReadableFile& file, std::uint64_t to) {
    RecordStream stream(file, safe_, to, limits_.piece);
    // The texts of the last settled record are kept once, not at every record.
    LearningRecord last;
    bool last_unkept = false;
    auto keep_last = [&] {
        if (last_unkept) last_.keep(last);
        last_unkept = false;
    };
    stream.before_moving(keep_last);
    LearningRecord record;
    while (stream.next(record)) {
        if (stream.settled()) {
            take(record);
            last = record;
            last_unkept = true;
            safe_ = stream.offset();
        } else {
            keep_last();
            pending_.keep(record);
            has_pending_ = true;
        }
    }
    keep_last();
    bytes_read_ += stream.bytes_read();
    note_reading_end(stream.end(), stream.settled(), stream.came_up_short());
}

void LearningFileIndex::note_reading_end(RecordStream::End end, bool settled, bool came_up_short) {
    switch (end) {
        case RecordStream::End::EndOfFileByte:
            closed_ = settled;
            break;
        case RecordStream::End::Unreadable:
            // Its bytes may run past the sample, and a cut inside them with
            // growth would go unseen: growth reads it again.
            break;
        case RecordStream::End::ReadFailed:
            retry_ = true;
            break;
        case RecordStream::End::None:
        case RecordStream::End::LastByte:
            break;
    }
    // Cut while read: what was read stands for now, and all is read again next time.
    if (came_up_short) recheck_ = true;
}

std::optional<LearningFileIndex::Entry> LearningFileIndex::entry_of(const LearningRecord& record) {
    const auto packed = pack_key(record.key);
    const auto cell = cell_from_name(record.cell);
    if (!packed || !cell) return std::nullopt;
    const unsigned code = weight_code(record.weight, kOddWeight);
    return Entry{spread(*packed), static_cast<std::uint16_t>(static_cast<unsigned>(*cell) | code << 6u)};
}

void LearningFileIndex::take(const LearningRecord& record) {
    ++records_;
    total_ = add_rounded(total_, record.count);
    const auto entry = entry_of(record);
    if (!entry) return;
    if (entry->value >> 6u == kOddWeight) odd_weights_[entry->key].push_back(record.weight);
    add_new_entry(*entry);
}

void LearningFileIndex::forget() {
    known_ = false;
    stamp_ = {};
    recheck_ = false;
    unsure_ = false;
    retry_ = false;
    closed_ = false;
    streaming_ = false;
    safe_ = 0;
    records_ = 0;
    total_ = 0;
    last_ = KeptRecord{};
    has_pending_ = false;
    pending_ = KeptRecord{};
    sample_from_ = 0;
    release(sample_);
    sorted_.reset();
    sorted_size_ = 0;
    sorted_capacity_ = 0;
    release(tail_);
    release(new_entries_);
    building_ = false;
    odd_weights_.clear();
    streamed_last_ = KeptRecord{};
}

// ---------------------------------------------------------------- entries

LearningFileIndex::Entry LearningFileIndex::entry_at(std::size_t i) const {
    Entry entry{};
    const std::byte* at = sorted_.get() + i * kEntryBytes;
    std::memcpy(&entry.key.x, at, 8);
    std::memcpy(&entry.key.o, at + 8, 8);
    std::memcpy(&entry.value, at + 16, 2);
    return entry;
}

namespace {

void put_entry_at(std::byte* entries, std::size_t i, const PackedKey& key, std::uint16_t value) {
    std::byte* at = entries + i * kEntryBytes;
    std::memcpy(at, &key.x, 8);
    std::memcpy(at + 8, &key.o, 8);
    std::memcpy(at + 16, &value, 2);
}

}  // namespace

void LearningFileIndex::put_entry(std::size_t i, const Entry& entry) {
    put_entry_at(sorted_.get(), i, entry.key, entry.value);
}

void LearningFileIndex::add_new_entry(const Entry& entry) {
    if (building_) {
        // Full only at the most entries an index holds: the room is for one in every 70 bytes.
        if (sorted_size_ == sorted_capacity_) throw std::bad_alloc();
        put_entry(sorted_size_++, entry);
        return;
    }
    if (sorted_size_ + tail_.size() + new_entries_.size() >= limits_.most_entries) throw std::bad_alloc();
    new_entries_.push_back({entry.key, static_cast<std::uint32_t>(new_entries_.size()), entry.value});
    // A file that grew by much at once is taken in steps.
    if (new_entries_.size() >= longest_tail()) sort_new_entries();
}

void LearningFileIndex::sort_entries(std::vector<Stretch>& stretches, WorkTeam* team) {
    const auto run = [team](std::size_t tasks, const WorkTeam::Work& work) {
        if (team != nullptr) {
            team->run(tasks, work);
        } else {
            for (std::size_t task = 0; task < tasks; ++task) work(task, 0);
        }
    };
    std::size_t n = 0;
    for (const Stretch& stretch : stretches) n += stretch.size;
    // Stable passes, one byte of the keys' leading bits each, keep the
    // entries in file order within each run of equal leading bits; each run
    // is then sorted on the whole key, through the second array's room.
    if (n <= kFewEntries) {
        // All of them, by the second byte and then by the leading one.
        std::size_t to = 0;
        for (const Stretch& stretch : stretches) {
            if (stretch.first != to) {
                std::memmove(sorted_.get() + to * kEntryBytes, sorted_.get() + stretch.first * kEntryBytes,
                             stretch.size * kEntryBytes);
            }
            to += stretch.size;
        }
        sorted_size_ = n;
        LargeArray other(std::max<std::size_t>(n, 1) * kEntryBytes);
        pass_by_byte(sorted_.get(), other.get(), n, 48);
        pass_by_byte(other.get(), sorted_.get(), n, 56);
        sort_runs(sorted_.get(), n, other.get(), 48);
        return;
    }
    // By the leading byte from the stretches into a second array, then each
    // of its buckets, as a task of its own, by the next bytes and back.
    run(stretches.size(), [&](std::size_t k, unsigned) {
        Stretch& stretch = stretches[k];
        if (stretch.counted) return;
        for (std::size_t i = stretch.first; i < stretch.first + stretch.size; ++i) {
            ++stretch.leading[byte_of(sorted_.get() + i * kEntryBytes, 56)];
        }
        stretch.counted = true;
    });
    Counts bucket_start{};
    for (std::size_t b = 0, start = 0; b < kBuckets; ++b) {
        bucket_start[b] = start;
        for (Stretch& stretch : stretches) start += std::exchange(stretch.leading[b], start);
    }
    LargeArray other(n * kEntryBytes);
    run(stretches.size(), [&](std::size_t k, unsigned) {
        Stretch& stretch = stretches[k];
        for (std::size_t i = stretch.first; i < stretch.first + stretch.size; ++i) {
            const std::byte* entry = sorted_.get() + i * kEntryBytes;
            std::memcpy(other.get() + stretch.leading[byte_of(entry, 56)]++ * kEntryBytes, entry, kEntryBytes);
        }
    });
    sorted_size_ = n;
    // Each bucket's room in the second array is free once it is taken from there.
    run(kBuckets, [&](std::size_t b, unsigned) {
        const std::size_t first = bucket_start[b];
        const std::size_t count = (b + 1 < kBuckets ? bucket_start[b + 1] : n) - first;
        std::byte* const sorted = sorted_.get() + first * kEntryBytes;
        std::byte* const spare = other.get() + first * kEntryBytes;
        if (count <= kBuckets / 4) {
            std::memcpy(sorted, spare, count * kEntryBytes);
            sort_entries_by_key(sorted, count, spare);
        } else if (count <= 4 * kBuckets) {
            pass_by_byte(spare, sorted, count, 48);
            sort_runs(sorted, count, spare, 48);
        } else {
            pass_by_byte(spare, sorted, count, 40);
            pass_by_byte(sorted, spare, count, 48);
            std::memcpy(sorted, spare, count * kEntryBytes);
            sort_runs(sorted, count, spare, 40);
        }
    });
}

void LearningFileIndex::sort_new_entries() {
    if (new_entries_.empty()) return;
    std::sort(new_entries_.begin(), new_entries_.end(), in_file_order_by_key);
    // Into the tail from the back, its room kept from one reading to the
    // next; on equal keys the tail's entries came first in the file.
    std::size_t i = tail_.size();
    std::size_t j = new_entries_.size();
    tail_.resize(i + j);
    for (std::size_t k = tail_.size(); j > 0;) {
        if (i > 0 && new_entries_[j - 1].key < tail_[i - 1].key) {
            tail_[--k] = tail_[--i];
        } else {
            --j;
            tail_[--k] = {new_entries_[j].key, new_entries_[j].value};
        }
    }
    new_entries_.clear();
    if (tail_.size() > longest_tail()) merge_tail();
}

void LearningFileIndex::merge_tail() {
    const std::size_t old_size = sorted_size_;
    const std::size_t size = old_size + tail_.size();
    if (size <= sorted_capacity_) {
        // In place, from the back; on equal keys the tail's entry goes behind.
        std::size_t i = old_size;
        std::size_t j = tail_.size();
        for (std::size_t k = size; j > 0;) {
            if (i > 0 && tail_[j - 1].key < entry_at(i - 1).key) {
                put_entry(--k, entry_at(--i));
            } else {
                put_entry(--k, tail_[--j]);
            }
        }
    } else {
        // A small step, as the old array and the new one are held at once.
        const std::size_t capacity = size + size / 8 + 16;
        LargeArray bigger(capacity * kEntryBytes);
        std::size_t i = 0;
        std::size_t j = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const Entry entry =
                j == tail_.size() || (i < old_size && !(tail_[j].key < entry_at(i).key)) ? entry_at(i++) : tail_[j++];
            put_entry_at(bigger.get(), k, entry.key, entry.value);
        }
        sorted_ = std::move(bigger);
        sorted_capacity_ = capacity;
    }
    sorted_size_ = size;
    tail_.clear();
}

std::size_t LearningFileIndex::longest_tail() const { return std::max(limits_.shortest_tail, sorted_size_ / 32); }

// ---------------------------------------------------------------- sample

void LearningFileIndex::keep_sample(ReadableFile& file) {
    // Growth is read on from `safe_`, but the last record before it may have
    // looked at the byte there (a line end after LF, say); a stop for good is
    // a byte 26 there. What follows, a pending record or the bytes after one
    // that cannot be read, is kept too when it is short: a change of it
    // within one step of the file's times leaves the stamp as it was.
    const std::uint64_t from = safe_ > kSampleReach ? safe_ - kSampleReach : 0;
    std::uint64_t to = settled_sample_end();
    if (!closed_ && stamp_.size - to <= kSampleReach) to = stamp_.size;
    sample_from_ = from;
    sample_.assign(static_cast<std::size_t>(to - from), '\0');
    bytes_read_ += sample_.size();
    if (!read_exactly(file, from, sample_)) recheck_ = true;
}

bool LearningFileIndex::sample_unchanged(ReadableFile& file, std::uint64_t to) {
    std::string now(static_cast<std::size_t>(to - sample_from_), '\0');
    bytes_read_ += now.size();
    return read_exactly(file, sample_from_, now) && std::string_view(sample_).starts_with(now);
}

// ---------------------------------------------------------------- streaming

// A record too long to keep ends the reading, as a failing read would.
bool LearningFileIndex::keep_streamed(const LearningRecord& record) {
    try {
        streamed_last_.keep(record);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::optional<LearningRecord> LearningFileIndex::stream_weights(Folder& folder, std::string_view name,
                                                                std::string_view board_key, CellScores& scores) {
    const auto file = folder.open_for_reading(name);
    if (!file) return std::nullopt;
    RecordStream stream(*file, 0, file->stamp().size, limits_.piece);
    LearningRecord record;
    bool any = false;
    while (stream.next(record)) {
        if (!keep_streamed(record)) break;
        add_when_keyed(record, board_key, scores);
        any = true;
    }
    bytes_read_ += stream.bytes_read();
    if (!any) return std::nullopt;
    return streamed_last_.view();
}

LearningFileIndex::Count LearningFileIndex::stream_count(Folder& folder, std::string_view name) {
    const auto file = folder.open_for_reading(name);
    if (!file) return {};
    RecordStream stream(*file, 0, file->stamp().size, limits_.piece);
    LearningRecord record;
    Count count;
    while (stream.next(record)) {
        if (!keep_streamed(record)) break;
        count.total = add_rounded(count.total, record.count);
        count.last = streamed_last_.view();
    }
    bytes_read_ += stream.bytes_read();
    return count;
}

// ---------------------------------------------------------------- both files

LearningFileIndex& LearningIndexes::of(Side side, const Folder& folder) {
    if (folder_ != &folder) {
        x_.forget();
        o_.forget();
        folder_ = &folder;
    }
    return side == Side::X ? x_ : o_;
}

}  // namespace vortelan
