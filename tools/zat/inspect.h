// A container read from end to end by the reader rules, with every field checked: what
// `zat info` lists and what `zat unpack` and `zat play` rely on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zattool {

struct FrameRecord {
    int number = 0;           // from 1
    std::int64_t start = 0;   // offset of the leading length field
    std::int64_t length = 0;  // frame bytes
    int width = 0;            // from the frame's PCX header
    int height = 0;
};

struct Inspection {
    std::int64_t size = 0;
    int frames = 0;           // sound records found before the end or the damage
    std::int64_t count = -1;  // the count field, -1 when the file has none
    bool sound = false;
    std::string problem;  // what is wrong, when it is not sound
};

// Walks the open container forwards; `visit` sees each sound record in turn.
Inspection Inspect(int file, const std::function<void(const FrameRecord&)>& visit = {});

}  // namespace zattool
