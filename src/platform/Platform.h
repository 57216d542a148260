#pragma once
// The Linux layer: the system facilities the program needs (memory, drives,
// processes, mail, the desktop theme, the user runtime folder), one file each.
#include <cstdint>

namespace RPlatform {

// Physical memory of the machine in bytes (0 when unknown).
uint64_t PhysicalMemory();

} // namespace RPlatform
