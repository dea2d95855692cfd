#include <gtest/gtest.h>

#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "core/Settings.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;
using testing::BenchFixture;
using testing::FakeHost;
using testing::SnesBench;

struct AddressCase {
  uint32_t address;
  uint8_t ppiBPortB, ppiBPortC, ppiAPortA;
};
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << std::hex << c.address;
}

class SnesAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SnesAddressTest, ReadPutsTheAddressOnTheThreeRegistersInOrder) {
  BenchFixture bench("none");
  const AddressCase c = GetParam();
  SnesReadByte(c.address);
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<sim::BusAccess>{W(0x305, c.ppiBPortB), W(0x306, c.ppiBPortC),
                                                                 W(0x300, c.ppiAPortA), R(0x301, 0xFF)}));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SnesAddressTest,
    ::testing::Values(AddressCase{0x00FFC0, 0xFF, 0x05, 0x00}, AddressCase{0x700000, 0x00, 0x00, 0x2A},
                      AddressCase{0x206000, 0x28, 0x00, 0x08}, AddressCase{0x000001, 0x00, 0x00, 0x40},
                      // every line on its own register bit
                      AddressCase{0xFFFFFF, 0xFF, 0xFF, 0xFF}, AddressCase{0x800000, 0x00, 0x00, 0x80},
                      AddressCase{0x080000, 0x00, 0x80, 0x00}, AddressCase{0x008000, 0x80, 0x00, 0x00},
                      // bits above A23 are not output
                      AddressCase{0x01000000, 0x00, 0x00, 0x00}));

TEST(SnesBusTest, DataWiring) {
  EXPECT_EQ(SnesDataToPort(0x0F), 0x55);
  EXPECT_EQ(SnesDataToPort(0xF0), 0xAA);
  EXPECT_EQ(SnesDataToPort(0x5A), 0x66);
  EXPECT_EQ(SnesPortToData(0x55), 0x0F);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(SnesPortToData(SnesDataToPort(static_cast<uint8_t>(v))), v);
    EXPECT_EQ(SnesDataToPort(SnesPortToData(static_cast<uint8_t>(v))), v);
  }
}

TEST(SnesBusTest, PortSetUpAndCommandBits) {
  BenchFixture bench("none");
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<sim::BusAccess>{W(0x302, 0xFF), W(0x307, 0x90), W(0x303, 0x8A), W(0x302, 0xFF),
                                         W(0x302, 0xF6)}));
}

struct WriteCase {
  uint8_t mapMode;
  uint8_t command;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << "map mode " << std::hex << int{c.mapMode};
}

class SnesWriteCycleTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SnesWriteCycleTest, TenWritesWithTheMapModesCommand) {
  BenchFixture bench("none");
  SnesHeader[kSnesMapModeOffset] = GetParam().mapMode;
  const struct {
    uint8_t data;
    uint8_t port;
  } data[] = {{0x0F, 0x55}, {0xF0, 0xAA}, {0x5A, 0x66}};
  bool first = true;
  for (const auto& d : data) {
    bench.trace.Clear();
    SnesWriteByte(d.data, 0x700000);
    // The two address ports of the other 8255 keep 0x00 from the first write on.
    std::vector<sim::BusAccess> want = {W(0x302, 0xFF), W(0x303, 0x88), W(0x302, GetParam().command)};
    if (first) want.insert(want.end(), {W(0x305, 0x00), W(0x306, 0x00)});
    want.insert(want.end(), {W(0x300, 0x2A), W(0x301, d.port), W(0x303, 0x02), W(0x303, 0x03), W(0x303, 0x8A)});
    EXPECT_EQ(bench.trace.Accesses(), want) << int{d.data};
    first = false;
  }
  SnesHeader[kSnesMapModeOffset] = 0;
}

INSTANTIATE_TEST_SUITE_P(MapModes, SnesWriteCycleTest,
                         ::testing::Values(WriteCase{0x20, 0xF7}, WriteCase{0x30, 0xF7},
                                           WriteCase{0x21, 0xFF}, WriteCase{0x31, 0xFF},
                                           WriteCase{0x22, 0xF7}, WriteCase{0x23, 0xF7},
                                           WriteCase{0x2F, 0xF7}));

TEST(SnesBusTest, CardAddressOneMovesEveryAccess) {
  BenchFixture bench("none");
  TheSettings().CardAddress = 1;
  SnesSetupPorts();
  SnesReadByte(0x00FFC0);
  TheSettings().CardAddress = 0;
  for (const auto& a : bench.trace.Accesses()) {
    EXPECT_GE(a.port, 0x310);
    EXPECT_LE(a.port, 0x318);
  }
}

TEST(SnesBusTest, ReadsTheCartridgeThroughTheWiring) {
  SnesBench bench(false, 64, 0);
  const auto& rom = bench.Cartridge().Rom();
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(SnesReadByte(0x00FFC0 + i), rom[0x7FC0 + i]) << i;
  // A15 is not wired on a LoROM board: 0x008000 and 0x000000 are the same byte.
  EXPECT_EQ(SnesReadByte(0x018000), rom[0x8000]);
  EXPECT_EQ(SnesReadByte(0x010123), rom[0x8123]);
}

TEST(SnesBusTest, WritesLandOnlyAtTheirAddress) {
  for (bool hiRom : {false, true}) {
    SCOPED_TRACE(hiRom ? "HiROM" : "LoROM");
    SnesBench bench(hiRom, 64, 8);
    std::vector<uint8_t> expected = bench.Ram();
    SnesHeader[kSnesMapModeOffset] = hiRom ? 0x31 : 0x20;
    SnesSetupPorts();
    const uint32_t base = hiRom ? 0x206000 : 0x700000;
    const uint32_t offsets[] = {0, 1, 0x10, 0x0F0F, 0x1000, 0x1FFF};
    uint8_t value = 0x11;
    for (uint32_t o : offsets) {
      SnesWriteByte(value, base + o);
      expected[o] = value;
      value = static_cast<uint8_t>(value * 3 + 7);
    }
    EXPECT_EQ(bench.Ram(), expected);
    SnesSetCommandBits(hiRom ? kSnesReadHiRomRam : kSnesReadRom);
    for (uint32_t o : offsets) EXPECT_EQ(SnesReadByte(base + o), expected[o]);
    SnesHeader[kSnesMapModeOffset] = 0;
  }
}

struct CommandBitCase {
  int index;
  uint8_t value;
  const char* name;
};
void PrintTo(const CommandBitCase& c, std::ostream* os) {
  *os << c.name;
}

class SnesCommandBitTest : public ::testing::TestWithParam<CommandBitCase> {};

TEST_P(SnesCommandBitTest, OneLineHighTheOthersLow) {
  BenchFixture bench("none");
  FakeHost host;
  SnesSetCommandBit(host, GetParam().index);
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<sim::BusAccess>{W(0x302, GetParam().value)}));
  EXPECT_EQ(host.Pane(IDC_SNES_STATUS), std::string("\r\nCommand Bit ") + GetParam().name + " Set\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, SnesCommandBitTest,
                         ::testing::Values(CommandBitCase{0, 0xF1, "RD"}, CommandBitCase{1, 0xF2, "WR"},
                                           CommandBitCase{2, 0xF4, "RAME"}, CommandBitCase{3, 0xF8, "POE"}));

TEST(SnesBusTest, SetAddressFromTheField) {
  BenchFixture bench("none");
  FakeHost host;
  host.SetText(IDC_SNES_ADDRESS, "00FFC0");
  SnesSetAddressFromField(host);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<sim::BusAccess>{W(0x305, 0xFF), W(0x306, 0x05), W(0x300, 0x00)}));
  EXPECT_EQ(host.Pane(IDC_SNES_STATUS), "\r\nAddress Set To 00FFC0\r\n");
  EXPECT_EQ(SnesScanAddress("206000"), 0x206000u);
  EXPECT_EQ(SnesScanAddress("FFFFFF"), 0xFFFFFFu);
  EXPECT_EQ(SnesScanAddress(""), 0u);
}

}  // namespace
}  // namespace ostrel
