#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vortelan {

// What tells one state of a file from another: the file itself (device,
// inode and, where the file system keeps one, birth time, as a file put in
// place later may get the inode number back), its size, when it was last
// written and when its status last changed (which a time set back by hand
// does not undo).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // nanoseconds since the epoch
    std::int64_t changed_ns = 0;
    std::int64_t born_ns = 0;  // 0 where the file system keeps none
    bool same_file(const FileStamp& other) const {
        return device == other.device && inode == other.inode && born_ns == other.born_ns;
    }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The step of the file system's times as the stamp shows it: the largest
// power of ten that divides the sub-second part of both times, two seconds
// when both are whole seconds (FAT keeps even ones).
std::int64_t time_grain(const FileStamp& stamp);

// A regular file held open for reading in pieces, so no reader needs the
// whole file in memory at once.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // The file as it was when opened.
    virtual FileStamp stamp() const = 0;
    // Reads up to into.size() bytes from `offset`: how many were read (0 at
    // the end of the file), or nothing when the read failed. Several threads
    // may read at once.
    virtual std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) = 0;
};

// How long a game waits for a learning file's lock: short enough that the
// game stays responsive behind another holder.
inline constexpr std::chrono::milliseconds kLockWait{1000};

// Reads exactly into.size() bytes from `offset`; false on a failure or a shorter file.
bool read_exactly(ReadableFile& file, std::uint64_t offset, std::span<char> into);

// A file held open for appending, under an exclusive advisory lock that
// every copy of the program takes from the mending of the file's end through
// its append, so none mends an end that another is still writing, and none
// writes while a holder may still undo a failed append. Readers take no
// lock, and only the lock's holder ever writes or cuts the file. stamp() is
// the file as of opening or the last refresh().
class AppendableFile : public ReadableFile {
public:
    // False when another holder kept the lock too long: the file can then
    // only be read. A file system that refuses locks outright counts as
    // locked: this copy is taken to be its only writer.
    virtual bool locked() const = 0;
    // Looks at the file again; false when that fails.
    virtual bool refresh() = 0;
    // Cuts the file to `size`; more bytes are left alone. False without the lock.
    virtual bool truncate(std::uint64_t size) = 0;
    // Writes the bytes at the end with one write; false without the lock.
    // When the write fails part way and the size shows nothing else was
    // appended since, the file is cut back to its size before, so the bytes
    // land whole or not at all.
    virtual bool append(std::string_view bytes) = 0;
    // Cuts the file to `keep` bytes, then appends `line_end`, as one step
    // that no ending of the process splits. False without the lock.
    virtual bool cut_and_end_line(std::uint64_t keep, std::string_view line_end);
    // A short wait, for a write of another process that may still be landing.
    virtual void pause(std::chrono::milliseconds time) = 0;
};

// Plain files by bare name in one folder. Every call opens, works and closes;
// a failure is reported to the caller, which decides whether to swallow it.
// Only regular files count: anything else under a name is missing for
// reading and receives nothing.
class Folder {
public:
    virtual ~Folder() = default;

    virtual bool exists(std::string_view name) const = 0;
    // Creates the file empty, or empties an existing one.
    virtual bool create_empty(std::string_view name) = 0;
    // Opens for appending (created when missing), writes the bytes with one
    // write and closes. False when any step failed or the write fell short.
    virtual bool append(std::string_view name, std::string_view bytes) = 0;
    // The whole file, or nothing when it cannot be opened or read.
    virtual std::optional<std::string> read_all(std::string_view name) const = 0;
    // The whole file as a view of a buffer that the folder keeps for the
    // next read, so a file read at every move costs no fresh memory. Valid
    // until the next read_view; nothing when the file cannot be read.
    virtual std::optional<std::string_view> read_view(std::string_view name);
    virtual std::optional<std::uint64_t> size(std::string_view name) const = 0;
    // Cuts the file to the given size.
    virtual bool truncate(std::string_view name, std::uint64_t size) = 0;
    // The stamp of a regular file; nothing when it is missing or not a regular file.
    virtual std::optional<FileStamp> stamp(std::string_view name) const = 0;
    // Opens a regular file for reading; nothing when it is missing, not a
    // regular file, or cannot be opened.
    virtual std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const = 0;
    // Opens a regular file for appending, created when missing, and takes
    // its lock, waiting for another holder at most `lock_wait`. A file put in
    // place of the one locked is opened and locked anew. Nothing when it
    // cannot be opened or is not a regular file.
    virtual std::unique_ptr<AppendableFile> open_for_appending(std::string_view name,
                                                               std::chrono::milliseconds lock_wait) = 0;
    // Whether any change of a file stamped `stamp` made from now on would
    // change its stamp; false while a change could still get the same times.
    virtual bool changes_show(const FileStamp& stamp) const;

private:
    std::string view_buffer_;
};

// The folder of a path on disk. Every open-write-close runs under the write
// guard, so the window thread can end the process without cutting a write.
class DiskFolder final : public Folder {
public:
    explicit DiskFolder(std::filesystem::path path);

    bool exists(std::string_view name) const override;
    bool create_empty(std::string_view name) override;
    bool append(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> read_all(std::string_view name) const override;
    std::optional<std::string_view> read_view(std::string_view name) override;
    std::optional<std::uint64_t> size(std::string_view name) const override;
    bool truncate(std::string_view name, std::uint64_t size) override;
    std::optional<FileStamp> stamp(std::string_view name) const override;
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override;
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name,
                                                       std::chrono::milliseconds lock_wait) override;
    bool changes_show(const FileStamp& stamp) const override;

    const std::filesystem::path& path() const { return path_; }
    std::mutex& write_guard() { return write_guard_; }

private:
    std::filesystem::path file(std::string_view name) const;

    std::filesystem::path path_;
    std::mutex write_guard_;
    std::unique_ptr<char[]> read_buffer_;  // not zeroed: only what was read is seen
    std::size_t read_capacity_ = 0;
};

// A write past a file-size limit, or into a pipe whose reader has gone (a
// standard error among them), then fails with its error (EFBIG, EPIPE) like
// a full disk, instead of a signal ending the process in the middle of a
// series or before its ending has landed what it keeps.
void keep_running_when_writes_fail();

// A standard stream that was closed at the start leads to /dev/null, so that
// no file or connection opened later takes its number and gets the lines
// meant for it. Called before anything else is opened.
void open_closed_standard_streams();

}  // namespace vortelan
