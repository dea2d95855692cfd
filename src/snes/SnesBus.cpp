#include "snes/SnesBus.h"

#include <atomic>

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"
#include "core/Settings.h"
#include "worker/Stop.h"
#include "snes/SnesAnalyze.h"

namespace ostrel {
namespace {

// Address line carried by each bit (0..7) of the three address registers.
constexpr int kPpiAPortALines[8] = {3, 20, 2, 21, 1, 22, 0, 23};
constexpr int kPpiBPortBLines[8] = {11, 12, 10, 13, 9, 14, 8, 15};
constexpr int kPpiBPortCLines[8] = {7, 16, 6, 17, 5, 18, 4, 19};
// Data line carried by each bit of PPI_A_PORT_B.
constexpr int kDataLines[8] = {0, 4, 1, 5, 2, 6, 3, 7};

constexpr uint8_t Gather(uint32_t value, const int (&lines)[8]) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((value >> lines[bit]) & 1) out = static_cast<uint8_t>(out | (1u << bit));
  }
  return out;
}

// The wiring as lookup tables, built at compile time from the line lists above: for
// each byte lane of the address (A0-A7, A8-A15, A16-A23) and each value of it, the
// three register bytes it contributes to, packed PPI_B_PORT_B | PPI_B_PORT_C << 8 |
// PPI_A_PORT_A << 16. An address is then three lookups and two ORs.
struct AddressTables {
  uint32_t lane[3][256];
};

constexpr AddressTables MakeAddressTables() {
  AddressTables t{};
  for (int lane = 0; lane < 3; ++lane)
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t address = v << (8 * lane);
      t.lane[lane][v] = Gather(address, kPpiBPortBLines) | uint32_t{Gather(address, kPpiBPortCLines)} << 8 |
                        uint32_t{Gather(address, kPpiAPortALines)} << 16;
    }
  return t;
}
constexpr AddressTables kAddressTables = MakeAddressTables();

struct DataTables {
  uint8_t toPort[256];
  uint8_t toData[256];
};

constexpr DataTables MakeDataTables() {
  DataTables t{};
  for (int v = 0; v < 256; ++v) {
    const uint8_t port = Gather(static_cast<uint32_t>(v), kDataLines);
    t.toPort[v] = port;
    t.toData[port] = static_cast<uint8_t>(v);
  }
  return t;
}
constexpr DataTables kDataTables = MakeDataTables();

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

// A write that would leave its port as it is is left out (CardSet): the lines go
// through the same states with fewer accesses.
void Run(const RegisterWrite* writes, int count) {
  for (int i = 0; i < count; ++i) CardSet(writes[i].reg, writes[i].value);
}

// Set while the job's presence check found reads that settle late.
std::atomic<bool> gReadsTwice{false};

}  // namespace

SnesAddressBytes SnesAddressToPorts(uint32_t address) {
  const uint32_t packed = kAddressTables.lane[0][address & 0xFF] | kAddressTables.lane[1][(address >> 8) & 0xFF] |
                          kAddressTables.lane[2][(address >> 16) & 0xFF];
  return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16)};
}

uint8_t SnesDataToPort(uint8_t data) {
  return kDataTables.toPort[data];
}

uint8_t SnesPortToData(uint8_t port) {
  return kDataTables.toData[port];
}

void SnesSetupPorts() {
  // The command lines are released before the second 8255's mode word moves the
  // address lines: a job stopped inside a write cycle may have left /WR low on a
  // static RAM address, which would take a byte at every address the lines pass.
  // The first 8255's mode word then drops /WR together with the RAM enable, so the
  // RAM stays deselected.
  const RegisterWrite setup[] = {
      {PPI_A_PORT_C, kSnesLinesReleased},
      {PPI_B_CONTROL, kPpiBAddressOut},
      {PPI_A_CONTROL, kPpiADataIn},
      {PPI_A_PORT_C, kSnesLinesReleased},
  };
  // Nothing is known of the ports here: every step is written.
  CardForgetPorts();
  for (const RegisterWrite& w : setup) CardWrite(w.reg, w.value);
  gReadsTwice.store(false, std::memory_order_relaxed);
}

void SnesSetReadsTwice(bool twice) {
  gReadsTwice.store(twice, std::memory_order_relaxed);
}

uint8_t SnesReadAgain() {
  return SnesPortToData(static_cast<uint8_t>(CardRead(PPI_A_PORT_B)));
}

uint8_t SnesReadDeselected(uint8_t command, uint8_t deselected) {
  CardSet(PPI_A_PORT_C, deselected);
  const uint8_t value = SnesPortToData(static_cast<uint8_t>(CardRead(PPI_A_PORT_B)));
  CardSet(PPI_A_PORT_C, command);
  return value;
}

void SnesSetCommandBits(uint8_t value) {
  CardSet(PPI_A_PORT_C, value);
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
  if (gReadsTwice.load(std::memory_order_relaxed)) CardRead(PPI_A_PORT_B);
  return SnesPortToData(static_cast<uint8_t>(CardRead(PPI_A_PORT_B)));
}

uint8_t SnesReadInPlace() {
  OpDelay(TheSettings().PulsateDelay.load());
  return SnesReadAgain();
}

void SnesBeginWrites() {
  const uint8_t command = SnesIsHiRom() ? kSnesWriteHiRom : kSnesWriteLoRom;
  const RegisterWrite prepare[] = {
      {PPI_A_PORT_C, kSnesLinesReleased},
      {PPI_A_CONTROL, kPpiADataOut},
      {PPI_A_PORT_C, command},
  };
  Run(prepare, 3);
}

void SnesWriteInRun(uint8_t data, uint32_t address) {
  SnesSetAddress(address);
  const RegisterWrite strobe[] = {
      {PPI_A_PORT_B, SnesDataToPort(data)},
      {PPI_A_CONTROL, kWrLow},
      {PPI_A_CONTROL, kWrHigh},
  };
  Run(strobe, 3);
  OpDelay(TheSettings().PulsateDelay.load());
}

void SnesEndWrites() {
  CardSet(PPI_A_CONTROL, kPpiADataIn);
}

void SnesWriteByte(uint8_t data, uint32_t address) {
  SnesBeginWrites();
  SnesWriteInRun(data, address);
  SnesEndWrites();
}

}  // namespace ostrel
