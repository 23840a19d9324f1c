#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "board/game_state.hpp"

namespace vortelan {

// A position key in 16 bytes: the cells that hold X, and those that hold O.
struct PackedKey {
    std::uint64_t x = 0;
    std::uint64_t o = 0;
    friend constexpr auto operator<=>(const PackedKey&, const PackedKey&) = default;
};

namespace detail {

// 0x80 in every byte of v that is zero, 0 in the others.
constexpr std::uint64_t zero_bytes(std::uint64_t v) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// The 0x80 bits of the eight bytes, byte i to bit i.
constexpr std::uint64_t gather_bytes(std::uint64_t high_bits) {
    return ((high_bits >> 7) * 0x0102040810204080ULL) >> 56;
}

constexpr std::uint64_t repeated(char c) { return 0x0101010101010101ULL * static_cast<unsigned char>(c); }

}  // namespace detail

// Nothing for a text that is no position key (64 of "#", "X" and "O"): such
// a key matches no record. Eight cells at a time, as this runs per record.
inline std::optional<PackedKey> pack_key(std::string_view key) {
    if (key.size() != kCells) return std::nullopt;
    PackedKey packed;
    if constexpr (std::endian::native == std::endian::little) {
        using detail::gather_bytes, detail::repeated, detail::zero_bytes;
        for (int chunk = 0; chunk < kCells / 8; ++chunk) {
            std::uint64_t v = 0;
            std::memcpy(&v, key.data() + 8 * chunk, 8);
            const std::uint64_t x = zero_bytes(v ^ repeated('X')), o = zero_bytes(v ^ repeated('O'));
            if ((x | o | zero_bytes(v ^ repeated('#'))) != repeated(static_cast<char>(0x80))) return std::nullopt;
            packed.x |= gather_bytes(x) << (8 * chunk);
            packed.o |= gather_bytes(o) << (8 * chunk);
        }
        return packed;
    }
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
}

}  // namespace vortelan
