#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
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
};

}  // namespace vortelan
