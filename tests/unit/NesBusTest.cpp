// The NES extension's bus cycles, register by register.
#include <gtest/gtest.h>

#include "NesTestSupport.h"
#include "card/Registers.h"
#include "core/Settings.h"
#include "nes/NesBus.h"
#include "text/Format.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;
using testing::FakeHost;
using testing::NesBench;

// Answers every data read with the next value of a counter: two reads of the
// same address never agree.
class Unsteady final : public sim::Extension {
 public:
  std::string Describe() const override { return "unsteady"; }
  sim::Drive DriveLines(int reg, const sim::CardLines&) override {
    if (reg != PPI_A_PORT_C && reg != PPI_B_PORT_B) return {};
    return {next_++, 0xFF};
  }

 private:
  uint8_t next_ = 0x10;
};

TEST(NesBus, SetupConfiguresBothChipsAndReleasesTheLines) {
  NesBench bench;
  NesSetupPorts();
  // CPU_RW goes up alone (a stopped write cycle may have left it low with the
  // select); the CPU clock goes low with the other control lines floating released
  // (upper half of port C alone an output); the first 8255's mode word comes while
  // they are released; the address is parked at 0x2000 (A13 set: no character
  // memory enabled) before the mode word that drops PRG_SEL, CPU_RW and CHR_WR;
  // CPU_RW rises alone before the select. No mapper sees a write cycle end and no
  // RAM is written.
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x307, 0x07), W(0x307, 0x93), W(0x303, 0x89), W(0x301, 0x20),
                                         W(0x300, 0x00), W(0x306, 0xEF), W(0x307, 0x92), W(0x307, 0x07),
                                         W(0x306, 0xFF)}));
}

TEST(NesBus, ByteReadPutsHighThenLowAddressThenReadsTheMemorysDataPort) {
  sim::NesImage image = sim::MakeNesDemo(0, 32, 8);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyOnce, 2};
  NesSetupPorts();
  NesSelectRead(NesMemory::Program);
  bench.Trace().Clear();
  int p = NesReadByte(reader, 0x1234, NesMemory::Program);
  EXPECT_EQ(p, image.prg[0x1234]);
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x301, 0x12), W(0x300, 0x34), R(0x302, image.prg[0x1234])}));

  // The next byte: only the port whose half of the address changes is written.
  NesSelectRead(NesMemory::Character);
  bench.Trace().Clear();
  int c = NesReadByte(reader, 0x1235, NesMemory::Character);
  EXPECT_EQ(c, image.chr[0x1235]);
  EXPECT_EQ(bench.Trace().Accesses(), (std::vector<sim::BusAccess>{W(0x300, 0x35), R(0x305, image.chr[0x1235])}));
  bench.Trace().Clear();
  c = NesReadByte(reader, 0x0235, NesMemory::Character);
  EXPECT_EQ(c, image.chr[0x0235]);
  EXPECT_EQ(bench.Trace().Accesses(), (std::vector<sim::BusAccess>{W(0x301, 0x02), R(0x305, image.chr[0x0235])}));
  EXPECT_TRUE(host.Events().empty());
}

TEST(NesBus, VerifyTwiceReReadsADifferenceAndReportsAByteThatNeverSettles) {
  NesBench bench(std::make_shared<Unsteady>());
  FakeHost host;
  NesReader reader{host, kVerifyTwice, 1};
  int value = NesReadByte(reader, 0x0123, NesMemory::Program);
  EXPECT_EQ(value, 0x10);
  std::vector<sim::BusAccess> expected = {W(0x301, 0x01), W(0x300, 0x23), R(0x302, 0x10), R(0x302, 0x11)};
  // Sixteen re-reads where the address stands, none equal to the one before.
  for (uint8_t v = 0x12; v < 0x12 + kMaxRereads; ++v) expected.push_back(R(0x302, v));
  EXPECT_EQ(bench.Trace().Accesses(), expected);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "\r\n\r\nError reading address 0x000123\r\n");
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"finished 1 1"}));
  EXPECT_TRUE(reader.failed);
}

// Program data that reads wrong `glitches` times at one address, then right.
class Glitch final : public sim::Extension {
 public:
  Glitch(uint32_t address, int glitches) : address_(address), glitches_(glitches) {}
  std::string Describe() const override { return "glitch"; }
  sim::Drive DriveLines(int reg, const sim::CardLines& lines) override {
    if (reg != PPI_A_PORT_C) return {};
    uint32_t address = uint32_t(lines.Byte(PPI_A_PORT_B)) << 8 | lines.Byte(PPI_A_PORT_A);
    uint8_t good = uint8_t(address * 7);
    if (address == address_ && glitches_ > 0) {
      --glitches_;
      return {uint8_t(good ^ 0x04), 0xFF};
    }
    return {good, 0xFF};
  }

 private:
  uint32_t address_;
  int glitches_;
};

TEST(NesBus, ByteThatSettlesIsKeptWithItsLine) {
  // The first read is wrong, the second right: re-reads settle on the right value.
  NesBench bench(std::make_shared<Glitch>(0x0123, 1));
  FakeHost host;
  NesReader reader{host, kVerifyTwice, 2};
  NesSetupPorts();
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(NesReadByte(reader, 0x0123, NesMemory::Program), uint8_t(0x123 * 7));
  EXPECT_EQ(reader.rereadBytes, 1);
  ASSERT_EQ(reader.rereadLines.size(), 1u);
  uint8_t good = uint8_t(0x123 * 7);
  EXPECT_EQ(reader.rereadLines[0], Format("Address 0x000123 read %02X %02X %02X %02X %02X, kept %02X\r\n",
                                          good ^ 0x04, good, good, good, good, good));
  EXPECT_TRUE(host.Events().empty());
  EXPECT_FALSE(reader.failed);
}

TEST(NesBus, OnlyVerifyTwiceDoublesTheRead) {
  for (int level : {kVerifyNone, kVerifyOnce}) {
    NesBench bench(std::make_shared<Unsteady>());
    FakeHost host;
    NesReader reader{host, level, 2};
    NesReadByte(reader, 0x0123, NesMemory::Character);
    EXPECT_EQ(bench.Trace().Size(), 3u) << level;
    EXPECT_TRUE(host.Events().empty());
  }
}

TEST(NesBus, ChecksumOfNothingOnlySelects) {
  NesBench bench;
  FakeHost host;
  NesReader reader{host, kVerifyTwice, 2};
  EXPECT_EQ(NesChecksum(reader, 0x100, 0, NesMemory::Character), 0u);
  EXPECT_EQ(bench.Trace().Accesses(), (std::vector<sim::BusAccess>{W(0x306, 0xFE)}));
}

TEST(NesBus, ChecksumComparesThePassesByteByByte) {
  NesBench bench(std::make_shared<Unsteady>());
  FakeHost host;
  NesReader reader{host, kVerifyOnce, 2};
  // First pass reads 0x10 + 0x11, the second 0x12 + 0x13; the first byte is then
  // re-read sixteen times without two equal reads and never settles.
  EXPECT_EQ(NesChecksum(reader, 0x7FFE, 2, NesMemory::Program), 0x21u);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "\r\n\r\nError reading address 0x007FFE\r\n");
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"finished 1 2"}));
  auto t = bench.Trace().Accesses();
  // The select, both halves of the first address, then only the low half moves.
  ASSERT_EQ(t.size(), 1u + 2 + 4 * 2 - 1 + 1 + kMaxRereads);
  EXPECT_EQ(t[0], W(0x306, 0xFB));
  EXPECT_EQ(t[1], W(0x301, 0x7F));
  EXPECT_EQ(t[2], W(0x300, 0xFE));
  EXPECT_EQ(t[4], W(0x300, 0xFF));
  EXPECT_EQ(t[6], W(0x300, 0xFE));  // second pass, same order
  EXPECT_EQ(t[8], W(0x300, 0xFF));
  EXPECT_EQ(t[10], W(0x300, 0xFE));  // re-reads of the first byte, all at that address
  for (size_t i = 11; i < t.size(); ++i) EXPECT_EQ(t[i].port, 0x302) << i;
}

TEST(NesBus, ChecksumSumsTheSettledBytes) {
  // One byte misread in the first pass: the second differs, re-reads settle it,
  // and the sum is that of the right bytes.
  NesBench bench(std::make_shared<Glitch>(0x0005, 1));
  FakeHost host;
  NesReader reader{host, kVerifyOnce, 2};
  uint32_t want = 0;
  for (uint32_t a = 0; a < 16; ++a) want += uint8_t(a * 7);
  NesSetupPorts();
  EXPECT_EQ(NesChecksum(reader, 0, 16, NesMemory::Program), want);
  EXPECT_EQ(reader.rereadBytes, 1);
  EXPECT_TRUE(host.Events().empty());
}

TEST(NesBus, ChecksumWithoutVerificationReadsEachByteOnce) {
  sim::NesImage image = sim::MakeNesDemo(0, 32, 8);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  uint32_t expect = 0;
  for (uint32_t a = 0x100; a < 0x300; ++a) expect += image.chr[a];
  NesSetupPorts();
  bench.Trace().Clear();
  EXPECT_EQ(NesChecksum(reader, 0x100, 0x200, NesMemory::Character), expect);
  // One read a byte; the select, then the low half of the address for each byte but
  // the first (the set-up left 0x00 there) and the high half at 0x01 and 0x02.
  size_t reads = 0;
  for (const sim::BusAccess& a : bench.Trace().Accesses()) reads += !a.write;
  EXPECT_EQ(reads, 0x200u);
  EXPECT_EQ(bench.Trace().Size(), 1u + 0x200 + 0x1FF + 2);
}

TEST(NesBus, SelectReadOfAnotherMemoryWritesNothing) {
  NesBench bench;
  NesSelectRead(static_cast<NesMemory>(2));
  NesSelectRead(static_cast<NesMemory>(-1));
  EXPECT_EQ(bench.Trace().Size(), 0u);
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(bench.Trace().Accesses(), (std::vector<sim::BusAccess>{W(0x306, 0xFB)}));
}

TEST(NesBus, ProgramWriteCycle) {
  NesBench bench;
  NesWritePrg(0xFFFF, 0x5A);
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x306, 0xEF), W(0x303, 0x80), W(0x301, 0xFF), W(0x300, 0xFF),
                                         W(0x302, 0x5A), W(0x307, 0x06), W(0x307, 0x04), W(0x307, 0x09),
                                         W(0x307, 0x08), W(0x307, 0x05), W(0x307, 0x07), W(0x303, 0x89),
                                         W(0x307, 0x09)}));
  // The control port runs through 0xE7 E3 F3 E3 E7 EF and ends released: the
  // select is low before the clock rises.
  EXPECT_EQ(bench.Fixture().Card().Lines().level[PPI_B_PORT_C], 0xFF);
}

TEST(NesBus, CharacterWriteCycle) {
  NesBench bench;
  NesWriteChr(0x0123, 0xA5);
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x306, 0xEF), W(0x301, 0x20), W(0x307, 0x90), W(0x307, 0x07),
                                         W(0x306, 0xFF), W(0x301, 0x01), W(0x300, 0x23), W(0x305, 0xA5),
                                         W(0x307, 0x02), W(0x307, 0x03), W(0x306, 0xEF), W(0x301, 0x20),
                                         W(0x307, 0x92), W(0x307, 0x07), W(0x306, 0xFF)}));
}

TEST(NesBus, CharacterWriteReachesCharacterRamAndNotRom) {
  NesBench ram(sim::MakeNesDemo(0, 16, 0));
  NesSetupPorts();
  NesWriteChr(0x0123, 0xA5);
  NesWriteChr(0x1FFF, 0x3C);
  EXPECT_EQ(ram.Extension().Chr()[0x0123], 0xA5);
  EXPECT_EQ(ram.Extension().Chr()[0x1FFF], 0x3C);
  // Only the two addressed bytes changed: the mode-word swings wrote nothing.
  int changed = 0;
  for (uint8_t b : ram.Extension().Chr()) changed += b != 0;
  EXPECT_EQ(changed, 2);

  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench rom(image);
  NesSetupPorts();
  NesWriteChr(0x0123, static_cast<uint8_t>(~image.chr[0x0123]));
  EXPECT_EQ(rom.Extension().Chr(), image.chr);
}

TEST(NesBus, WritesAtTheMappersEdgeSwitchBanks) {
  // MMC1 samples on the falling clock; UxROM's latch loads when the select rises.
  sim::NesImage image = sim::MakeNesDemo(2, 64, 0);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  // The bank table at 0xC000 holds 2 at 0xC002: no conflict.
  NesWritePrg(0xC002, 2);
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(NesReadByte(reader, 0x0000, NesMemory::Program), image.prg[2 * 0x4000]);
  // A conflicting write latches the AND of both drivers.
  uint8_t rom = image.prg[3 * 0x4000 + 0x10];  // fixed bank at 0xC000: offset 0x10 holds 0x10
  ASSERT_EQ(rom, 0x10);
  NesWritePrg(0xC010, 0x13);  // 0x13 & 0x10 = 0x10 -> bank 0 of 4
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(NesReadByte(reader, 0x0005, NesMemory::Program), image.prg[0x0005]);
}

}  // namespace
}  // namespace ostrel
