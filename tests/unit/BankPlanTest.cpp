// The bank plans of the board records of both systems, by what they make the dump
// read: every bank selected through a record's plan shows that bank of the image
// where the dump reads it, and no write lands anywhere else. Game Boy: every record
// the bench models at every ROM size up to its reach (and its multicart wiring), a
// random image. NES: every record on its bench board at the board's usual sizes,
// every program and character bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "NesTestSupport.h"
#include "gb/GbBoards.h"
#include "gb/GbBus.h"
#include "nes/NesBoards.h"
#include "nes/NesBus.h"
#include "nes/NesMappers.h"
#include "text/Format.h"
#include "sim/GbCartridge.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/NesMapper.h"

namespace ostrel {
namespace {

// Offsets sampled in each 16 kB bank: both ends and a spread between them.
std::vector<uint16_t> SampleOffsets() {
  std::vector<uint16_t> out;
  for (uint32_t at = 0; at < 0x4000; at += 0x3FF) out.push_back(uint16_t(at));
  out.push_back(0x3FFF);
  return out;
}

// The bench's cartridge of `image`, with the first RAM size code its board takes.
std::unique_ptr<sim::GbCartridge> Build(std::vector<uint8_t> image, std::string& error) {
  for (uint8_t ram = 0; ram <= 5; ++ram) {
    image[0x149] = ram;
    if (auto cart = sim::MakeGbCartridge(image, error)) return cart;
  }
  return nullptr;
}

struct GbPlanCase {
  const GbBoardRecord* record;
  int romKb;
  bool multicart;
};

std::vector<GbPlanCase> GbPlanCases() {
  std::vector<GbPlanCase> out;
  for (const GbBoardRecord& r : GbBoardRecords()) {
    if (r.refusal) continue;
    for (int kb = 32; kb <= r.maxRomKb; kb *= 2) out.push_back({&r, kb, false});
    if (r.multicart) out.push_back({&r, r.multicart->banks * 16, true});
  }
  return out;
}

TEST(BankPlans, EveryGameBoyBankShowsWhereTheDumpReadsIt) {
  const std::vector<uint16_t> offsets = SampleOffsets();
  for (const GbPlanCase& c : GbPlanCases()) {
    SCOPED_TRACE(Format("%s %d kB%s", c.record->name, c.romKb, c.multicart ? " multicart" : ""));
    std::vector<uint8_t> image = testing::RandomBytes(size_t(c.romKb) * 1024, uint32_t(c.romKb));
    if (c.multicart) {
      image = sim::GbDemoMulticartRom();
    } else {
      image[0x147] = uint8_t(c.record->types.front().code);
      image[0x148] = 0;
      while ((32 << image[0x148]) < c.romKb) ++image[0x148];
    }
    std::string error;
    std::unique_ptr<sim::GbCartridge> cart = Build(image, error);
    ASSERT_TRUE(cart) << error;
    // The bench tells the multicart wiring by its second game's header.
    ASSERT_EQ(cart->ChipName().find("multicart") != std::string::npos, c.multicart) << cart->ChipName();
    image = cart->Rom();
    auto extension = std::make_shared<sim::GbExtension>(std::move(cart));
    testing::BenchFixture bench("gb:empty");
    bench.Card().SetTrace(nullptr);
    bench.Bench().Plug(extension);
    GbSetupPorts();
    GbBeginReading();
    const GbRomPlan plan = GbRomPlanFor(*c.record, c.romKb, c.multicart);
    const int banks = c.romKb / 16;
    for (int bank = 0; bank < banks; ++bank) {
      const int start = GbSelectRomBank(plan, bank);
      ASSERT_TRUE(start == 0x0000 || start == 0x4000) << bank;
      int differ = 0;
      for (uint16_t at : offsets)
        differ += GbReadByte(start + at) != image[size_t(bank) * 0x4000 + at];
      ASSERT_EQ(differ, 0) << "bank " << bank << " of " << banks << " read at " << Format("0x%04X", start);
    }
    GbResetRomBanking(plan);
    // Bank 0 back below 0x4000, as a game starts.
    for (uint16_t at : offsets) ASSERT_EQ(GbReadByte(at), image[at]);
    EXPECT_EQ(extension->StrayWrites(), 0u);
  }
}

// Every NES record against the bench board it pairs with (a record of "board not
// known" against each board of its mapper), at the board's usual size and at the
// record's reach: every program and character bank selected through the record's
// plans reads, from address 0 of its window, as that bank of the image.
struct NesPlanCase {
  const NesBoardRecord* record;
  unsigned benchSubmapper;
  int prgKb, chrKb;  // 0 / -1: the demo's usual sizes
};

std::vector<NesPlanCase> NesPlanCases() {
  std::vector<NesPlanCase> out;
  const std::vector<sim::NesBenchBoard> bench = sim::NesBenchBoards();
  for (const NesBoardRecord& r : NesBoardRecords()) {
    std::vector<unsigned> subs;
    if (r.anyBoard) {
      for (const sim::NesBenchBoard& b : bench)
        if (b.mapper == r.mapper) subs.push_back(b.submapper);
    } else {
      subs.push_back(r.benchSubmapper >= 0 ? unsigned(r.benchSubmapper) : r.submapper);
    }
    for (unsigned sub : subs) {
      out.push_back({&r, sub, 0, -1});
    }
  }
  return out;
}

// Bank `bank` of `memory` read at the offsets of `offsets` that fit its window.
// The bank shows at `window` (0x4000 on the boards that switch 0xC000-0xFFFF).
int NesBankDiffers(NesReader& reader, const std::vector<uint8_t>& image, uint32_t bankBytes, int bank,
                   NesMemory memory, const std::vector<uint16_t>& offsets, uint32_t window) {
  int differ = 0;
  for (uint16_t at : offsets) {
    const uint32_t offset = at % bankBytes;
    differ += NesReadByte(reader, window + offset, memory) != image[size_t(bank) * bankBytes + offset];
  }
  return differ;
}

TEST(BankPlans, EveryNesBankShowsWhereTheDumpReadsIt) {
  const std::vector<uint16_t> offsets = SampleOffsets();
  for (const NesPlanCase& c : NesPlanCases()) {
    const NesBoardRecord& r = *c.record;
    sim::NesImage image = sim::MakeNesDemo(r.mapper, c.prgKb, c.chrKb, c.benchSubmapper);
    // No larger than the registers of the board on the bench reach.
    const int reach = NesFindBoard(r.mapper, c.benchSubmapper)->prgMaxKb;
    if (reach > 0 && int(image.prg.size() / 1024) > reach)
      image = sim::MakeNesDemo(r.mapper, reach, c.chrKb, c.benchSubmapper);
    image.nes2 = true;
    image.submapper = c.benchSubmapper;
    SCOPED_TRACE(Format("%s on bench board %d/%u, %zu+%zu kB", r.FullName().c_str(), r.mapper, c.benchSubmapper,
                        image.prg.size() / 1024, image.chr.size() / 1024));
    testing::NesBench bench(image);
    bench.Untraced();
    testing::FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesCartridgeInfo info;
    info.mapper = r.mapper;
    info.submapper = r.submapper;
    info.prgBankKb = std::min<int>(r.prgBankKb, int(image.prg.size() / 1024));
    info.prgBanks = int(image.prg.size() / 1024) / info.prgBankKb;
    info.chrBankKb = r.chrBankKb;
    info.videoRam = image.ChrRam() ? 1 : 0;
    info.chrBanks = image.ChrRam() ? 1 : int(image.chr.size() / 1024) / r.chrBankKb;
    NesSetupPorts();
    // As the dump does with the Wiring box at "??": a record of "board not known"
    // probes the wiring first.
    NesProbeCartridge(reader, info, r.anyBoard);
    for (int bank = 0; bank < info.prgBanks; ++bank) {
      EXPECT_TRUE(NesSelectBank(reader, info, bank, NesMemory::Program)) << "program bank " << bank;
      EXPECT_EQ(NesBankDiffers(reader, image.prg, uint32_t(info.prgBankKb) * 1024, bank, NesMemory::Program,
                               offsets, NesBankWindow(info, bank, NesMemory::Program)),
                0)
          << "program bank " << bank << " of " << info.prgBanks;
    }
    for (int bank = 0; !image.ChrRam() && bank < info.chrBanks; ++bank) {
      EXPECT_TRUE(NesSelectBank(reader, info, bank, NesMemory::Character)) << "character bank " << bank;
      EXPECT_EQ(NesBankDiffers(reader, image.chr, uint32_t(info.chrBankKb) * 1024, bank, NesMemory::Character,
                               offsets, NesBankWindow(info, bank, NesMemory::Character)),
                0)
          << "character bank " << bank << " of " << info.chrBanks;
    }
    EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
  }
}

}  // namespace
}  // namespace ostrel
