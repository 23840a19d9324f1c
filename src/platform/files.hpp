#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vortelan {

// What tells one state of a file from another: the file itself (device and
// inode), its size and when it was last written.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // nanoseconds since the epoch
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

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
    // Returns once any later change of a file stamped `stamp` would change
    // its stamp, waiting while a change now could still be given the same
    // time. False when that wait would be long: a change may then hide.
    virtual bool wait_until_changes_show(const FileStamp& stamp) const;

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
    bool wait_until_changes_show(const FileStamp& stamp) const override;

    const std::filesystem::path& path() const { return path_; }
    std::mutex& write_guard() { return write_guard_; }

private:
    std::filesystem::path file(std::string_view name) const;

    std::filesystem::path path_;
    std::mutex write_guard_;
    std::unique_ptr<char[]> read_buffer_;  // not zeroed: only what was read is seen
    std::size_t read_capacity_ = 0;
};

// A write past a file-size limit then fails (EFBIG) like a full disk,
// instead of the signal ending the process in the middle of a series.
void ignore_file_size_signal();

}  // namespace vortelan
