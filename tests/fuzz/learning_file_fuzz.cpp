// Feeds arbitrary bytes as a learning file: the fast path must give exactly
// the records of the general reader, and neither may crash or run away.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "experience/record_line.hpp"

namespace {

using vortelan::LearningRecord;
using vortelan::ReadOutcome;
using vortelan::ReadPath;

bool same_record(const LearningRecord& a, const LearningRecord& b) {
    // The texts must be the same bytes of the file, not merely equal ones.
    return a.key.data() == b.key.data() && a.key.size() == b.key.size() && a.cell.data() == b.cell.data() &&
           a.cell.size() == b.cell.size() && std::memcmp(&a.weight, &b.weight, sizeof a.weight) == 0 &&
           std::memcmp(&a.count, &b.count, sizeof a.count) == 0;
}

struct Reading {
    std::vector<LearningRecord> records;
    ReadOutcome outcome;
};

Reading read(std::string_view bytes, ReadPath path) {
    Reading reading;
    reading.outcome = vortelan::read_records(bytes, path, [&](const LearningRecord& record) {
        reading.records.push_back(record);
    });
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Reading fast = read(bytes, ReadPath::Fast);
    const Reading general = read(bytes, ReadPath::GeneralOnly);
    if (fast.records.size() != general.records.size() || fast.outcome.records != general.outcome.records ||
        fast.outcome.reached_end != general.outcome.reached_end) {
        std::abort();
    }
    for (std::size_t i = 0; i < fast.records.size(); ++i) {
        if (!same_record(fast.records[i], general.records[i])) std::abort();
    }
    // Every record costs at least one byte, so the reading always ends.
    if (general.records.size() > size) std::abort();
    return 0;
}
