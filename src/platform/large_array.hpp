#pragma once

#include <cstddef>
#include <memory>

namespace vortelan {

// Memory for an array of many megabytes that is filled out of order: the
// system is asked to back it with large pages, which saves a page fault
// per 4 KiB and keeps the address translations in the cache.
class LargeArray {
    struct Free {
        bool aligned;
        void operator()(std::byte* bytes) const;
    };

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t bytes);

    std::byte* get() const { return bytes_.get(); }
    explicit operator bool() const { return bytes_ != nullptr; }
    void reset() { bytes_.reset(); }

private:
    std::unique_ptr<std::byte[], Free> bytes_{nullptr, Free{false}};
};

}  // namespace vortelan
