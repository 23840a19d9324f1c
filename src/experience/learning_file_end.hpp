#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.hpp"

namespace vortelan {

// The mending of a learning file's end before lines are appended to it.

// What the end of a file needs before more lines can follow it: keep the
// first `keep` bytes, then append `line_end`.
struct EndRepair {
    std::uint64_t keep;
    std::string_view line_end;
};

// Reads back from the end of the file, line by line, to the last record that
// may stay before more lines follow. Each line is taken to begin a record,
// as in every file the program kept. A line stays when the records the
// reader takes from its start end with its own line end, one that holds a
// line feed; a record that takes fields from later lines goes, as every
// record after it would be read out of step. Otherwise only a leading record
// as the game writes it stays: torn pieces of two writers that died one
// after the other may read as a record. What follows the record kept goes: a
// cut-off record, a stray field, blanks, blank lines, and a byte 26 with
// what stands after it on its line, unless that is a record that took its
// line feed. Nothing when a read fails.
std::optional<EndRepair> plan_end_repair(ReadableFile& file);

// `left`: the end is as it was and may not be followed, or it could not be
// read or cut.
enum class EndMending { whole, mended, left };

// A crash, a full disk or another program can leave the file ending in part
// of a line, or in bytes that would put every record appended after them out
// of step or out of reach. The file is cut just after its last whole record,
// which gets its line end. The end may also be another writer's record still
// landing: it is mended only once it has stayed the same for a moment, and
// left alone while it keeps changing. Only the lock's holder mends: without
// the lock the end may be a holder's write still landing, or a holder may
// have mended it and appended since the last look.
EndMending end_file_at_line_end(AppendableFile& file);

}  // namespace vortelan
