#include "gb/GbBus.h"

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

constexpr Step kSetupPorts[] = {
    {PPI_B_CONTROL, Source::Fixed, kPpiBControlOut},
    {PPI_A_CONTROL, Source::Fixed, kPpiAReadData},
    {PPI_B_PORT_C, Source::Fixed, kLinesReleased},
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

// The same with the static-RAM select low around the strobe.
constexpr Step kRamWriteCycle[] = {
    {PPI_B_PORT_C, Source::Fixed, kLinesReleased},
    {PPI_A_CONTROL, Source::Fixed, kPpiADriveData},
    {PPI_A_PORT_C, Source::Value},
    {PPI_A_PORT_B, Source::AddressHigh},
    {PPI_A_PORT_A, Source::AddressLow},
    {PPI_B_CONTROL, Source::Fixed, kRamSelectLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeLow},
    {PPI_B_CONTROL, Source::Fixed, kWriteStrobeHigh},
    {PPI_B_CONTROL, Source::Fixed, kRamSelectHigh},
    {PPI_A_CONTROL, Source::Fixed, kPpiAReadData},
    {PPI_B_CONTROL, Source::Fixed, kReadEnableLow},
};

void Run(std::span<const Step> steps, int value = 0, int address = 0) {
  for (const Step& step : steps) {
    uint8_t byte = step.fixed;
    switch (step.source) {
      case Source::Fixed: break;
      case Source::Value: byte = static_cast<uint8_t>(value); break;
      case Source::AddressHigh: byte = static_cast<uint8_t>(address >> 8); break;
      case Source::AddressLow: byte = static_cast<uint8_t>(address); break;
    }
    CardWrite(step.reg, byte);
  }
}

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
  Run(kSetupPorts);
}

void GbBeginReading() {
  Run(kBeginReading);
}

int GbReadByte(int address) {
  CardWrite(PPI_A_PORT_B, static_cast<uint8_t>(address >> 8));
  CardWrite(PPI_A_PORT_A, static_cast<uint8_t>(address));
  return CardRead(PPI_A_PORT_C);
}

void GbWriteByte(int value, int address) {
  Run(kWriteCycle, value, address);
}

void GbWriteRamByte(int value, int address) {
  Run(kRamWriteCycle, value, address);
}

void GbSelectBank(int bank, GbBankKind kind) {
  CardWrite(PPI_B_PORT_C, kLinesReleased);
  for (const BankRegister& reg : kBankRegisters) {
    if (reg.kind == kind) GbWriteByte(bank, reg.address);
  }
}

void GbEnableRam() {
  GbWriteByte(kGbRamEnableValue, kGbRamEnableAddress);
}

void GbSelectRamBankingMode() {
  GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
}

}  // namespace ostrel
