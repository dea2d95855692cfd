// The Game Boy extension's bus cycles, register by register, and what they do to
// the lines of the bench's extension.
#include <gtest/gtest.h>

#include <memory>

#include "FakeHost.h"
#include "card/CardIo.h"
#include "core/Settings.h"
#include "gb/GbBus.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::R;
using sim::W;
using testing::BenchFixture;

// Ports at base 0x300.
constexpr uint16_t kA = 0x300, kB = 0x301, kC = 0x302, kCtlA = 0x303, kPortCB = 0x306, kCtlB = 0x307;

std::vector<BusAccess> WriteCycle(uint8_t value, uint16_t address) {
  return {W(kPortCB, 0xFF), W(kCtlA, 0x80), W(kC, value),   W(kB, address >> 8), W(kA, address & 0xFF),
          W(kCtlB, 0x00),   W(kCtlB, 0x01), W(kCtlA, 0x89), W(kCtlB, 0x02)};
}

class GbBusTest : public ::testing::Test {
 protected:
  GbBusTest() : bench("gb:demo:mbc1") {}
  BenchFixture bench;
};

TEST_F(GbBusTest, ReadByteWritesTheAddressHighByteFirstAndReadsTheDataPort) {
  GbSetupPorts();
  GbBeginReading();
  bench.trace.Clear();
  const int value = GbReadByte(0x0147);
  EXPECT_EQ(value, 0x03);  // the demo board's cartridge type
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<BusAccess>{W(kB, 0x01), W(kA, 0x47), R(kC, 0x03)}));
}

TEST_F(GbBusTest, TheCartridgeDrivesTheDataLinesOnlyInTheReadingState) {
  GbSetupPorts();
  EXPECT_EQ(GbReadByte(0x0147), 0xFF);  // read enable at 1: only the pull-ups answer
  GbBeginReading();
  EXPECT_EQ(GbReadByte(0x0147), 0x03);
  GbWriteByte(0x02, 0x2100);  // a write cycle ends in the reading state too
  EXPECT_EQ(GbReadByte(0x0147), 0x03);
}

TEST_F(GbBusTest, SetupPortsConfiguresBothChipsAndReleasesTheLines) {
  GbSetupPorts();
  // The address is parked at 0x8000 before the mode words, and the control lines
  // are released before the first 8255's word moves the address to 0x0000.
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<BusAccess>{W(kB, 0x80), W(kA, 0x00), W(kCtlB, 0x92),
                                                            W(kPortCB, 0xFF), W(kCtlA, 0x89)}));
  EXPECT_TRUE(bench.Card().Lines().High(PPI_B_PORT_C, 1));  // read enable still at 1
  bench.trace.Clear();
  GbBeginReading();
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<BusAccess>{W(kCtlB, 0x02)}));
  EXPECT_FALSE(bench.Card().Lines().High(PPI_B_PORT_C, 1));
}

struct SelectCase {
  int bank;
  GbBankKind kind;
  uint16_t address;
};

class GbSelectBankTest : public GbBusTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(GbSelectBankTest, ReleasesTheLinesThenRunsOneWriteCycle) {
  const SelectCase c = GetParam();
  GbSetupPorts();
  bench.trace.Clear();
  GbSelectBank(c.bank, c.kind);
  // The set-up left the control lines released: neither the bank selection's release
  // nor the write cycle's own needs writing again.
  std::vector<BusAccess> expected = WriteCycle(static_cast<uint8_t>(c.bank), c.address);
  expected.erase(expected.begin());
  EXPECT_EQ(bench.trace.Accesses(), expected);
  // Any write cycle leaves the lines in the reading state.
  EXPECT_FALSE(bench.Card().Lines().High(PPI_B_PORT_C, 1));
  EXPECT_TRUE(bench.Card().Lines().High(PPI_B_PORT_C, 0));
  EXPECT_TRUE(bench.Card().Lines().High(PPI_B_PORT_C, 2));
}

INSTANTIATE_TEST_SUITE_P(Banks, GbSelectBankTest,
                         ::testing::Values(SelectCase{5, GbBankKind::RomBank, 0x2100},
                                           SelectCase{0, GbBankKind::RomBank, 0x2100},
                                           SelectCase{3, GbBankKind::RamBank, 0x4000}));

TEST_F(GbBusTest, SelectBankFiveWritesExactlyTheseRegisters) {
  // Nothing known of the ports: the release is written once, the write cycle's own
  // release then changes nothing and is left out.
  GbSelectBank(5, GbBankKind::RomBank);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<BusAccess>{W(kPortCB, 0xFF), W(kCtlA, 0x80), W(kC, 0x05), W(kB, 0x21), W(kA, 0x00),
                                    W(kCtlB, 0x00), W(kCtlB, 0x01), W(kCtlA, 0x89), W(kCtlB, 0x02)}));
}

TEST_F(GbBusTest, EnableRamWritesTenToAddressZero) {
  GbEnableRam();
  EXPECT_EQ(bench.trace.Accesses(), WriteCycle(0x0A, 0x0000));
}

TEST_F(GbBusTest, RamBankingModeWritesOneTo0x6000) {
  GbSelectRamBankingMode();
  EXPECT_EQ(bench.trace.Accesses(), WriteCycle(0x01, 0x6000));
}

TEST_F(GbBusTest, WriteRamBytePulsesTheRamSelectAroundTheStrobe) {
  GbWriteRamByte(0x5A, 0xA123);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<BusAccess>{W(kPortCB, 0xFF), W(kCtlA, 0x80), W(kC, 0x5A), W(kB, 0xA1), W(kA, 0x23),
                                    W(kCtlB, 0x04), W(kCtlB, 0x00), W(kCtlB, 0x01), W(kCtlB, 0x05),
                                    W(kCtlA, 0x89), W(kCtlB, 0x02)}));
}

TEST_F(GbBusTest, OnlyTheLowBitsReachTheLines) {
  GbWriteByte(0x1A5, 0x12345);
  EXPECT_EQ(bench.trace.Accesses(), WriteCycle(0xA5, 0x2345));
}

TEST_F(GbBusTest, ARamWriteReachesTheCartridgeAndReadsBack) {
  GbSetupPorts();
  GbBeginReading();
  GbEnableRam();
  GbWriteRamByte(0x5A, 0xA123);
  EXPECT_EQ(GbReadRamByte(0xA123), 0x5A);
  // The same cycle without the RAM select changes nothing.
  GbWriteByte(0x77, 0xA123);
  EXPECT_EQ(GbReadRamByte(0xA123), 0x5A);
}

TEST_F(GbBusTest, ReadRamByteHoldsTheSelectLowAroundTheReadOnly) {
  GbSetupPorts();
  GbBeginReading();
  GbEnableRam();
  GbWriteRamByte(0x5A, 0xA123);
  bench.trace.Clear();
  EXPECT_EQ(GbReadRamByte(0xA123), 0x5A);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<BusAccess>{W(kB, 0xA1), W(kA, 0x23), W(kCtlB, 0x04), R(kC, 0x5A), W(kCtlB, 0x05)}));
  // It ends with the select released and the lines in the reading state.
  EXPECT_TRUE(bench.Card().Lines().High(PPI_B_PORT_C, 2));
  EXPECT_TRUE(bench.Card().Lines().High(PPI_B_PORT_C, 0));
  EXPECT_FALSE(bench.Card().Lines().High(PPI_B_PORT_C, 1));
}

TEST_F(GbBusTest, TheRamAnswersOnlyWithItsSelectLow) {
  // The ROM read cycle leaves the select high: the RAM keeps off the data lines,
  // whatever it holds, and only the pull-ups answer. ROM reads are unchanged.
  GbSetupPorts();
  GbBeginReading();
  GbEnableRam();
  for (const uint8_t value : {uint8_t{0x00}, uint8_t{0x5A}}) {
    GbWriteRamByte(value, 0xA000);
    EXPECT_EQ(GbReadByte(0xA000), 0xFF);
    EXPECT_EQ(GbReadRamByte(0xA000), value);
  }
  EXPECT_EQ(GbReadByte(0x0147), 0x03);
  // A disabled RAM does not answer its select either.
  GbDisableRam();
  EXPECT_EQ(GbReadRamByte(0xA000), 0xFF);
}

TEST_F(GbBusTest, DisableRamWritesZeroToAddressZero) {
  GbDisableRam();
  EXPECT_EQ(bench.trace.Accesses(), WriteCycle(0x00, 0x0000));
}

TEST_F(GbBusTest, AtTheOtherJumperTheSameCyclesUseTheOtherPorts) {
  TheSettings().CardAddress = 1;
  bench.Card().SetBase(0x310);
  GbSetupPorts();
  GbBeginReading();
  bench.trace.Clear();
  EXPECT_EQ(GbReadByte(0x0147), 0x03);
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<BusAccess>{W(0x311, 0x01), W(0x310, 0x47), R(0x312, 0x03)}));
  TheSettings().CardAddress = 0;
}

}  // namespace
}  // namespace ostrel
