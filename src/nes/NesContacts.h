#pragma once
// The NES cartridge edge (72 pins) as the Contacts lines name it: each CPU and PPU
// address and data line with its pin, and the bank numbers the mapper sets.
#include "checks/Verdict.h"

namespace ostrel {

// The edge: bus 0 the CPU data lines, bus 1 the PPU's.
CartridgeEdge NesEdge();
EdgeSignal NesCpuAddressLine(int n);  // CPU A0-A14
EdgeSignal NesPpuAddressLine(int n);  // PPU A0-A13
// Offset bit `bit` of an image read in windows of 2^windowBits bytes from address 0:
// an address line inside the window, a bit of the bank number above it.
EdgeSignal NesPrgOffsetBit(int bit, int windowBits);
EdgeSignal NesChrOffsetBit(int bit, int windowBits);

}  // namespace ostrel
