// Build-time tool: reads an uncompressed PSF1 console font with a Unicode
// table and writes a C++ source holding the 8 x 16 glyphs of the 95 printable
// ASCII characters, found through that table.
//
//   psf_glyphs <font.psf> <output.cpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kMagic0 = 0x36;
constexpr unsigned char kMagic1 = 0x04;
constexpr unsigned kMode512 = 0x01;
// Either this bit or the next is enough for main to go on to the table.
constexpr unsigned kModeHasTable = 0x02;
constexpr unsigned kModeHasSequences = 0x04;
constexpr std::uint16_t kSequenceStart = 0xFFFE;
constexpr std::uint16_t kGlyphEnd = 0xFFFF;
constexpr std::size_t kHeight = 16;
constexpr char32_t kFirst = 0x20;
constexpr char32_t kLast = 0x7E;

// Ends the process with status 1, so code after a failed check can rely on the condition it
// tested.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "psf_glyphs: %s\n", message.c_str());
    std::exit(1);
}

std::vector<unsigned char> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot open ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For every code point 0x20..0x7E, the first glyph whose table entry lists it
// on its own (sequences of several code points do not count).
std::array<std::optional<std::size_t>, kLast - kFirst + 1> map_printables(
    const std::vector<unsigned char>& font, std::size_t table_start, std::size_t glyph_count) {
    // The braces start each slot empty; main later treats a slot still empty as an error.
    std::array<std::optional<std::size_t>, kLast - kFirst + 1> index{};
    std::size_t at = table_start;
    // Reads a 16-bit value, low byte first, and moves the shared position on: bytes 41 00 give
    // 0x0041.
    auto next = [&]() -> std::uint16_t {
        if (at + 2 > font.size()) fail("Unicode table cut short");
        const auto value = static_cast<std::uint16_t>(font[at] | (font[at + 1] << 8));
        at += 2;
        return value;
    };
    for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
        bool in_sequence = false;
        // Each glyph's list must be read through to its end marker, even when nothing in it is
        // kept, because the next glyph's list starts right after it.
        for (std::uint16_t code = next(); code != kGlyphEnd; code = next()) {
            if (code == kSequenceStart) {
                in_sequence = true;
                continue;
            }
            // The flag stays set until the glyph's end marker, so codes after the first sequence
            // start are all skipped.
            if (in_sequence || code < kFirst || code > kLast) continue;
            auto& slot = index[code - kFirst];
            if (!slot) slot = glyph;
        }
    }
    return index;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: psf_glyphs <font.psf> <output.cpp>");
    const std::vector<unsigned char> font = read_file(argv[1]);
    // The size test comes first so that the four header bytes exist before they are read.
    if (font.size() < 4 || font[0] != kMagic0 || font[1] != kMagic1) fail("not a PSF1 font");
    const unsigned mode = font[2];
    const std::size_t height = font[3];
    if (height != kHeight) fail("glyphs are not 16 pixels high");
    if ((mode & (kModeHasTable | kModeHasSequences)) == 0) fail("the font has no Unicode table");
    const std::size_t glyph_count = (mode & kMode512) ? 512 : 256;
    // With 256 glyphs the table starts at 4 + 256 * 16 = 4100, with 512 at 8196.
    const std::size_t table_start = 4 + glyph_count * height;
    if (font.size() < table_start) fail("glyph data cut short");

    const auto index = map_printables(font, table_start, glyph_count);

    // The text is built in memory, so a missing glyph stops the tool before the output file is
    // opened and truncated.
    std::ostringstream out;
    out << "// Generated at build time by tools/psf_glyphs from a Debian console font.\n"
           "#include \"platform/font.hpp\"\n\n"
           "namespace vortelan {\n\n"
           "const std::array<Glyph, kPrintableGlyphs> printable_glyphs = {{\n";
    for (char32_t code = kFirst; code <= kLast; ++code) {
        const auto& glyph = index[code - kFirst];
        if (!glyph) fail("no glyph for character " + std::to_string(static_cast<unsigned>(code)));
        out << "    {{";
        for (std::size_t row = 0; row < height; ++row) {
            char byte[8];
            // Row 0 of glyph 65 is at 4 + 65 * 16 = 1044. The text takes four characters and a
            // terminator, which fits the buffer.
            std::snprintf(byte, sizeof byte, "0x%02X", font[4 + *glyph * height + row]);
            out << (row ? ", " : "") << byte;
        }
        // The code is written as a number; a literal backslash ending this comment would splice
        // the next row into it.
        out << "}},  // " << static_cast<unsigned>(code) << "\n";
    }
    out << "}};\n\n}  // namespace vortelan\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    // Closing flushes buffered data, so a late write error shows in the test below.
    file.close();
    if (!file) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
