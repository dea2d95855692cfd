#pragma once
#include <cstdint>
#include <string>

#include "nes/NesBus.h"
#include "worker/BackgroundOperation.h"

namespace ostrel {

// Checksum dialog: four 8 kB sums of the program window or eight 1 kB sums of
// the character window as the mapper presents them now, appended to the NES
// dialog's Status pane. Read once each (the NES dialog forces Verify off). An empty
// slot is said and summed nothing (false).
bool NesProgramChecksums(NesReader& nesDialog);
bool NesCharacterChecksums(NesReader& nesDialog);

// What a command of the advanced dialog works on, taken from its controls.
struct NesAdvancedRequest {
  NesMemory memory = NesMemory::Program;
  uint32_t address = 0;  // Address field, at most 4 hex digits
  uint32_t value = 0;    // Value field, at most 2 hex digits
  int length = 0;        // Length box, kB
};

// Leading hexadecimal digits of a field, at most `digits` of them (0 when none).
uint32_t NesScanHex(const std::string& text, int digits);

// The start of every advanced command: port set-up, the fields read, port set-up
// again. `advanced` is the advanced dialog.
NesAdvancedRequest NesAdvancedBegin(OperationHost& advanced);
// Write mode: one program or character write cycle and its line; a program
// write below 0x8000 is a write below the ROM (NesWriteLow).
void NesAdvancedWrite(OperationHost& advanced, const NesAdvancedRequest& request);
// Read mode: one register read (never doubled); the line, and the Value field
// shows the byte. Returns it, or -1 after the line of an empty slot.
int NesAdvancedRead(OperationHost& advanced, const NesAdvancedRequest& request);
// Save mode, on the advanced dialog's worker: `length` kB of the chosen memory
// from address 0 into the bank file. Byte reads go through `nesDialog` (its
// Verify level; its Status pane and stop request for their reports).
bool NesBankSaveOperation(JobContext& ctx, NesReader& nesDialog, const NesAdvancedRequest& request);
// Its opening: the bank file's name completed, and the question whether an existing
// file may be replaced, before the save starts.
bool NesBankSaveOpening(JobContext& ctx);

}  // namespace ostrel
