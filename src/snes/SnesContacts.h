#pragma once
// The SNES cartridge edge (62 pins) as the Contacts lines name it.
#include "checks/Verdict.h"
#include "snes/SnesAnalyze.h"

namespace ostrel {

CartridgeEdge SnesEdge();
EdgeSignal SnesAddressLine(int n);  // A0-A23
// The cartridge line behind offset bit `bit` of a ROM image in `map`'s order, and of
// a static RAM save read in windows of 2^windowBits bytes a bank.
EdgeSignal SnesRomOffsetBit(int bit, SnesMap map);
EdgeSignal SnesRamOffsetBit(int bit, int windowBits);

}  // namespace ostrel
