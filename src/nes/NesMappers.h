#pragma once
#include <span>
#include <string>

#include "nes/NesBus.h"

namespace ostrel {

// The NES dialog's description of the inserted cartridge; -1 = unknown, probed.
struct NesCartridgeInfo {
  int mapper = -1;
  int prgBanks = -1;       // program banks
  int prgBankKb = -1;      // 16 or 32
  int chrBanks = -1;       // character banks
  int chrBankKb = -1;      // 4 or 8
  int videoRam = -1;       // 1 RAM ("VRAM"), 0 ROM ("VROM")
  unsigned submapper = 0;  // the board's wiring where a mapper has several (NES 2.0 headers
                           // carry it); 0 = not known
};

// One item of the mapper box.
struct NesMapperItem {
  const char* itemText;
  int number;
  bool supported;  // can be analysed and saved
};
std::span<const NesMapperItem> NesMapperCatalogue();
// The description shown under the mapper box; "Unknown" outside the catalogue.
std::string NesMapperDescription(int mapper);
bool NesMapperSupported(int mapper);

// A box's text read as a decimal integer: leading blanks skipped, an optional
// sign, digits up to the first other character; 0 when no digit follows.
int NesTextNumber(const std::string& text);

// Switches the cartridge to bank `bank` of `memory` through its mapper, then puts
// the control lines in that memory's read state. False when a board with bus
// conflicts holds no byte with the bank's value where the latch can be written: the
// bank cannot be selected (nothing was written for it).
bool NesSelectBank(NesReader& reader, const NesCartridgeInfo& info, int bank, NesMemory memory);
// Where in its window the bank selected shows (0 but on a board whose upper banks
// show higher up: the Namco 3433's at 0x1000).
uint32_t NesBankWindow(const NesCartridgeInfo& info, int bank, NesMemory memory);
// Where the reset stub of a program ROM of `prgBytes` sits: the image offset of CPU
// 0xFFFA (NMI, reset and IRQ vectors) in the bank the board maps at 0xC000-0xFFFF at
// power-on: the fixed last bank on most boards, the first 32 kB on the boards that
// switch all 32 kB and power up in bank 0.
uint32_t NesVectorOffset(int mapper, uint32_t prgBytes);
// Whether the mapper's bank selection switches `memory` at all.
bool NesMapperSwitches(int mapper, NesMemory memory);
// Whether `banks` banks of `kb` kB of `memory` read from address 0 after the
// mapper's bank selection give the cartridge's own banks.
bool NesBankSizeServed(int mapper, NesMemory memory, int banks, int kb);
// The most kB of `memory` the mapper's bank registers reach; 0 when the catalogue
// sets no bound.
int NesMapperMaxKb(int mapper, NesMemory memory);
// Whether the mapper comes on boards wired in more than one way (a submapper).
bool NesMapperHasWirings(int mapper);
// Tells the board's wiring apart by what its registers do, writing only them;
// 0 when the probe cannot tell (the bank selection then drives every wiring's
// lines at once).
unsigned NesProbeSubmapper(NesReader& reader, const NesCartridgeInfo& info);
// The latch value that enables the character ROM of a keyed board (mapper 185's
// submappers 4-7); -1 for other boards.
int NesChrKey(const NesCartridgeInfo& info);
// One load of mapper 1's serial port: the reset write, then five bits of `value`
// at `address`.
void NesMmc1Write(uint32_t address, int value);
// The fixed register set-up of mapper 1 (nothing for other mappers).
void NesInitMmc1(const NesCartridgeInfo& info);
// Replaces every negative field by a probed value, and the submapper when asked.
void NesProbeCartridge(NesReader& reader, NesCartridgeInfo& info, bool probeSubmapper = false);
int NesCountBanks(NesReader& reader, const NesCartridgeInfo& info, NesMemory memory);
int NesDetectPrgBankSize(NesReader& reader, const NesCartridgeInfo& info);
int NesDetectVideoRam(NesReader& reader, const NesCartridgeInfo& info);

}  // namespace ostrel
