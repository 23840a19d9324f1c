#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace vortelan {

// A disk folder seen as on a file system whose times keep whole seconds:
// every call goes to the disk folder, every stamp loses its sub-second part
// and, as on a file server whose clock is set otherwise, is `ahead` seconds
// ahead of this machine's clock (behind when negative).
// A call added to Folder, or a time added to FileStamp, needs one line here.
class WholeSecondFolder final : public Folder {
public:
    explicit WholeSecondFolder(DiskFolder& inner, std::int64_t ahead = 0) : inner_(inner), ahead_(ahead) {}

    static FileStamp whole_seconds(FileStamp stamp, std::int64_t ahead = 0) {
        constexpr std::int64_t kSecond = 1'000'000'000;
        const auto on_server = [&](std::int64_t& time) {
            time -= time % kSecond;  // times before 1970 are not met
            time += ahead * kSecond;
        };
        on_server(stamp.modified_ns);
        on_server(stamp.changed_ns);
        if (stamp.born_ns != 0) on_server(stamp.born_ns);
        return stamp;
    }

    bool exists(std::string_view name) const override { return inner_.exists(name); }
    bool create_empty(std::string_view name) override { return inner_.create_empty(name); }
    bool append(std::string_view name, std::string_view bytes) override { return inner_.append(name, bytes); }
    std::optional<std::string> read_all(std::string_view name) const override { return inner_.read_all(name); }
    std::optional<std::string_view> read_view(std::string_view name) override { return inner_.read_view(name); }
    std::optional<std::uint64_t> size(std::string_view name) const override { return inner_.size(name); }
    bool truncate(std::string_view name, std::uint64_t size) override { return inner_.truncate(name, size); }
    std::optional<FileStamp> stamp(std::string_view name) const override {
        const auto stamp = inner_.stamp(name);
        if (!stamp) return std::nullopt;
        return whole_seconds(*stamp, ahead_);
    }
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        auto file = inner_.open_for_reading(name);
        if (!file) return nullptr;
        return std::make_unique<File>(std::move(file), ahead_);
    }
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name,
                                                       std::chrono::milliseconds lock_wait) override {
        auto file = inner_.open_for_appending(name, lock_wait);
        if (!file) return nullptr;
        return std::make_unique<Appendable>(std::move(file), ahead_);
    }
    // The disk folder's rule already takes a time without a sub-second part
    // for one of a file system that keeps whole seconds.
    bool changes_show(const FileStamp& stamp) const override { return inner_.changes_show(stamp); }

private:
    class File final : public ReadableFile {
    public:
        File(std::unique_ptr<ReadableFile> inner, std::int64_t ahead) : inner_(std::move(inner)), ahead_(ahead) {}
        FileStamp stamp() const override { return whole_seconds(inner_->stamp(), ahead_); }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            return inner_->read_at(offset, into);
        }

    private:
        std::unique_ptr<ReadableFile> inner_;
        std::int64_t ahead_;
    };

    class Appendable final : public AppendableFile {
    public:
        Appendable(std::unique_ptr<AppendableFile> inner, std::int64_t ahead)
            : inner_(std::move(inner)), ahead_(ahead) {}
        FileStamp stamp() const override { return whole_seconds(inner_->stamp(), ahead_); }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            return inner_->read_at(offset, into);
        }
        bool locked() const override { return inner_->locked(); }
        bool refresh() override { return inner_->refresh(); }
        bool truncate(std::uint64_t size) override { return inner_->truncate(size); }
        bool append(std::string_view bytes) override { return inner_->append(bytes); }
        void pause(std::chrono::milliseconds time) override { inner_->pause(time); }

    private:
        std::unique_ptr<AppendableFile> inner_;
        std::int64_t ahead_;
    };

    DiskFolder& inner_;
    std::int64_t ahead_;
};

}  // namespace vortelan
