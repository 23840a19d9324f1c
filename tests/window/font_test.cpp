/*
 * Checks the look-up from a character to its glyph: a different picture for each printable
 * character, one letter compared row by row, and the blank for characters outside the range.
 */
#include "platform/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vortelan {
namespace {

TEST(Font, EveryPrintableCharacterHasItsOwnGlyphAndOnlyTheBlankIsEmpty) {
    std::set<Glyph> seen;
    for (char c = kFirstPrintable; c <= kLastPrintable; ++c) {
        const Glyph& glyph = glyph_of(c);
        const bool empty = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
        EXPECT_EQ(empty, c == ' ') << "character " << c;
        // insert gives false for a glyph already in the set, so two characters with the same
        // picture fail here.
        EXPECT_TRUE(seen.insert(glyph).second) << "character " << c;
    }
}

TEST(Font, GlyphsComeByTheUnicodeTableNotByPosition) {
    // The VGA font's capital A.
    const Glyph a = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                     0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(glyph_of('A'), a);
}

TEST(Font, CharactersOutsidePrintableAsciiShowBlank) {
    // Where char is signed, 0xE9 is negative and must not reach a table as an index.
    for (char c : {'\0', '\t', '\x1f', '\x7f', static_cast<char>(0xE9)})
        EXPECT_EQ(glyph_of(c), glyph_of(' '));
}

}  // namespace
}  // namespace vortelan
