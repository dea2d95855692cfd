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

// The command-bit list of the dialog, in bit order.
inline constexpr const char* kSnesCommandBitNames[4] = {"RD", "WR", "RAME", "POE"};

void SnesSetupPorts();
void SnesSetCommandBits(uint8_t value);
void SnesSetAddress(uint32_t address);
uint8_t SnesReadByte(uint32_t address);
void SnesWriteByte(uint8_t data, uint32_t address);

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
