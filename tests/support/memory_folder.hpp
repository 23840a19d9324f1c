#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace vortelan {

// Files in memory, with failures on demand: a disk that holds only so many
// more bytes (an append then writes what fits and fails), unreadable files,
// files that cannot be opened for appending.
class MemoryFolder final : public Folder {
public:
    std::map<std::string, std::string, std::less<>> files;
    std::optional<std::uint64_t> free_bytes;  // unlimited when empty
    bool reads_fail = false;
    bool appends_fail = false;  // no file can be opened for appending

    bool exists(std::string_view name) const override { return files.find(name) != files.end(); }

    bool create_empty(std::string_view name) override {
        files[std::string(name)].clear();
        return true;
    }

    bool append(std::string_view name, std::string_view bytes) override {
        if (appends_fail) return false;
        std::string& file = files[std::string(name)];
        std::string_view written = bytes;
        if (free_bytes) {
            written =
                bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(*free_bytes, bytes.size())));
            *free_bytes -= written.size();
        }
        file += written;
        return written.size() == bytes.size();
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
        return true;
    }

    // The inode is the name's own until a test sets another (a file put in
    // its place); the time of the last write is a hash of the content, so
    // any change of the bytes shows.
    std::map<std::string, std::uint64_t, std::less<>> inodes;

    std::optional<FileStamp> stamp(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        const auto inode = inodes.find(name);
        return FileStamp{0, inode == inodes.end() ? std::hash<std::string_view>{}(name) : inode->second,
                         found->second.size(),
                         static_cast<std::int64_t>(std::hash<std::string>{}(found->second) >> 1)};
    }

    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        const auto found = files.find(name);
        if (found == files.end()) return nullptr;
        return std::make_unique<Snapshot>(found->second, *stamp(name), reads_fail);
    }

private:
    // The bytes as they were at opening.
    class Snapshot final : public ReadableFile {
    public:
        Snapshot(std::string bytes, FileStamp stamp, bool fails)
            : bytes_(std::move(bytes)), stamp_(stamp), fails_(fails) {}
        FileStamp stamp() const override { return stamp_; }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            if (fails_) return std::nullopt;
            if (offset >= bytes_.size()) return 0;
            const std::size_t n = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
            std::copy_n(bytes_.data() + offset, n, into.data());
            return n;
        }

    private:
        std::string bytes_;
        FileStamp stamp_;
        bool fails_;
    };
};

}  // namespace vortelan
