#include "platform/large_array.hpp"

#include <sys/mman.h>

#include <new>

namespace vortelan {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

LargeArray::LargeArray(std::size_t bytes) {
    if (bytes < 2 * kLargePage) {
        bytes_ = std::unique_ptr<std::byte[], Free>(static_cast<std::byte*>(::operator new[](bytes)), Free{false});
        return;
    }
    // Aligned, so that every whole large page of it can be one.
    auto* memory = static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{kLargePage}));
    bytes_ = std::unique_ptr<std::byte[], Free>(memory, Free{true});
#ifdef MADV_HUGEPAGE
    ::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without large pages it works as well
#endif
}

void LargeArray::Free::operator()(std::byte* bytes) const {
    if (aligned) {
        ::operator delete[](bytes, std::align_val_t{kLargePage});
    } else {
        ::operator delete[](bytes);
    }
}

}  // namespace vortelan
