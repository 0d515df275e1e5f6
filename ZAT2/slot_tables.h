// What the further operations need of the slot tables beyond the public queries.
#pragma once

#include <cstdint>

namespace zat2 {

// True for a slot number in range whose container was opened with result 1 and is open.
bool SlotReady(int slot);
int SlotFile(int slot);
std::int32_t SlotFrame(int slot);
void SetSlotFrame(int slot, std::int32_t frame);

}  // namespace zat2
