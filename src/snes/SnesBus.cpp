#include "snes/SnesBus.h"

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"
#include "core/Settings.h"
#include "ops/Stop.h"
#include "snes/SnesAnalyze.h"

namespace ostrel {
namespace {

// Address line carried by each bit (0..7) of the three address registers.
constexpr int kPpiAPortALines[8] = {3, 20, 2, 21, 1, 22, 0, 23};
constexpr int kPpiBPortBLines[8] = {11, 12, 10, 13, 9, 14, 8, 15};
constexpr int kPpiBPortCLines[8] = {7, 16, 6, 17, 5, 18, 4, 19};
// Data line carried by each bit of PPI_A_PORT_B.
constexpr int kDataLines[8] = {0, 4, 1, 5, 2, 6, 3, 7};

uint8_t Gather(uint32_t value, const int (&lines)[8]) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((value >> lines[bit]) & 1) out = static_cast<uint8_t>(out | (1u << bit));
  }
  return out;
}

// 8255 control words.
constexpr uint8_t kPpiBAddressOut = ppi::kModeAInBOutCOut;
constexpr uint8_t kPpiADataIn = ppi::kModeAOutBInCUpperIn;
constexpr uint8_t kPpiADataOut = ppi::kModeAOutBOutCUpperIn;
constexpr uint8_t kWrLow = ppi::BitReset(1);  // PC1 = 0
constexpr uint8_t kWrHigh = ppi::BitSet(1);   // PC1 = 1

struct RegisterWrite {
  int reg;
  uint8_t value;
};

void Run(const RegisterWrite* writes, int count) {
  for (int i = 0; i < count; ++i) CardWrite(writes[i].reg, writes[i].value);
}

}  // namespace

SnesAddressBytes SnesAddressToPorts(uint32_t address) {
  return {Gather(address, kPpiBPortBLines), Gather(address, kPpiBPortCLines),
          Gather(address, kPpiAPortALines)};
}

uint8_t SnesDataToPort(uint8_t data) {
  return Gather(data, kDataLines);
}

uint8_t SnesPortToData(uint8_t port) {
  uint8_t data = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((port >> bit) & 1) data = static_cast<uint8_t>(data | (1u << kDataLines[bit]));
  }
  return data;
}

void SnesSetupPorts() {
  const RegisterWrite setup[] = {
      {PPI_B_CONTROL, kPpiBAddressOut},
      {PPI_A_CONTROL, kPpiADataIn},
      {PPI_A_PORT_C, kSnesLinesReleased},
  };
  Run(setup, 3);
}

void SnesSetCommandBits(uint8_t value) {
  CardWrite(PPI_A_PORT_C, value);
}

void SnesSetAddress(uint32_t address) {
  const SnesAddressBytes a = SnesAddressToPorts(address);
  const RegisterWrite out[] = {
      {PPI_B_PORT_B, a.ppiBPortB},
      {PPI_B_PORT_C, a.ppiBPortC},
      {PPI_A_PORT_A, a.ppiAPortA},
  };
  Run(out, 3);
}

uint8_t SnesReadByte(uint32_t address) {
  SnesSetAddress(address);
  OpDelay(TheSettings().PulsateDelay.load());
  return SnesPortToData(static_cast<uint8_t>(CardRead(PPI_A_PORT_B)));
}

void SnesWriteByte(uint8_t data, uint32_t address) {
  const uint8_t command = SnesIsHiRom() ? kSnesWriteHiRom : kSnesWriteLoRom;
  const RegisterWrite prepare[] = {
      {PPI_A_PORT_C, kSnesLinesReleased},
      {PPI_A_CONTROL, kPpiADataOut},
      {PPI_A_PORT_C, command},
  };
  Run(prepare, 3);
  SnesSetAddress(address);
  const RegisterWrite strobe[] = {
      {PPI_A_PORT_B, SnesDataToPort(data)},
      {PPI_A_CONTROL, kWrLow},
      {PPI_A_CONTROL, kWrHigh},
      {PPI_A_CONTROL, kPpiADataIn},
  };
  Run(strobe, 4);
  OpDelay(TheSettings().PulsateDelay.load());
}

}  // namespace ostrel
