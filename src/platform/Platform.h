#pragma once
// The Linux layer: small stand-ins for the desktop facilities the design
// took from another platform. Each piece lives in its own file here.
#include <cstdint>

namespace RPlatform {

// Physical memory of the machine in bytes (0 when unknown).
uint64_t PhysicalMemory();

} // namespace RPlatform
