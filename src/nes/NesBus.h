#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ops/OperationHost.h"
#include "ops/Presence.h"
#include "ops/Reread.h"

namespace ostrel {
class RunVerdict;
}

namespace ostrel {

// The two data buses of the NES extension.
enum class NesMemory : int {
  Program = 0,    // the cartridge's CPU side
  Character = 1,  // its picture side
};

// What the byte read and the range checksum need of the NES dialog: its Status
// pane and stop request for their failure reports, its verification level, and
// which operation a report stops (1 while the analysis runs, else 2).
struct NesReader {
  NesReader(OperationHost& nesDialog, int level = kVerifyNone, int code = 2)
      : dialog(nesDialog), verifyLevel(level), stopCode(code) {}
  OperationHost& dialog;
  int verifyLevel = kVerifyNone;
  int stopCode = 2;
  // Bytes whose reads disagreed and were settled by re-reads, and their lines,
  // waiting for the next place in the Status pane that takes them.
  int rereadBytes = 0;
  std::vector<std::string> rereadLines;
  // Set by a failure report (a byte that never settled).
  bool failed = false;
  // Hears of every byte that needed re-reads (the Contacts lines), when set.
  RunVerdict* verdict = nullptr;
  // The program bytes the last presence check read in place.
  std::vector<uint8_t> presenceSample;
  // Bus-conflict boards: where the fixed bank was found to hold each bank number
  // (search start << 8 | value), so a bank selected again needs no new search.
  std::map<uint32_t, uint32_t> conflictAddresses;
};

// Both 8255s set for the extension, control lines released (0xFF). Reads go back to
// one read a byte.
void NesSetupPorts();
// A contact that settles slowly: every read of a byte is made twice in place and the
// second one kept, until the next port set-up.
void NesSetReadsTwice(bool twice);
// The data register read once more in place (no line moves).
uint8_t NesReadAgain(NesMemory memory);
// The program data lines read with the cartridge's program chip deselected (the
// select high, the clock low: nothing on the board answers), then the program read
// state again.
uint8_t NesReadDeselected();
// The presence probe of the program bus: the window 0x8000-0xFFFF sampled (its last
// six bytes, the vectors, one by one), each sample read, read again in place and read
// deselected. Leaves the program read state.
PresenceResult NesProbePresence(int samples, int vectorBytes);
// The work RAM's data lines at `address` read with the clock low (the RAM disabled),
// then its read state again.
uint8_t NesReadWorkDeselected(uint32_t address);
// 0xFB (program) or 0xFE (character) on the control port; nothing for another value.
void NesSelectRead(NesMemory memory);
// One byte at `address`; the read select is the caller's. With Verify x2 the data
// register is read again after PulsateDelay ms; when the two differ the byte is
// re-read until three reads agree, and a byte that never settles is reported.
int NesReadByte(NesReader& reader, uint32_t address, NesMemory memory);
// One plain read of the data register at `address`, never doubled.
uint8_t NesReadOnce(uint32_t address, NesMemory memory);
// Reads `address` until three reads in a row agree (at most 16); the value, or
// -1 when it never settled.
int NesSettledByte(uint32_t address, NesMemory memory);
// Sum of `length` bytes from `start`, after one read select. With Verify or
// Verify x2 a second pass is compared byte by byte; bytes that differ are re-read
// and the settled values summed.
uint32_t NesChecksum(NesReader& reader, uint32_t start, uint32_t length, NesMemory memory);
// Reads one block from address `start` into `bytes` (one pass, with a dot every
// 256 bytes when `dots`).
void NesReadBlock(NesReader& reader, uint32_t length, NesMemory memory, std::vector<uint8_t>& bytes,
                  bool dots, uint32_t start = 0);
// Compares a second pass with the first byte by byte, settling every byte that
// differs (one pending line each); the block starts at address `start`. False
// after the failure report of a byte that never settled.
bool NesSettlePasses(NesReader& reader, std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                     NesMemory memory, uint32_t start = 0);
// The pending re-read lines to the Status pane.
void NesFlushRereadLines(NesReader& reader);
// "\r\n\r\nError reading address 0x%06X\r\n", then the stop request.
void NesReportUnsettled(NesReader& reader, uint32_t address);
// One write cycle on the program bus (mapper registers live at 0x8000..0xFFFF).
void NesWritePrg(uint32_t address, uint8_t value);
// One write cycle below the program ROM (0x4020..0x7FFF: the registers some
// boards decode there, and the work RAM at 0x6000): the select stays high.
void NesWriteLow(uint32_t address, uint8_t value);
// The same for a run of writes (the work RAM): the data port driven once, CPU_RW
// kept low between the writes with the clock low, each write its own clock pulse;
// the end leaves the lines as NesWriteLow does. Nothing else may come between.
void NesBeginLowWrites();
void NesWriteLowInRun(uint32_t address, uint8_t value);
void NesEndLowWrites();
// Puts the control lines in the work RAM's read state (clock and select high).
void NesSelectWorkRead();
// One plain read of the work RAM at `address` (0x6000..0x7FFF); the read state is
// the caller's.
uint8_t NesReadWork(uint32_t address);
// One picture read of `address` that ends with CHR_RD rising alone, for the boards
// whose tile latches switch banks on such reads; the lines are left released.
void NesTripChrLatch(uint32_t address);
// One write cycle on the character bus.
void NesWriteChr(uint32_t address, uint8_t value);

// "PRG" or "CHR", as the advanced lines name the memories.
const char* NesMemoryText(NesMemory memory);

}  // namespace ostrel
