/*
 * Lets a test watch the order in which code under test creates files and opens or extends them for
 * appending. Such a call is noted first and then handed to the wrapped folder, while reads,
 * queries and cuts pass through without an entry. The log grows until it is cleared, so a test can
 * clear it between phases.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace vortelan {

// A folder that passes every call on and notes the names of the files
// appended to or created, in order.
class RecordingFolder final : public Folder {
public:
    // The wrapped folder is held by reference and must outlive this one.
    explicit RecordingFolder(Folder& inner) : inner_(inner) {}

    bool exists(std::string_view name) const override { return inner_.exists(name); }
    bool create_empty(std::string_view name) override {
        note("create ", name);
        return inner_.create_empty(name);
    }
    bool append(std::string_view name, std::string_view bytes) override {
        note("append ", name);
        return inner_.append(name, bytes);
    }
    std::optional<std::string> read_all(std::string_view name) const override {
        return inner_.read_all(name);
    }
    std::optional<std::uint64_t> size(std::string_view name) const override { return inner_.size(name); }
    bool truncate(std::string_view name, std::uint64_t size) override { return inner_.truncate(name, size); }
    std::optional<FileStamp> stamp(std::string_view name) const override { return inner_.stamp(name); }
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        return inner_.open_for_reading(name);
    }
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name,
                                                       std::chrono::milliseconds lock_wait) override {
        // Noted even when the opening then fails. Appends made through the returned file go
        // straight to the wrapped folder's object and add no further entries.
        note("append ", name);
        return inner_.open_for_appending(name, lock_wait);
    }
    bool changes_show(const FileStamp& stamp) const override { return inner_.changes_show(stamp); }

    const std::vector<std::string>& log() const { return log_; }
    void clear_log() { log_.clear(); }
    // Called with each entry as it is noted, before the call goes on.
    std::function<void(const std::string&)> on_note;

private:
    void note(const char* what, std::string_view name) {
        log_.push_back(what + std::string(name));
        // The callback gets a reference into the log, so it must not clear the log while still
        // using the entry. If it throws, the entry stays but the wrapped folder is not called.
        if (on_note) on_note(log_.back());
    }

    Folder& inner_;
    std::vector<std::string> log_;
};

}  // namespace vortelan
