#pragma once
// The Game Boy cartridge edge (32 pins) as the Contacts lines name it: the address
// and data lines with their pins, and the bank numbers the bank controller sets.
#include "checks/Verdict.h"

namespace ostrel {

CartridgeEdge GbEdge();
EdgeSignal GbAddressLine(int n);  // A0-A15
// Offset bit `bit` of the ROM image (16 kB banks) and of the RAM save (windows of
// `windowBits` bits at 0xA000).
EdgeSignal GbRomOffsetBit(int bit);
EdgeSignal GbRamOffsetBit(int bit, int windowBits);

}  // namespace ostrel
