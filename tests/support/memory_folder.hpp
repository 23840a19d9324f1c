#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace vortelan {

// Files in memory, with failures on demand: a disk that holds only so many
// more bytes (an append then writes what fits and fails), unreadable files,
// a device that fails part way through a file, files that cannot be opened
// for appending, a clock too coarse to tell two changes apart, locks held
// by another writer, another writer's bytes landing during a pause, and a
// write that fails part way and cannot be undone.
class MemoryFolder final : public Folder {
public:
    std::map<std::string, std::string, std::less<>> files;
    std::optional<std::uint64_t> free_bytes;  // unlimited when empty
    bool reads_fail = false;
    std::optional<std::uint64_t> reads_fail_from;  // reading any byte from here on fails
    bool appends_fail = false;  // no file can be opened for appending
    bool undo_fails = false;  // what a failed append wrote stays in the file
    // When set, the time of the last change of a file is the clock as it was
    // at the folder's last append, creation or cut of it (0 before), and a
    // change made at the same time as an earlier one does not show.
    std::optional<std::int64_t> clock;
    // As on a file server whose clock is set otherwise: changes take the
    // time of a clock so many ticks ahead of `clock` (behind when negative).
    std::int64_t clock_ahead = 0;
    std::map<std::string, std::int64_t, std::less<>> changed_at;

    bool exists(std::string_view name) const override { return files.find(name) != files.end(); }

    bool create_empty(std::string_view name) override {
        files[std::string(name)].clear();
        note_change(name);
        return true;
    }

    bool append(std::string_view name, std::string_view bytes) override {
        if (appends_fail) return false;
        return write_at_end(name, bytes) == bytes.size();
    }

    // Names whose lock another writer holds for longer than anyone waits.
    std::set<std::string, std::less<>> held_elsewhere;
    // Called at every pause of a file open for appending, as time for
    // another writer's bytes to land.
    std::function<void(MemoryFolder&, std::string_view name)> during_pause;
    int pauses = 0;
    // Called at every look again at a file open for appending; it may throw.
    std::function<void()> on_refresh;

    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name, std::chrono::milliseconds) override {
        if (appends_fail) return nullptr;
        files.try_emplace(std::string(name));
        return std::make_unique<Appendable>(*this, std::string(name));
    }

    std::optional<std::string> read_all(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end() || reads_fail) return std::nullopt;
        return found->second;
    }

    std::optional<std::uint64_t> size(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        return found->second.size();
    }

    bool truncate(std::string_view name, std::uint64_t size) override {
        const auto found = files.find(name);
        if (found == files.end()) return false;
        if (size < found->second.size()) found->second.resize(static_cast<std::size_t>(size));
        note_change(name);
        return true;
    }

    // The inode is the name's own until a test sets another (a file put in
    // its place), and the birth time is 0, as where none is kept; without a
    // clock the time of the last write is a hash of the content, so any
    // change of the bytes shows.
    std::map<std::string, std::uint64_t, std::less<>> inodes;
    std::map<std::string, std::int64_t, std::less<>> births;

    std::optional<FileStamp> stamp(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        const auto inode = inodes.find(name);
        const auto born = births.find(name);
        const auto changed = changed_at.find(name);
        const std::int64_t modified =
            !clock ? static_cast<std::int64_t>(std::hash<std::string>{}(found->second) >> 1)
                   : changed == changed_at.end() ? 0 : changed->second;
        return FileStamp{0,
                         inode == inodes.end() ? std::hash<std::string_view>{}(name) : inode->second,
                         found->second.size(),
                         modified,
                         0,
                         born == births.end() ? 0 : born->second};
    }

    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end()) return nullptr;
        std::optional<std::uint64_t> fail_from = reads_fail_from;
        if (reads_fail) fail_from = 0;
        return std::make_unique<Snapshot>(found->second, *stamp(name), fail_from);
    }

    // A change shows only once the clock has moved on.
    bool changes_show(const FileStamp& stamp) const override { return !clock || *clock > stamp.modified_ns; }

private:
    void note_change(std::string_view name) {
        if (clock) changed_at[std::string(name)] = *clock + clock_ahead;
    }

    // Writes what fits on the disk; how many bytes that was.
    std::size_t write_at_end(std::string_view name, std::string_view bytes) {
        std::string& file = files[std::string(name)];
        std::string_view written = bytes;
        if (free_bytes) {
            written =
                bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(*free_bytes, bytes.size())));
            *free_bytes -= written.size();
        }
        file += written;
        note_change(name);
        return written.size();
    }

    // The file as it is now, whatever happened to it since the opening.
    class Appendable final : public AppendableFile {
    public:
        Appendable(MemoryFolder& folder, std::string name) : folder_(folder), name_(std::move(name)) { look(); }
        FileStamp stamp() const override { return stamp_; }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            const std::string& bytes = folder_.files[name_];
            if (folder_.reads_fail || (folder_.reads_fail_from && offset >= *folder_.reads_fail_from)) {
                return std::nullopt;
            }
            if (offset >= bytes.size()) return 0;
            const std::size_t n = std::min(into.size(), bytes.size() - static_cast<std::size_t>(offset));
            std::copy_n(bytes.data() + offset, n, into.data());
            return n;
        }
        bool locked() const override { return !folder_.held_elsewhere.contains(name_); }
        bool refresh() override {
            if (folder_.on_refresh) folder_.on_refresh();
            return look();
        }
        bool truncate(std::uint64_t size) override { return locked() && folder_.truncate(name_, size); }
        bool append(std::string_view bytes) override {
            if (!locked()) return false;
            const std::size_t before = folder_.files[name_].size();
            const std::size_t done = folder_.write_at_end(name_, bytes);
            if (done == bytes.size()) return true;
            if (done > 0 && !folder_.undo_fails) folder_.files[name_].resize(before);
            return false;
        }
        void pause(std::chrono::milliseconds) override {
            ++folder_.pauses;
            if (folder_.during_pause) folder_.during_pause(folder_, name_);
        }

    private:
        bool look() {
            const auto now = folder_.stamp(name_);
            if (now) stamp_ = *now;
            return now.has_value();
        }

        MemoryFolder& folder_;
        std::string name_;
        FileStamp stamp_{};
    };

    // The bytes as they were at opening.
    class Snapshot final : public ReadableFile {
    public:
        Snapshot(std::string bytes, FileStamp stamp, std::optional<std::uint64_t> fail_from)
            : bytes_(std::move(bytes)), stamp_(stamp), fail_from_(fail_from) {}
        FileStamp stamp() const override { return stamp_; }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            if (fail_from_ && offset >= *fail_from_) return std::nullopt;
            if (offset >= bytes_.size()) return 0;
            std::size_t n = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
            if (fail_from_) n = std::min<std::size_t>(n, static_cast<std::size_t>(*fail_from_ - offset));
            std::copy_n(bytes_.data() + offset, n, into.data());
            return n;
        }

    private:
        std::string bytes_;
        FileStamp stamp_;
        std::optional<std::uint64_t> fail_from_;
    };
};

}  // namespace vortelan
