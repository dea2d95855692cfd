#include "gb/GbBus.h"

#include <atomic>
#include <span>

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"

namespace ostrel {

namespace {

// 8255 control words.
constexpr uint8_t kPpiBControlOut = ppi::kModeAInBInCOut;  // B: control lines out
constexpr uint8_t kPpiAReadData = ppi::kModeAOutBOutCIn;   // A: data read
constexpr uint8_t kPpiADriveData = ppi::kModeAllOut;       // A: data driven
constexpr uint8_t kWriteStrobeLow = ppi::BitReset(0);      // B port C bit 0
constexpr uint8_t kWriteStrobeHigh = ppi::BitSet(0);
constexpr uint8_t kReadEnableLow = ppi::BitReset(1);  // B port C bit 1
constexpr uint8_t kRamSelectLow = ppi::BitReset(2);   // B port C bit 2
constexpr uint8_t kRamSelectHigh = ppi::BitSet(2);
constexpr uint8_t kLinesReleased = 0xFF;  // B port C: every control line at 1

// What a step of a cycle puts into its register.
enum class Source { Fixed, Value, AddressHigh, AddressLow };

struct Step {
  int reg;
  Source source;
  uint8_t fixed = 0;
};

// A mode word clears every output latch of its chip. The second 8255's word drops
// write strobe, read enable and RAM select together, so the address lines are
// parked where nothing decodes first (while the first 8255 may still drive them
// from the last job); the lines are released before the first 8255's word moves
// the address to 0x0000, a bank-controller register.
constexpr Step kSetupPorts[] = {
    {PPI_A_PORT_B, Source::Fixed, kGbParkAddress >> 8},
    {PPI_A_PORT_A, Source::Fixed, kGbParkAddress & 0xFF},
    {PPI_B_CONTROL, Source::Fixed, kPpiBControlOut},
    {PPI_B_PORT_C, Source::Fixed, kLinesReleased},
    {PPI_A_CONTROL, Source::Fixed, kPpiAReadData},
};

constexpr Step kBeginReading[] = {
    {PPI_B_CONTROL, Source::Fixed, kReadEnableLow},
};

// The read enable rises before the data lines are driven, and the strobe rises
// while address and data stand.
constexpr Step kWriteCycle[] = {
    {PPI_B_PORT_C, Source::Fixed, kLinesReleased},
    {PPI_A_CONTROL, Source::Fixed, kPpiADriveData},
    {PPI_A_PORT_C, Source::Value},
    {PPI_A_PORT_B, Source::AddressHigh},
    {PPI_A_PORT_A, Source::AddressLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeHigh},
    {PPI_A_CONTROL, Source::Fixed, kPpiAReadData},
    {PPI_B_CONTROL, Source::Fixed, kReadEnableLow},
};

// Static RAM writes, alone or in a run: the lines released and the data lines driven
// once; each write puts data and address, the select low (already low after the
// first), the strobe low and high; the end raises the select and gives the data
// lines back. The select never falls before an address stands, and the strobe only
// falls with address and data standing.
constexpr Step kRamWritesBegin[] = {
    {PPI_B_PORT_C, Source::Fixed, kLinesReleased},
    {PPI_A_CONTROL, Source::Fixed, kPpiADriveData},
};
constexpr Step kRamWrite[] = {
    {PPI_A_PORT_C, Source::Value},
    {PPI_A_PORT_B, Source::AddressHigh},
    {PPI_A_PORT_A, Source::AddressLow},
    {PPI_B_CONTROL, Source::Fixed, kRamSelectLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeHigh},
};
constexpr Step kRamWritesEnd[] = {
    {PPI_B_CONTROL, Source::Fixed, kRamSelectHigh},
    {PPI_A_CONTROL, Source::Fixed, kPpiAReadData},
    {PPI_B_CONTROL, Source::Fixed, kReadEnableLow},
};

// A static RAM read: the select goes low only once the address stands; in a run it
// stays low while the address moves (the write strobe high throughout), and rises
// at the run's end.
constexpr Step kRamReadAddress[] = {
    {PPI_A_PORT_B, Source::AddressHigh},
    {PPI_A_PORT_A, Source::AddressLow},
    {PPI_B_CONTROL, Source::Fixed, kRamSelectLow},
};
constexpr Step kRamReadEnd[] = {
    {PPI_B_CONTROL, Source::Fixed, kRamSelectHigh},
};

void Run(std::span<const Step> steps, int value = 0, int address = 0, bool always = false) {
  for (const Step& step : steps) {
    uint8_t byte = step.fixed;
    switch (step.source) {
      case Source::Fixed: break;
      case Source::Value: byte = static_cast<uint8_t>(value); break;
      case Source::AddressHigh: byte = static_cast<uint8_t>(address >> 8); break;
      case Source::AddressLow: byte = static_cast<uint8_t>(address); break;
    }
    if (always)
      CardWrite(step.reg, byte);
    else
      CardSet(step.reg, byte);
  }
}

// Set while the job's presence check found reads that settle late.
std::atomic<bool> gReadsTwice{false};

int ReadData() {
  if (gReadsTwice.load(std::memory_order_relaxed)) CardRead(PPI_A_PORT_C);
  return CardRead(PPI_A_PORT_C);
}

constexpr uint8_t kReadEnableHigh = ppi::BitSet(1);

struct BankRegister {
  GbBankKind kind;
  uint16_t address;
};
constexpr BankRegister kBankRegisters[] = {
    {GbBankKind::RomBank, kGbRomBankAddress},
    {GbBankKind::RamBank, kGbRamBankAddress},
};

}  // namespace

void GbSetupPorts() {
  CardForgetPorts();
  Run(kSetupPorts, 0, 0, true);
  gReadsTwice.store(false, std::memory_order_relaxed);
}

void GbSetReadsTwice(bool twice) {
  gReadsTwice.store(twice, std::memory_order_relaxed);
}

int GbReadAgain() {
  return CardRead(PPI_A_PORT_C);
}

int GbReadDeselected() {
  CardSet(PPI_B_CONTROL, kReadEnableHigh);
  const int value = CardRead(PPI_A_PORT_C);
  CardSet(PPI_B_CONTROL, kReadEnableLow);
  return value;
}

int GbReadRamDeselected(int address) {
  CardSet(PPI_A_PORT_B, static_cast<uint8_t>(address >> 8));
  CardSet(PPI_A_PORT_A, static_cast<uint8_t>(address));
  return CardRead(PPI_A_PORT_C);
}

void GbBeginReading() {
  Run(kBeginReading);
}

int GbReadByte(int address) {
  CardSet(PPI_A_PORT_B, static_cast<uint8_t>(address >> 8));
  CardSet(PPI_A_PORT_A, static_cast<uint8_t>(address));
  return ReadData();
}

int GbReadRamInRun(int address) {
  Run(kRamReadAddress, 0, address);
  return ReadData();
}

void GbEndRamReads() {
  Run(kRamReadEnd);
}

int GbReadRamByte(int address) {
  const int value = GbReadRamInRun(address);
  GbEndRamReads();
  return value;
}

void GbBeginRamWrites() {
  Run(kRamWritesBegin);
}

void GbWriteRamInRun(int value, int address) {
  Run(kRamWrite, value, address);
}

void GbEndRamWrites() {
  Run(kRamWritesEnd);
}

void GbWriteByte(int value, int address) {
  Run(kWriteCycle, value, address);
}

void GbWriteRamByte(int value, int address) {
  GbBeginRamWrites();
  GbWriteRamInRun(value, address);
  GbEndRamWrites();
}

void GbSelectBank(int bank, GbBankKind kind) {
  CardSet(PPI_B_PORT_C, kLinesReleased);
  for (const BankRegister& reg : kBankRegisters) {
    if (reg.kind == kind) GbWriteByte(bank, reg.address);
  }
}

void GbEnableRam() {
  GbWriteByte(kGbRamEnableValue, kGbRamEnableAddress);
}

void GbDisableRam() {
  GbWriteByte(kGbRamDisableValue, kGbRamEnableAddress);
}

void GbSelectRamBankingMode() {
  GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
}

}  // namespace ostrel
