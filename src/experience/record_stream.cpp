#include "experience/record_stream.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace vortelan {

RecordStream::RecordStream(ReadableFile& file, std::uint64_t from, std::uint64_t to, std::size_t piece)
    : file_(file), to_(std::max(from, to)), piece_(std::max<std::size_t>(piece, 1)), base_(from) {}

bool RecordStream::next(LearningRecord& record) {
    if (end_ != End::None) return false;
    for (;;) {
        const bool all_bytes_held = base_ + size_ == to_;
        if (pos_ == size_) {
            if (all_bytes_held) return stop(End::LastByte, false);  // more bytes may yet be written
            if (failed_) return stop(End::ReadFailed, false);
            read_on();
            continue;
        }
        if (buffer_[pos_] == kEndOfFileByte) return stop(End::EndOfFileByte, true);
        const std::string_view bytes(buffer_.get(), size_);
        std::size_t pos = pos_;
        // A record of the written form ends in its line end and never looks beyond it.
        if (read_record_fast(bytes, pos, record)) {
            pos_ = pos;
            settled_ = true;
            return true;
        }
        bool met_last_byte = false;
        const bool whole = read_record_general(bytes, pos, record, met_last_byte);
        if (!met_last_byte || all_bytes_held) {
            if (!whole) return stop(End::Unreadable, !met_last_byte);
            pos_ = pos;
            settled_ = !met_last_byte;
            return true;
        }
        // The record runs on past the bytes held.
        if (failed_) return stop(End::ReadFailed, false);
        read_on();
    }
}

bool RecordStream::stop(End end, bool settled) {
    end_ = end;
    settled_ = settled;
    return false;
}

void RecordStream::read_on() {
    if (before_moving_) before_moving_();
    const std::size_t kept = size_ - pos_;
    if (capacity_ == 0 || (pos_ == 0 && size_ == capacity_) || (capacity_ > piece_ && kept <= piece_ / 2)) {
        // First piece, a record longer than the buffer, or back to one piece after one.
        std::size_t wanted = piece_;
        if (pos_ == 0 && size_ == capacity_ && capacity_ > 0) wanted = capacity_ * 2;
        std::unique_ptr<char[]> bigger;
        try {
            bigger = std::make_unique_for_overwrite<char[]>(wanted);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return;
        }
        if (kept > 0) std::memcpy(bigger.get(), buffer_.get() + pos_, kept);
        buffer_ = std::move(bigger);
        capacity_ = wanted;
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
