#pragma once
#include <cstdint>

namespace ostrel {

// The SNES extension's bus: port set-up, command lines, address output and the
// byte read and write cycles. Stateless; reads PulsateDelay and, for writes, the
// map mode of the held header.

// Values written to PPI_A_PORT_C (upper nibble always set: those bits are inputs).
// Bits 0-3: RD, WR, RAME, POE.
inline constexpr uint8_t kSnesLinesReleased = 0xFF;
inline constexpr uint8_t kSnesReadRom = 0xF6;       // ROM, header, LoROM static RAM
inline constexpr uint8_t kSnesReadHiRomRam = 0xFE;  // HiROM static RAM (/ROMSEL high)
inline constexpr uint8_t kSnesWriteLoRom = 0xF7;
inline constexpr uint8_t kSnesWriteHiRom = 0xFF;
inline constexpr uint8_t kSnesCommandUpper = 0xF0;
// RAM enable, bit 2: a read with it low finds the static RAM deselected.
inline constexpr uint8_t kSnesRamEnableBit = 0x04;

// The command-bit list of the dialog, in bit order.
inline constexpr const char* kSnesCommandBitNames[4] = {"RD", "WR", "RAME", "POE"};

// The ports set for the extension; reads go back to one read a byte.
void SnesSetupPorts();
void SnesSetCommandBits(uint8_t value);
void SnesSetAddress(uint32_t address);
uint8_t SnesReadByte(uint32_t address);
// A contact that settles slowly: every byte is read twice in place and the second
// read kept, until the next port set-up.
void SnesSetReadsTwice(bool twice);
// The data lines read once more in place.
uint8_t SnesReadAgain();
// The data lines read with the command lines at `deselected` (the chip a read means
// not selected), then at `command` again.
uint8_t SnesReadDeselected(uint8_t command, uint8_t deselected);
// The data lines read again in place after PulsateDelay ms (the extra read of
// Verify x2: the address stands).
uint8_t SnesReadInPlace();
// One write cycle: the data port driven, the write command, address and data, /WR
// low and high, the data port an input again (the command lines then cleared by
// its mode word, the RAM deselected).
void SnesWriteByte(uint8_t data, uint32_t address);
// The same for a run of writes: the data port is driven and the write command set
// once, each write puts its address and data and strobes /WR, and the end gives
// the data port back as SnesWriteByte does. /WR only falls with address and data
// standing, so the address may move between writes.
void SnesBeginWrites();
void SnesWriteInRun(uint8_t data, uint32_t address);
void SnesEndWrites();

// The wiring, as the three address registers and the data register see it.
struct SnesAddressBytes {
  uint8_t ppiBPortB;
  uint8_t ppiBPortC;
  uint8_t ppiAPortA;
};
SnesAddressBytes SnesAddressToPorts(uint32_t address);
uint8_t SnesDataToPort(uint8_t data);
uint8_t SnesPortToData(uint8_t port);

}  // namespace ostrel
