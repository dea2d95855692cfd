#pragma once
#include <cstdint>

#include "ops/OperationHost.h"

namespace ostrel {

// The two data buses of the NES extension.
enum class NesMemory : int {
  Program = 0,    // the cartridge's CPU side
  Character = 1,  // its picture side
};

// The dialog's Verify group.
enum VerifyLevel : int { kVerifyNone = 0, kVerifyOnce = 1, kVerifyTwice = 2 };

// What the byte read and the range checksum need of the NES dialog: its Status
// pane and stop request for their failure reports, its verification level, and
// which operation a report stops (1 while the analysis runs, else 2).
struct NesReader {
  OperationHost& dialog;
  int verifyLevel = kVerifyNone;
  int stopCode = 2;
};

// Both 8255s set for the extension, control lines released (0xFF).
void NesSetupPorts();
// 0xFB (program) or 0xFE (character) on the control port; nothing for another value.
void NesSelectRead(NesMemory memory);
// One byte at `address`; the read select is the caller's. With Verify x2 the data
// register is read again after PulsateDelay ms and a difference is reported.
int NesReadByte(NesReader& reader, uint32_t address, NesMemory memory);
// Sum of `length` bytes from `start`, after one read select. With Verify or
// Verify x2 a second pass must give the same sum.
uint32_t NesChecksum(NesReader& reader, uint32_t start, uint32_t length, NesMemory memory);
// One write cycle on the program bus (mapper registers live at 0x8000..0xFFFF).
void NesWritePrg(uint32_t address, uint8_t value);
// One write cycle on the character bus.
void NesWriteChr(uint32_t address, uint8_t value);

// "PRG" or "CHR", as the advanced lines name the memories.
const char* NesMemoryText(NesMemory memory);

}  // namespace ostrel
