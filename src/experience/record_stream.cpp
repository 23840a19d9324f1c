#include "experience/record_stream.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace vortelan {

RecordStream::RecordStream(ReadableFile& file, std::uint64_t from, std::uint64_t to, std::size_t piece)
    : file_(file), to_(std::max(from, to)), piece_(std::max<std::size_t>(piece, 1)), base_(from) {}

bool RecordStream::next(LearningRecord& record) {
    if (end_ != End::None) return false;
    while (pos_ == size_) {
        if (base_ + size_ == to_) return stop(End::LastByte, false);  // more bytes may yet be written
        if (failed_) return stop(End::ReadFailed, false);
        read_on();
    }
    if (buffer_.get()[pos_] == kEndOfFileByte) return stop(End::EndOfFileByte, true);
    const std::string_view bytes(buffer_.get() + pos_, size_ - pos_);
    std::size_t pos = 0;
    // A record of the written form ends in its line end and never looks beyond it.
    if (read_record_fast(bytes, pos, record)) {
        pos_ += pos;
        settled_ = true;
        return true;
    }
    // The reader asks for the bytes after the ones held as it needs them.
    measured_ = Measure{};
    bool met_last_byte = false;
    const bool whole = read_record_general(bytes, pos, record, met_last_byte, this);
    // A record too long for the buffer that cannot be read was not held.
    if (measured_.readable && !measured_.whole) return stop(End::Unreadable, !measured_.met_last_byte);
    // It looked past them with bytes left to read only when they could not be read.
    if (met_last_byte && base_ + size_ != to_) return stop(End::ReadFailed, false);
    if (!whole) return stop(End::Unreadable, !met_last_byte);
    pos_ += pos;
    settled_ = !met_last_byte;
    return true;
}

namespace {

// The bytes from `from` on through a window of about a piece: the bytes
// before the ones still wanted make room for the next.
class Window final : public MoreBytes {
public:
    Window(ReadableFile& file, std::uint64_t from, std::uint64_t to, std::size_t piece)
        : file_(file), from_(from), to_(to), bytes_(piece, '\0') {}

    bool more(std::string_view& bytes, std::size_t& first, std::size_t keep_from) override {
        if (keep_from > first_) {
            const std::size_t dropped = std::min(keep_from - first_, held_);
            std::memmove(bytes_.data(), bytes_.data() + dropped, held_ - dropped);
            held_ -= dropped;
            first_ += dropped;
        }
        // A field read twice is held whole.
        if (held_ == bytes_.size()) bytes_.resize(2 * bytes_.size());
        const std::uint64_t at = from_ + first_ + held_;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.size() - held_, to_ - at));
        bool grew = false;
        if (wanted > 0) {
            const auto got = file_.read_at(at, std::span<char>(bytes_.data() + held_, wanted));
            if (!got || *got == 0) {
                unreadable_ = true;  // failed, or the file shrank meanwhile
            } else {
                held_ += *got;
                read_ += *got;
                grew = true;
            }
        }
        bytes = std::string_view(bytes_.data(), held_);
        first = first_;
        return grew;
    }

    bool unreadable() const { return unreadable_; }
    std::uint64_t bytes_read() const { return read_; }

private:
    ReadableFile& file_;
    std::uint64_t from_;
    std::uint64_t to_;
    std::string bytes_;
    std::size_t held_ = 0;
    std::size_t first_ = 0;  // the position of bytes_[0]
    bool unreadable_ = false;
    std::uint64_t read_ = 0;
};

}  // namespace

void RecordStream::measure() {
    Window window(file_, base_ + pos_, to_, piece_);
    std::size_t end = 0;
    measured_.done = true;
    measured_.whole = measure_record(window, end, measured_.met_last_byte);
    measured_.readable = !window.unreadable();
    measured_.end = base_ + pos_ + end;
    bytes_read_ += window.bytes_read();
}

bool RecordStream::more(std::string_view& bytes, std::size_t& /*first*/, std::size_t /*keep_from*/) {
    if (base_ + size_ == to_ || failed_) return false;
    const std::size_t held = size_ - pos_;
    if (pos_ == 0 && size_ == capacity_ && !measured_.done) measure();
    if (measured_.readable && !measured_.whole) return false;  // the reader is told no more come, again and again
    read_on();
    bytes = std::string_view(buffer_.get() + pos_, size_ - pos_);  // moved, even when nothing came
    return size_ - pos_ > held;
}

bool RecordStream::stop(End end, bool settled) {
    end_ = end;
    settled_ = settled;
    return false;
}

void RecordStream::read_on() {
    if (before_moving_) before_moving_();
    const std::size_t kept = size_ - pos_;
    if (capacity_ > 0 && pos_ == 0 && size_ == capacity_) {
        // A record longer than the buffer: realloc moves no bytes of a large
        // block, and no more room is taken than the bytes left can fill.
        // Room for the whole record, with the byte after it that the reader
        // may look at, when a reading through a window found where it ends.
        std::uint64_t room = 2 * std::uint64_t{capacity_};
        if (measured_.readable && measured_.end >= base_ + capacity_) room = measured_.end - base_ + 1;
        const auto wanted = static_cast<std::size_t>(std::min(room, to_ - base_));
        char* grown = static_cast<char*>(std::realloc(buffer_.get(), wanted));
        if (grown == nullptr) {
            failed_ = true;
            return;
        }
        (void)buffer_.release();
        buffer_.reset(grown);
        capacity_ = wanted;
    } else if (capacity_ == 0 || (capacity_ > piece_ && kept <= piece_ / 2)) {
        // First piece, or back to one piece after a long record.
        char* fresh = static_cast<char*>(std::malloc(piece_));
        if (fresh == nullptr) {
            failed_ = true;
            return;
        }
        if (kept > 0) std::memcpy(fresh, buffer_.get() + pos_, kept);
        buffer_.reset(fresh);
        capacity_ = piece_;
    } else if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
    }
    base_ += pos_;
    size_ = kept;
    pos_ = 0;
    fill();
}

void RecordStream::fill() {
    while (size_ < capacity_ && base_ + size_ < to_) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - size_, to_ - base_ - size_));
        const auto got = file_.read_at(base_ + size_, std::span<char>(buffer_.get() + size_, wanted));
        if (!got) {
            failed_ = true;
            return;
        }
        if (*got == 0) {
            short_ = true;
            to_ = base_ + size_;
            return;
        }
        size_ += *got;
        bytes_read_ += *got;
    }
}

}  // namespace vortelan
