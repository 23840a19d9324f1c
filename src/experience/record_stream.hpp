#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "experience/record_line.hpp"
#include "platform/files.hpp"

namespace vortelan {

// The records of a stretch of a learning file, read in pieces of a fixed size
// through one buffer: the same records, by the same rules, as a reading of
// the whole file at once. Only a record longer than the buffer makes it
// grow, for as long as that record is read: such a record is first read
// through a window of a piece that slides on, and one that cannot be read
// is never held; one that can gets room for all of it at once.
class RecordStream : private MoreBytes {
public:
    static constexpr std::size_t kPiece = 64 * 1024;

    // Why the reading ended.
    enum class End : std::uint8_t {
        None,           // not yet
        LastByte,       // every byte up to `to` was read
        EndOfFileByte,  // a byte 26 where a record would begin
        Unreadable,     // a record that cannot be read
        ReadFailed,     // the device failed, or there was no memory for a long record
    };

    // Reads from `from`, where a record begins, up to `to`, taken as the end of the file.
    RecordStream(ReadableFile& file, std::uint64_t from, std::uint64_t to, std::size_t piece = kPiece);

    // The next record, its texts valid until the buffer moves; false once the reading has ended.
    bool next(LearningRecord& record);
    // Called before the buffer moves, which leaves the texts of the records read so far stale.
    void before_moving(std::function<void()> call) { before_moving_ = std::move(call); }

    // Whether the record just read, or the end of the reading, would be the
    // same with more bytes after `to`.
    bool settled() const { return settled_; }
    // Where the record after the last one read begins, in the file.
    std::uint64_t offset() const { return base_ + pos_; }
    End end() const { return end_; }
    // The file ended before `to`: it was cut while it was read.
    bool came_up_short() const { return short_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    // Ends the reading; false.
    bool stop(End end, bool settled);
    // Makes room for the bytes after the record at `pos_` and reads them.
    void read_on();
    void fill();
    // The record at `pos_` runs on past the bytes held.
    bool more(std::string_view& bytes, std::size_t& first, std::size_t keep_from) override;
    // Reads the record at `pos_`, which fills the buffer, through a sliding window.
    void measure();

    // What the reading through a window found of the record at `pos_`.
    struct Measure {
        bool done = false;
        bool readable = false;  // every byte it needed could be read
        bool whole = false;
        bool met_last_byte = false;
        std::uint64_t end = 0;  // in the file
    };

    ReadableFile& file_;
    std::function<void()> before_moving_;
    std::uint64_t to_;
    std::size_t piece_;
    std::unique_ptr<char, Free> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;  // bytes held
    std::size_t pos_ = 0;   // where the next record begins, in the buffer
    std::uint64_t base_;    // the file offset of the buffer's first byte
    bool failed_ = false;   // no byte after the ones held can be read
    bool short_ = false;
    std::uint64_t bytes_read_ = 0;
    bool settled_ = true;
    End end_ = End::None;
    Measure measured_;
};

}  // namespace vortelan
