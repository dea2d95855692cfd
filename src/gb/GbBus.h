#pragma once
// The Game Boy extension's bus cycles. The first 8255 carries the address (ports A
// and B) and the data lines (port C); port C of the second 8255 carries the write
// strobe, read enable and static-RAM select, all active low. Stateless: no waits,
// no settings; all they remember is whether a slow contact wants every read twice.
#include <cstdint>

namespace ostrel {

enum class GbBankKind { RomBank, RamBank };

// Bank-controller registers the subsystem writes (everything else below 0xA000 is
// read only). The ROM bank goes to 0x2100, not 0x2000: on an MBC2, address bit 8
// picks its ROM bank register, and an MBC1 decodes the whole 0x2000-0x3FFF range
// (MBC3, MBC5, HuC1 and the Pocket Camera take it there too; the MBC5's ninth bank
// bit has its own register at 0x3000).
inline constexpr uint16_t kGbRamEnableAddress = 0x0000;
inline constexpr uint16_t kGbRomBankAddress = 0x2100;
inline constexpr uint16_t kGbRamBankAddress = 0x4000;
inline constexpr uint16_t kGbBankingModeAddress = 0x6000;
inline constexpr uint8_t kGbRamEnableValue = 0x0A;
inline constexpr uint8_t kGbRamDisableValue = 0x00;
// Where the address lines wait while the 8255 mode words are written: nothing on a
// cartridge decodes 0x8000-0x9FFF (video RAM in the console), so neither the RAM
// nor a bank-controller register sees the control lines drop together.
inline constexpr uint16_t kGbParkAddress = 0x8000;
inline constexpr uint8_t kGbRamBankingMode = 0x01;

// Both 8255s set for the extension, control lines released. The address lines are
// parked first, since a mode word drops every control line at once. Reads go back to
// one read a byte.
void GbSetupPorts();
// A contact that settles slowly: every byte is read twice in place and the second
// read kept, until the next port set-up.
void GbSetReadsTwice(bool twice);
// The data lines read once more in place (no line moves).
int GbReadAgain();
// The data lines read with the read enable high (no chip on the cartridge drives
// them), then low again.
int GbReadDeselected();
// The same for the static RAM: its select high around the read.
int GbReadRamDeselected(int address);
// Control lines to the reading state (read enable low).
void GbBeginReading();
// The byte the cartridge drives at `address`; leaves the control lines alone. ROM
// and bank-controller space only: the RAM answers only with its select low.
int GbReadByte(int address);
// One byte of static RAM: the address on the lines, the RAM select low around the
// read (read enable low as for ROM), the select released again afterwards.
int GbReadRamByte(int address);
// Runs of static RAM reads: the select low from the first read on, kept while the
// address moves, raised by GbEndRamReads. Nothing else may come between.
int GbReadRamInRun(int address);
void GbEndRamReads();
// Runs of static RAM writes: GbBeginRamWrites releases the lines and drives the data
// lines; each write puts data and address, the select low (kept), and strobes;
// GbEndRamWrites raises the select, gives the data lines back and lowers the read
// enable, as a single write ends.
void GbBeginRamWrites();
void GbWriteRamInRun(int value, int address);
void GbEndRamWrites();
// One write cycle with the write strobe (bank-controller registers).
void GbWriteByte(int value, int address);
// One write cycle with the strobe inside a static-RAM select pulse.
void GbWriteRamByte(int value, int address);
// Writes `bank` unchanged to the ROM or RAM bank register.
void GbSelectBank(int bank, GbBankKind kind);
// Writes the RAM-enable value.
void GbEnableRam();
// Writes the RAM-disable value: the end of every static RAM operation, so the
// battery RAM is locked while the cartridge waits for the next job.
void GbDisableRam();
// MBC1: RAM banking mode, so the RAM bank register reaches the RAM window. In the
// chip's power-on mode every RAM bank number shows bank 0.
void GbSelectRamBankingMode();

}  // namespace ostrel
