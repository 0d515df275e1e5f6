// Containers from outside, in memory, through the one record walker every reader uses: the
// records examined forwards from the first to wherever they stop and walked backwards from
// the last, the count read, the soundness check made, and the rules asked at the edges of
// the file. A forward walk that ends at the end marker in its place must meet the same
// records backwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "ZAT2/ZAT2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> c(data, size);
    const auto end = std::int64_t(size);

    std::vector<std::int64_t> starts;
    std::int64_t at = zat2::kFirstRecord;
    zat2::Record record;
    while ((record = zat2::ExamineRecord(c, at)).state == zat2::RecordState::Whole) {
        // A whole record lies in the file and its two fields agree.
        if (record.length <= 0 || record.trailing != record.length ||
            at + 2 * zat2::kFieldSize + record.length > end)
            std::abort();
        starts.push_back(at);
        at += record.length + 2 * zat2::kFieldSize;
    }

    const std::int64_t last = zat2::LastRecord(c);
    if (last >= 0 &&
        (last < zat2::kFirstRecord || last + 2 * zat2::kFieldSize > end - zat2::kTrailerSize))
        std::abort();
    // Forwards to the end marker in its place: backwards from the last record meets every
    // record again, and then the palette.
    if (record.state == zat2::RecordState::EndMarker && at == end - zat2::kTrailerSize) {
        if (!starts.empty() && last != starts.back()) std::abort();
        std::int64_t back = last;
        for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
            if (back != *s) std::abort();
            back = zat2::RecordBefore(c, back);
        }
        if (back != -1) std::abort();
    }

    const std::int64_t count = zat2::CountField(c);
    if (count < -1 || count > 99'999'999) std::abort();
    // A sound container has the magic, a whole first record and a last one.
    if (zat2::ContainerSound(c) &&
        (!zat2::HasMagic(c) || starts.empty() || last < zat2::kFirstRecord || count <= 0))
        std::abort();
    for (const std::int64_t edge :
         {std::int64_t(-1), std::int64_t(0), end - zat2::kFieldSize, end - 1, end, end + 1}) {
        zat2::ExamineRecord(c, edge);
        zat2::RecordLength(c, edge);
        zat2::RecordBefore(c, edge);
        zat2::ReadField(c, edge);
        zat2::ReadField(c, edge, zat2::kCountSize);
    }
    return 0;
}
