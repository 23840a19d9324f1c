/*
 * Checks the quoted, comma-separated lines that append_record_line writes and the reader that
 * takes them back. Input goes through read_both, which runs read_records on its general path and
 * on its fast path, expects the same records and the same end state from both, and returns the
 * general result for a test to compare with its own expectation. The tests cover written lines,
 * odd file endings, number texts, and single-byte damage to good lines.
 */
#include "experience/record_line.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vortelan {
namespace {

struct Read {
    std::string key;
    std::string cell;
    double weight;
    double count;
    // Numbers are compared by their bits because 0.0 == -0.0 is true, and the text -1e-400 must
    // give a negative zero.
    bool operator==(const Read& other) const {
        return key == other.key && cell == other.cell &&
               std::bit_cast<std::uint64_t>(weight) == std::bit_cast<std::uint64_t>(other.weight) &&
               std::bit_cast<std::uint64_t>(count) == std::bit_cast<std::uint64_t>(other.count);
    }
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << "{\"" << r.key << "\", \"" << r.cell << "\", " << r.weight << ", " << r.count << "}";
}

struct Reading {
    std::vector<Read> records;
    bool reached_end;
    bool operator==(const Reading&) const = default;
};

Reading read_all_records(std::string_view bytes, ReadPath path) {
    Reading reading;
    const ReadOutcome outcome = read_records(bytes, path, [&](const LearningRecord& r) {
        reading.records.push_back({std::string(r.key), std::string(r.cell), r.weight, r.count});
    });
    reading.reached_end = outcome.reached_end;
    EXPECT_EQ(outcome.records, reading.records.size());
    return reading;
}

// Both read paths, which must agree on every input.
Reading read_both(std::string_view bytes) {
    const Reading general = read_all_records(bytes, ReadPath::GeneralOnly);
    const Reading fast = read_all_records(bytes, ReadPath::Fast);
    EXPECT_EQ(fast.records, general.records) << "input: " << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(fast.reached_end, general.reached_end);
    return general;
}

std::string line(std::string_view key, std::string_view cell, std::int64_t weight, std::int64_t count = 1) {
    std::string out;
    append_record_line(out, key, cell, weight, count);
    return out;
}

// The position with X on D1 D2 D3 and O on A1 A2 A3.
const std::string kKey = "OOO" + std::string(21, '#') + "XXX" + std::string(37, '#');
// Each column takes eight characters, row 1 first: in kKey, D1 stands at 3 * 8 = 24, after three O
// and 21 # characters. The single mark here is on A1.
const std::string kKey2 = "X" + std::string(63, '#');
const std::string kKey3 = "O" + std::string(63, '#');

TEST(RecordLine, WrittenFormByteForByte) {
    const std::string expected = "\"" + kKey + "\",\"D4\",9,1\r\n";
    EXPECT_EQ(line(kKey, "D4", 9), expected);
    // The quoted key takes 66 characters, the quoted cell 4, the commas 3, weight and count one
    // digit each and the line end 2: 77 in all.
    EXPECT_EQ(line(kKey, "D4", 9).size(), 77U);
    EXPECT_EQ(line(kKey, "D4", 10).size(), 78U);
    EXPECT_EQ(line(kKey, "D4", 94), "\"" + kKey + "\",\"D4\",94,1\r\n");
    EXPECT_EQ(line(kKey, "D4", 94).find(' '), std::string::npos);
}

TEST(RecordLine, ReadsBackAsWritten) {
    const std::string file = line(kKey, "D4", 9) + line(kKey2, "H8", 94) + line(kKey3, "A1", 1);
    const Reading reading = read_both(file);
    EXPECT_TRUE(reading.reached_end);
    EXPECT_EQ(reading.records,
              (std::vector<Read>{{kKey, "D4", 9, 1}, {kKey2, "H8", 94, 1}, {kKey3, "A1", 1, 1}}));
}

struct FileCase {
    const char* what;
    std::string bytes;
    std::vector<Read> records;
    bool reached_end;
};

// reached_end is true when the input stops, by its last byte or by byte 26, where a new record
// would begin or right after a complete last count. Blanks or an empty line after the last line
// end start a further record, whose missing fields make it false. Records completed before that
// are kept.
TEST(RecordReader, FileEdgeCases) {
    const std::string l1 = line(kKey, "D4", 9);
    const std::string l2 = line(kKey2, "D3", 8);
    const std::string l3 = line(kKey3, "D2", 7);
    const Read r1{kKey, "D4", 9, 1};
    const Read r2{kKey2, "D3", 8, 1};
    const Read r3{kKey3, "D2", 7, 1};
    auto without_line_end = [](std::string s, std::string_view end) {
        return s.substr(0, s.size() - 2) += end;
    };
    // The cuts at 70, 72 and 74 bytes fall inside the quoted cell, after its comma and after the
    // weight's comma. With an empty line before l2, the empty text is a key, kKey2 the cell, the
    // quoted D3 a weight of 0 and 8 the count. The leftover 1 becomes the next key, with kKey3 as
    // its cell, and the final 1 is a key with nothing after it, so reached_end is false.
    const std::vector<FileCase> cases = {
        {"empty file", "", {}, true},
        {"begins with byte 26", "\x1a" + l1, {}, true},
        {"byte 26 between records", l1 + "\x1a" + l2, {r1}, true},
        {"byte 26 inside a key", "\"ab\x1a" + l2, {}, false},
        {"last line without its line end", l1 + without_line_end(l2, ""), {r1, r2}, true},
        {"empty line at the end", l1 + l2 + "\r\n", {r1, r2}, false},
        {"blanks after the last line end", l1 + "  \t", {r1}, false},
        {"cut off inside the cell", l1 + l2.substr(0, 70), {r1}, false},
        {"cut off after the cell", l1 + l2.substr(0, 72), {r1}, false},
        {"cut off after the weight", l1 + l2.substr(0, 74), {r1}, false},
        {"lone LF", without_line_end(l1, "\n") + without_line_end(l2, "\n"), {r1, r2}, true},
        {"lone CR", without_line_end(l1, "\r") + without_line_end(l2, "\r"), {r1, r2}, true},
        {"LF CR", without_line_end(l1, "\n\r") + without_line_end(l2, "\n\r"), {r1, r2}, true},
        // Records are a stream of fields: the empty line is a key of its own.
        {"empty line in the middle",
         l1 + "\r\n" + l2 + l3,
         {r1, {"", kKey2, 0, 8}, {"1", kKey3, 0, 7}},
         false},
        {"two lone CRs are an empty line", without_line_end(l1, "\r\r") + l2, {r1, {"", kKey2, 0, 8}}, false},
        {"letters in the weight", "\"" + kKey + "\",\"D4\",abc,1\r\n" + l2, {{kKey, "D4", 0, 1}, r2}, true},
        {"quoted text keeps commas, blanks and line ends; what follows the quote is dropped",
         "  \"a, b\r\nc \" x,\"D4\",1,1\r\n",
         {{"a, b\r\nc ", "D4", 1, 1}},
         true},
        {"unquoted text drops blanks and tabs around it", " \tab c \t,D4 ,1,1", {{"ab c", "D4", 1, 1}}, true},
        {"unquoted text ends at a line end", "ab\ncd\r7\n\r8", {{"ab", "cd", 7, 8}}, true},
        {"blank after a number leaves the next field", "k,c,5 7\r\n", {{"k", "c", 5, 7}}, true},
        {"other bytes after a number are passed over", "k,c,5x 7\r\n", {{"k", "c", 5, 7}}, true},
        {"a tab after a number is no blank", "k,c,5\t7,1\r\n", {{"k", "c", 5, 1}}, true},
        {"tab before a number", "k,c,\t 5,\t1", {{"k", "c", 5, 1}}, true},
        {"quoted number reads as 0", "k,c,\"12\",1", {{"k", "c", 0, 1}}, true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_both(c.bytes);
        EXPECT_EQ(reading.records, c.records);
        EXPECT_EQ(reading.reached_end, c.reached_end);
    }
}

struct NumberCase {
    std::string field;
    double value;
};

TEST(RecordReader, NumberForms) {
    const double max = std::numeric_limits<double>::max();
    const double tiniest = std::numeric_limits<double>::denorm_min();
    // Reading stops at the first character that does not fit, so &O19 gives 1, and text without a
    // usable digit gives 0. A value too small for a double becomes a zero with its sign. The
    // exponent is applied to the whole number before any such limit: 400 zeros, then 1e402, is
    // 1e-401 * 1e402 = 10.
    const std::vector<NumberCase> cases = {
        {"1E2", 100},
        {"1d2", 100},
        {"1D+2", 100},
        {"15e-1", 1.5},
        {"2.5", 2.5},
        {"-5", -5},
        {"+3", 3},
        {".5", 0.5},
        {"1e", 1},
        {"1E+", 1},
        {"1.5.5", 1.5},
        {"12abc", 12},
        {"-", 0},
        {"", 0},
        {"abc", 0},
        {"E5", 0},
        {"&H1F", 31},
        {"&hff", 255},
        {"&o17", 15},
        {"&B101", 5},
        {"&O19", 1},
        {"&h", 0},
        {"&", 0},
        {"&Z1", 0},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"4.9e-324", tiniest},
        {"1.7976931348623157e308", max},
        {"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0},
        {"0." + std::string(50, '0') + "1e51", 1},
        {"1" + std::string(255, '0'), 1e255},
        {std::string(300, '0') + "5", 5},
        {"0." + std::string(400, '0') + "1e402", 10},
        {"1e0000000000000000000000000002", 100},
        // Leading zeros are no significant digits, however many there are.
        {"-0." + std::string(10'000'000, '0') + "25D+10000002", -25},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.field);
        const Reading reading = read_both("k,c," + c.field + ",1\r\n");
        ASSERT_EQ(reading.records.size(), 1U);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.records[0].weight),
                  std::bit_cast<std::uint64_t>(c.value))
            << reading.records[0].weight;
        // A count of 1 shows that the reader found the next field after the number text.
        EXPECT_EQ(reading.records[0].count, 1);
    }
}

// Unlike bad text, which gives 0, a number beyond the limits ends the reading: its record is not
// delivered and the good line after it is not read. The limits are the largest double, 64 bits
// after &H or &B, and 256 significant digits, so 1 with 256 zeros is refused although 1e256 would
// fit a double.
TEST(RecordReader, NumbersThatCannotBeRead) {
    for (const std::string& field : std::vector<std::string>{
             "1e309", "-1.8e308", "1D999999999999999999999", "&HFFFFFFFFFFFFFFFFF",
             "&B" + std::string(65, '1'), "1" + std::string(256, '0'), "0.000" + std::string(257, '7')}) {
        SCOPED_TRACE(field);
        const std::string first = line(kKey, "D4", 9);
        const Reading reading = read_both(first + "k,c,1," + field + "\r\n" + first);
        EXPECT_EQ(reading.records.size(), 1U);
        EXPECT_FALSE(reading.reached_end);
    }
}

// Every single-byte change, deletion and insertion in a run of written lines
// reads the same by both paths.
TEST(RecordReader, FastPathAgreesWithGeneralReaderOnEveryNearMiss) {
    const std::string file = line(kKey, "D4", 9) + line(kKey2, "H8", 94) + line(kKey3, "A1", 1);
    // Byte 26 and the zero byte are added as single characters; a zero inside the literal would
    // end the text there.
    const std::string replacements = std::string("\",\r\n \t0159-+.&HEdXx#") + '\x1a' + '\0';
    for (std::size_t i = 0; i < file.size(); ++i) {
        for (const char c : replacements) {
            std::string changed = file;
            changed[i] = c;
            // The result is not needed here: the check is the comparison inside read_both.
            read_both(changed);
            read_both(std::string(file).insert(i, 1, c));
        }
        read_both(std::string(file).erase(i, 1));
        // Tries each shorter length, from empty input up to the file less its last byte.
        read_both(file.substr(0, i));
    }
}

}  // namespace
}  // namespace vortelan
