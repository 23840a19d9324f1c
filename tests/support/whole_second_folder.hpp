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
// every call goes to the disk folder, every stamp loses its sub-second part.
// A call added to Folder, or a time added to FileStamp, needs one line here.
class WholeSecondFolder final : public Folder {
public:
    explicit WholeSecondFolder(DiskFolder& inner) : inner_(inner) {}

    static FileStamp whole_seconds(FileStamp stamp) {
        constexpr std::int64_t kSecond = 1'000'000'000;
        stamp.modified_ns -= stamp.modified_ns % kSecond;  // times before 1970 are not met
        stamp.changed_ns -= stamp.changed_ns % kSecond;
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
        return whole_seconds(*stamp);
    }
    std::unique_ptr<ReadableFile> open_for_reading(std::string_view name) const override {
        auto file = inner_.open_for_reading(name);
        if (!file) return nullptr;
        return std::make_unique<File>(std::move(file));
    }
    std::unique_ptr<AppendableFile> open_for_appending(std::string_view name) override {
        auto file = inner_.open_for_appending(name);
        if (!file) return nullptr;
        return std::make_unique<Appendable>(std::move(file));
    }
    // The disk folder's rule already takes a time without a sub-second part
    // for one of a file system that keeps whole seconds.
    bool changes_show(const FileStamp& stamp) const override { return inner_.changes_show(stamp); }

private:
    class File final : public ReadableFile {
    public:
        explicit File(std::unique_ptr<ReadableFile> inner) : inner_(std::move(inner)) {}
        FileStamp stamp() const override { return whole_seconds(inner_->stamp()); }
        std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
            return inner_->read_at(offset, into);
        }

    private:
        std::unique_ptr<ReadableFile> inner_;
    };

    class Appendable final : public AppendableFile {
    public:
        explicit Appendable(std::unique_ptr<AppendableFile> inner) : inner_(std::move(inner)) {}
        FileStamp stamp() const override { return whole_seconds(inner_->stamp()); }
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
    };

    DiskFolder& inner_;
};

}  // namespace vortelan
