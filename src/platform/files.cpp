#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

namespace vortelan {

namespace {

// Closes the descriptor on every path out of a routine.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool valid() const { return fd_ >= 0; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t nanoseconds(const struct statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The stamp of the regular file `path` names, or of the descriptor `at`
// itself when the path is empty; nothing when it is no regular file or
// cannot be looked at.
std::optional<FileStamp> regular_stamp(int at, const char* path) {
    const int flags = *path == '\0' ? AT_EMPTY_PATH : 0;
    struct statx info {};
    if (::statx(at, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) == 0) {
        if (!S_ISREG(info.stx_mode)) return std::nullopt;
        return FileStamp{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, info.stx_size,
                         nanoseconds(info.stx_mtime), nanoseconds(info.stx_ctime),
                         (info.stx_mask & STATX_BTIME) != 0 ? nanoseconds(info.stx_btime) : 0};
    }
    if (errno != ENOSYS && errno != EPERM) return std::nullopt;
    // A kernel or a sandbox without statx: no birth time.
    struct stat old {};
    if (::fstatat(at, path, &old, flags) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(old.st_dev), static_cast<std::uint64_t>(old.st_ino),
                     static_cast<std::uint64_t>(old.st_size), nanoseconds(old.st_mtim), nanoseconds(old.st_ctim)};
}

std::optional<std::size_t> read_at_offset(int fd, std::uint64_t offset, std::span<char> into) {
    for (;;) {
        const ssize_t n = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        return static_cast<std::size_t>(n);
    }
}

// Writes all the bytes, going on after a short write; how many were written.
std::size_t write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

class DiskReadableFile final : public ReadableFile {
public:
    DiskReadableFile(int fd, FileStamp stamp) : fd_(fd), stamp_(stamp) {}
    FileStamp stamp() const override { return stamp_; }
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
        return read_at_offset(fd_.get(), offset, into);
    }

private:
    Descriptor fd_;
    FileStamp stamp_;
};

// The lock goes with the descriptor: closing it, or the end of the process, lets it go.
class DiskAppendableFile final : public AppendableFile {
public:
    DiskAppendableFile(Descriptor fd, const FileStamp& stamp, bool locked, std::mutex& write_guard)
        : fd_(std::move(fd)), stamp_(stamp), locked_(locked), write_guard_(write_guard) {}

    FileStamp stamp() const override { return stamp_; }
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
        return read_at_offset(fd_.get(), offset, into);
    }
    bool locked() const override { return locked_; }
    bool refresh() override {
        const auto now = regular_stamp(fd_.get(), "");
        if (now) stamp_ = *now;
        return now.has_value();
    }
    bool truncate(std::uint64_t size) override {
        std::lock_guard lock(write_guard_);
        return locked_ && cut(size);
    }
    bool append(std::string_view bytes) override {
        // Under the guard, so that the process is never ended between a
        // failed write and its undoing.
        std::lock_guard lock(write_guard_);
        return locked_ && append_guarded(bytes);
    }
    bool cut_and_end_line(std::uint64_t keep, std::string_view line_end) override {
        std::lock_guard lock(write_guard_);
        struct stat info {};
        if (!locked_ || ::fstat(fd_.get(), &info) != 0) return false;
        if (keep < static_cast<std::uint64_t>(info.st_size) && !cut(keep)) return false;
        return line_end.empty() || append_guarded(line_end);
    }
    void pause(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }

private:
    bool cut(std::uint64_t size) { return ::ftruncate(fd_.get(), static_cast<off_t>(size)) == 0; }

    bool append_guarded(std::string_view bytes) {
        struct stat before {};
        const bool sized = ::fstat(fd_.get(), &before) == 0;
        const std::size_t done = write_all(fd_.get(), bytes);
        if (done == bytes.size()) return true;
        struct stat after {};
        if (done > 0 && sized && ::fstat(fd_.get(), &after) == 0 &&
            after.st_size == before.st_size + static_cast<off_t>(done)) {
            cut(static_cast<std::uint64_t>(before.st_size));
        }
        return false;
    }

    Descriptor fd_;
    FileStamp stamp_;
    bool locked_;
    std::mutex& write_guard_;
};

enum class Lock { taken, busy, refused };

// Takes the lock, trying again every few milliseconds until `give_up`.
Lock lock_until(int fd, std::chrono::steady_clock::time_point give_up) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
        if (errno != EWOULDBLOCK && errno != EINTR) return Lock::refused;  // a file system without locks
        if (std::chrono::steady_clock::now() >= give_up) return Lock::busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool is_regular(const std::filesystem::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens without blocking, so a FIFO or a device under the name cannot hold
// the game, and keeps the descriptor only for a regular file: nothing else
// is read, written or emptied.
Descriptor open_without_blocking(const std::filesystem::path& p, int flags) {
    return Descriptor(::open(p.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
}

Descriptor open_regular(const std::filesystem::path& p, int flags, struct stat& info) {
    Descriptor fd = open_without_blocking(p, flags);
    if (fd.valid() && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) return Descriptor(-1);
    return fd;
}

// The same, with the file's stamp.
Descriptor open_regular(const std::filesystem::path& p, int flags, FileStamp& stamp) {
    Descriptor fd = open_without_blocking(p, flags);
    const auto taken = fd.valid() ? regular_stamp(fd.get(), "") : std::nullopt;
    if (!taken) return Descriptor(-1);
    stamp = *taken;
    return fd;
}

Descriptor open_regular(const std::filesystem::path& p, int flags) {
    struct stat info {};
    return open_regular(p, flags, info);
}

}  // namespace

bool AppendableFile::cut_and_end_line(std::uint64_t keep, std::string_view line_end) {
    if (!locked() || (keep < stamp().size && !truncate(keep))) return false;
    return line_end.empty() || append(line_end);
}

bool read_exactly(ReadableFile& file, std::uint64_t offset, std::span<char> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const auto got = file.read_at(offset + done, into.subspan(done));
        if (!got || *got == 0) return false;
        done += *got;
    }
    return true;
}

DiskFolder::DiskFolder(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path DiskFolder::file(std::string_view name) const { return path_ / std::string(name); }

bool DiskFolder::exists(std::string_view name) const { return is_regular(file(name)); }

bool DiskFolder::create_empty(std::string_view name) {
    std::lock_guard lock(write_guard_);
    // Emptied only once known to be a regular file.
    Descriptor fd = open_regular(file(name), O_WRONLY | O_CREAT);
    return fd.valid() && ::ftruncate(fd.get(), 0) == 0 && fd.close();
}

bool DiskFolder::append(std::string_view name, std::string_view bytes) {
    std::lock_guard lock(write_guard_);
    Descriptor fd = open_regular(file(name), O_WRONLY | O_CREAT | O_APPEND);
    if (!fd.valid()) return false;
    const std::size_t done = write_all(fd.get(), bytes);
    const bool closed = fd.close();
    return done == bytes.size() && closed;
}

std::optional<std::string> DiskFolder::read_all(std::string_view name) const {
    struct stat info {};
    Descriptor fd = open_regular(file(name), O_RDONLY, info);
    if (!fd.valid()) return std::nullopt;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    char probe[4096];
    for (;;) {
        // A file that grew since fstat is read on; a full buffer is not
        // grown just to find the end of the file.
        const bool full = done == bytes.size();
        char* into = full ? probe : bytes.data() + done;
        const ssize_t n = ::read(fd.get(), into, full ? sizeof probe : bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (full) bytes.append(probe, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string_view> Folder::read_view(std::string_view name) {
    auto bytes = read_all(name);
    if (!bytes) return std::nullopt;
    view_buffer_ = std::move(*bytes);
    return view_buffer_;
}

std::optional<std::string_view> DiskFolder::read_view(std::string_view name) {
    struct stat info {};
    Descriptor fd = open_regular(file(name), O_RDONLY, info);
    if (!fd.valid()) return std::nullopt;
    std::size_t done = 0;
    for (;;) {
        // Room for the size fstat gave and then some, so a file that grew
        // meanwhile is read on without a copy.
        if (done == read_capacity_) {
            const std::size_t wanted = std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 4096,
                                                             read_capacity_ * 2);
            auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
            std::copy_n(read_buffer_.get(), done, bigger.get());
            read_buffer_ = std::move(bigger);
            read_capacity_ = wanted;
        }
        const ssize_t n = ::read(fd.get(), read_buffer_.get() + done, read_capacity_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return std::string_view(read_buffer_.get(), done);
}

std::optional<std::uint64_t> DiskFolder::size(std::string_view name) const {
    struct stat info {};
    if (::stat(file(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> DiskFolder::stamp(std::string_view name) const {
    return regular_stamp(AT_FDCWD, file(name).c_str());
}

std::unique_ptr<ReadableFile> DiskFolder::open_for_reading(std::string_view name) const {
    FileStamp stamp{};
    Descriptor fd = open_regular(file(name), O_RDONLY, stamp);
    if (!fd.valid()) return nullptr;
    return std::make_unique<DiskReadableFile>(fd.release(), stamp);
}

std::unique_ptr<AppendableFile> DiskFolder::open_for_appending(std::string_view name,
                                                               std::chrono::milliseconds lock_wait) {
    const std::filesystem::path path = file(name);
    const auto give_up = std::chrono::steady_clock::now() + lock_wait;
    constexpr int kMostReplacements = 20;
    for (int tries = 0;; ++tries) {
        FileStamp opened{};
        Descriptor fd = open_regular(path, O_RDWR | O_CREAT | O_APPEND, opened);
        if (!fd.valid()) return nullptr;
        // Where locks are refused, no other copy can take one either: this
        // copy writes as the only writer.
        const bool locked = lock_until(fd.get(), give_up) != Lock::busy;
        // Another writer may have put a new file in place, or removed this
        // one, while the lock was awaited: the lock must be on what the name
        // leads to.
        if (locked && tries < kMostReplacements) {
            const auto now = regular_stamp(AT_FDCWD, path.c_str());
            if (!now || !now->same_file(opened)) continue;
        }
        const auto stamp = regular_stamp(fd.get(), "");
        if (!stamp) return nullptr;
        return std::make_unique<DiskAppendableFile>(std::move(fd), *stamp, locked, write_guard_);
    }
}

bool DiskFolder::truncate(std::string_view name, std::uint64_t size) {
    std::lock_guard lock(write_guard_);
    Descriptor fd = open_regular(file(name), O_WRONLY);
    return fd.valid() && ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 && fd.close();
}

void open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one.
        const int null = ::open("/dev/null", O_RDWR);
        if (null != fd && null >= 0) ::close(null);
    }
}

void keep_running_when_writes_fail() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vortelan
