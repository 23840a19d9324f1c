#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/game_state.hpp"

namespace vortelan {

// A position key in 16 bytes: the cells that hold X, and those that hold O.
struct PackedKey {
    std::uint64_t x = 0;
    std::uint64_t o = 0;
    friend constexpr auto operator<=>(const PackedKey&, const PackedKey&) = default;
};

// Nothing for a text that is no position key (64 of "#", "X" and "O"): such
// a key matches no record. Many cells at a time, as this runs per record.
inline std::optional<PackedKey> pack_key(std::string_view key) {
    if (key.size() != kCells) return std::nullopt;
    PackedKey packed;
#if defined(__SSE2__)
    const __m128i x_mark = _mm_set1_epi8('X');
    const __m128i o_mark = _mm_set1_epi8('O');
    const __m128i empty = _mm_set1_epi8('#');
    std::uint64_t any = 0;
    for (int chunk = 0; chunk < kCells / 16; ++chunk) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.data() + 16 * chunk));
        const auto x = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, x_mark)));
        const auto o = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, o_mark)));
        const auto e = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, empty)));
        packed.x |= x << (16 * chunk);
        packed.o |= o << (16 * chunk);
        any |= (x | o | e) << (16 * chunk);
    }
    if (any != ~std::uint64_t{0}) return std::nullopt;
    return packed;
#else
    for (int k = 0; k < kCells; ++k) {
        const char c = key[static_cast<std::size_t>(k)];
        if (c == 'X') {
            packed.x |= std::uint64_t{1} << k;
        } else if (c == 'O') {
            packed.o |= std::uint64_t{1} << k;
        } else if (c != '#') {
            return std::nullopt;
        }
    }
    return packed;
#endif
}

}  // namespace vortelan
