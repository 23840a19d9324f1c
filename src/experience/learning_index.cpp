#include "experience/learning_index.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>

namespace vortelan {

namespace {

constexpr std::size_t kEntryBytes = 18;
// The bytes kept on each side of where the settled records end.
constexpr std::uint64_t kSampleReach = 4096;
// New entries sorted into the tail at once while a large growth is read.
constexpr std::size_t kNewEntriesAtOnce = 64 * 1024;
// A record of the written form takes at least 77 bytes; room for every one
// of them is made at once, so the array that gets sorted never grows.
constexpr std::uint64_t kRoomPerBytes = 76;

// The weight as a whole number up to 1022, or the mark of any other weight.
unsigned weight_code(double weight, unsigned odd) {
    if (weight >= 0.0 && weight < static_cast<double>(odd) && weight == std::floor(weight) &&
        !std::signbit(weight)) {
        return static_cast<unsigned>(weight);
    }
    return odd;
}

// Reads exactly into.size() bytes from `offset`; false on a failure or a shorter file.
bool read_exactly(ReadableFile& file, std::uint64_t offset, std::span<char> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const auto got = file.read_at(offset + done, into.subspan(done));
        if (!got || *got == 0) return false;
        done += *got;
    }
    return true;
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
    const auto key = pack_key(board_key);
    // Such a key is in no entry, yet a record may hold the same text.
    if (!key) return stream_weights(folder, name, board_key, scores);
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
            if (odd == nullptr) odd = &odd_weights_.at(*key);
            weight = (*odd)[next_odd++];
        }
        scores[value & 63u] += weight;
    };
    std::size_t low = 0;
    std::size_t high = sorted_size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (entry_at(middle).key < *key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (; low < sorted_size_; ++low) {
        const Entry entry = entry_at(low);
        if (entry.key != *key) break;
        add(entry.value);
    }
    auto in_tail = std::lower_bound(tail_.begin(), tail_.end(), *key,
                                    [](const Entry& entry, const PackedKey& k) { return entry.key < k; });
    for (; in_tail != tail_.end() && in_tail->key == *key; ++in_tail) add(in_tail->value);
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
        if (now->device == streaming_stamp_.device && now->inode == streaming_stamp_.inode &&
            now->size >= streaming_stamp_.size) {
            return Availability::Streaming;
        }
        streaming_ = false;
    }
    if (known_ && *now == stamp_ && !recheck_ && !retry_) return Availability::Indexed;

    const auto file = folder.open_for_reading(name);
    if (!file) {
        forget();
        return Availability::Missing;
    }
    const FileStamp stamp = file->stamp();
    // Read only once a change after the reading would show in the stamp.
    const bool changes_show = folder.wait_until_changes_show(stamp);
    try {
        if (!read_on(*file, stamp)) read_anew(*file, stamp);
    } catch (const std::bad_alloc&) {
        forget();
        streaming_ = true;
        streaming_stamp_ = stamp;
        return Availability::Streaming;
    }
    if (!changes_show) recheck_ = true;
    return Availability::Indexed;
}

bool LearningFileIndex::read_on(ReadableFile& file, const FileStamp& stamp) {
    if (!known_ || recheck_ || stamp.device != stamp_.device || stamp.inode != stamp_.inode ||
        stamp.size < stamp_.size || (stamp.size == stamp_.size && stamp != stamp_)) {
        return false;
    }
    if (!sample_unchanged(file)) return false;
    stamp_ = stamp;
    retry_ = false;
    if (!closed_) {
        has_pending_ = false;  // read again, with what follows it now
        read_records(file, stamp.size);
        sort_new_entries();
    }
    keep_sample(file);
    return true;
}

void LearningFileIndex::read_anew(ReadableFile& file, const FileStamp& stamp) {
    forget();
    known_ = true;
    stamp_ = stamp;
    new_capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(stamp.size / kRoomPerBytes + 16, limits_.most_entries));
    sorted_ = std::make_unique_for_overwrite<std::byte[]>(new_capacity_ * sizeof(NewEntry));
    first_reading_ = true;
    read_records(file, stamp.size);
    sort_first_entries();
    keep_sample(file);
}

void LearningFileIndex::read_records(ReadableFile& file, std::uint64_t to) {
    RecordStream stream(file, safe_, to, limits_.piece);
    LearningRecord record;
    while (stream.next(record)) {
        if (stream.settled()) {
            take(record);
            safe_ = stream.offset();
        } else {
            pending_.keep(record);
            has_pending_ = true;
        }
    }
    bytes_read_ += stream.bytes_read();
    switch (stream.end()) {
        case RecordStream::End::EndOfFileByte:
        case RecordStream::End::Unreadable:
            closed_ = stream.settled();
            break;
        case RecordStream::End::ReadFailed:
            retry_ = true;
            break;
        case RecordStream::End::None:
        case RecordStream::End::LastByte:
            break;
    }
    // Cut while read: what was read stands for now, and all is read again next time.
    if (stream.came_up_short()) recheck_ = true;
}

void LearningFileIndex::take(const LearningRecord& record) {
    ++records_;
    total_ = add_rounded(total_, record.count);
    last_.keep(record);
    const auto key = pack_key(record.key);
    const auto cell = cell_from_name(record.cell);
    if (!key || !cell) return;
    const unsigned code = weight_code(record.weight, kOddWeight);
    if (code == kOddWeight) odd_weights_[*key].push_back(record.weight);
    add_new_entry({*key, static_cast<std::uint16_t>(static_cast<unsigned>(*cell) | code << 6u)});
}

void LearningFileIndex::forget() {
    known_ = false;
    stamp_ = {};
    recheck_ = false;
    retry_ = false;
    closed_ = false;
    streaming_ = false;
    safe_ = 0;
    records_ = 0;
    total_ = 0;
    last_ = {};
    has_pending_ = false;
    pending_ = {};
    sample_from_ = 0;
    sample_ = {};
    sorted_.reset();
    sorted_size_ = 0;
    sorted_capacity_ = 0;
    tail_ = {};
    first_reading_ = false;
    new_size_ = 0;
    new_capacity_ = 0;
    new_entries_ = {};
    odd_weights_.clear();
    streamed_last_ = {};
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
    if (!first_reading_) {
        if (sorted_size_ + tail_.size() + new_entries_.size() >= limits_.most_entries) throw std::bad_alloc();
        new_entries_.push_back({entry.key, static_cast<std::uint32_t>(new_entries_.size()), entry.value});
        if (new_entries_.size() == kNewEntriesAtOnce) sort_new_entries();
        return;
    }
    if (new_size_ == new_capacity_) {
        // Only a file denser than the written form gets here.
        if (new_size_ >= limits_.most_entries) throw std::bad_alloc();
        const std::size_t capacity = std::min(new_capacity_ + new_capacity_ / 2 + 16, limits_.most_entries);
        auto bigger = std::make_unique_for_overwrite<std::byte[]>(capacity * sizeof(NewEntry));
        std::memcpy(bigger.get(), sorted_.get(), new_size_ * sizeof(NewEntry));
        sorted_ = std::move(bigger);
        new_capacity_ = capacity;
    }
    NewEntry* entries = std::launder(reinterpret_cast<NewEntry*>(sorted_.get()));
    entries[new_size_] = {entry.key, static_cast<std::uint32_t>(new_size_), entry.value};
    ++new_size_;
}

namespace {

template <class NewEntry>
bool in_file_order_by_key(const NewEntry& a, const NewEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.order < b.order;
}

}  // namespace

void LearningFileIndex::sort_first_entries() {
    NewEntry* entries = std::launder(reinterpret_cast<NewEntry*>(sorted_.get()));
    std::sort(entries, entries + new_size_, in_file_order_by_key<NewEntry>);
    // The order is spent: the same bytes now hold the entries closer together.
    for (std::size_t i = 0; i < new_size_; ++i) {
        const NewEntry entry = entries[i];
        put_entry(i, {entry.key, entry.value});
    }
    sorted_size_ = new_size_;
    sorted_capacity_ = new_capacity_ * sizeof(NewEntry) / kEntryBytes;
    first_reading_ = false;
    new_size_ = 0;
    new_capacity_ = 0;
}

void LearningFileIndex::sort_new_entries() {
    if (new_entries_.empty()) return;
    std::sort(new_entries_.begin(), new_entries_.end(), in_file_order_by_key<NewEntry>);
    std::vector<Entry> merged;
    merged.reserve(tail_.size() + new_entries_.size());
    auto old = tail_.begin();
    for (const NewEntry& entry : new_entries_) {
        // Equal keys: the tail's entries came first in the file.
        for (; old != tail_.end() && !(entry.key < old->key); ++old) merged.push_back(*old);
        merged.push_back({entry.key, entry.value});
    }
    merged.insert(merged.end(), old, tail_.end());
    tail_ = std::move(merged);
    new_entries_ = {};
    if (tail_.size() > std::max(limits_.shortest_tail, sorted_size_ / 32)) merge_tail();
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
        const std::size_t capacity = size + size / 4 + 16;
        auto bigger = std::make_unique_for_overwrite<std::byte[]>(capacity * kEntryBytes);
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
    tail_ = {};
}

// ---------------------------------------------------------------- sample

void LearningFileIndex::keep_sample(ReadableFile& file) {
    // Growth is read on from `safe_`; a stop for good rests on what follows it too.
    const std::uint64_t from = safe_ > kSampleReach ? safe_ - kSampleReach : 0;
    const std::uint64_t to = closed_ ? std::min(stamp_.size, safe_ + kSampleReach) : std::min(stamp_.size, safe_);
    sample_from_ = from;
    sample_.assign(static_cast<std::size_t>(to - from), '\0');
    bytes_read_ += sample_.size();
    if (!read_exactly(file, from, sample_)) recheck_ = true;
}

bool LearningFileIndex::sample_unchanged(ReadableFile& file) {
    std::string now(sample_.size(), '\0');
    bytes_read_ += now.size();
    return read_exactly(file, sample_from_, now) && now == sample_;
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
