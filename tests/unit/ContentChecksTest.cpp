// The content checks on their own: what each line fault leaves in an image and what
// a real ROM never shows, fed in pieces of any size; and the run's verdict built on
// them (its lines, its Contacts section, what a DAT match outweighs and what not).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "core/Settings.h"
#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "checks/Verdict.h"

namespace ostrel {
namespace {

using testing::FakeHost;

ImageChecks ChecksOf(const std::vector<uint8_t>& image, size_t piece = 1000) {
  ImageChecks checks;
  for (size_t at = 0; at < image.size(); at += piece) checks.Add(image.data() + at, std::min(piece, image.size() - at));
  checks.Finish();
  return checks;
}

// A bus whose offset bit `bit` never goes high: every byte is read from its twin.
std::vector<uint8_t> Open(std::vector<uint8_t> image, int bit) {
  for (size_t i = 0; i < image.size(); ++i) image[i] = image[i & ~(size_t{1} << bit)];
  return image;
}

TEST(ImageChecks, EachLineFaultShowsAndARandomImageShowsNone) {
  const std::vector<uint8_t> rom = testing::RandomBytes(0x10000, 7);
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> image;
    uint8_t constant, value;
    std::vector<std::pair<int, int>> equal;
    uint32_t mirrored;
  } cases[] = {
      {"clean", [&] { return rom; }, 0, 0, {}, 0},
      {"D3 stuck at 1",
       [&] {
         auto v = rom;
         for (auto& b : v) b |= 0x08;
         return v;
       },
       0x08, 0x08, {}, 0},
      {"D6 stuck at 0",
       [&] {
         auto v = rom;
         for (auto& b : v) b &= 0xBF;
         return v;
       },
       0x40, 0x00, {}, 0},
      {"D2 and D5 shorted",
       [&] {
         auto v = rom;
         for (auto& b : v) b = (b & 0x24) == 0x24 ? b : uint8_t(b & ~0x24);
         return v;
       },
       0, 0, {{2, 5}}, 0},
      {"A0 open", [&] { return Open(rom, 0); }, 0, 0, {}, 1u << 0},
      {"A7 open", [&] { return Open(rom, 7); }, 0, 0, {}, 1u << 7},
      {"A12 open", [&] { return Open(rom, 12); }, 0, 0, {}, 1u << 12},
      {"A15 open", [&] { return Open(rom, 15); }, 0, 0, {}, 1u << 15},
      {"A11 and A14 open", [&] { return Open(Open(rom, 11), 14); }, 0, 0, {}, 1u << 11 | 1u << 14},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{333}, size_t{4096}, size_t{0x10000}}) {
      SCOPED_TRACE(Format("%s, pieces of %zu", c.what, piece));
      const ImageChecks checks = ChecksOf(c.image(), piece);
      EXPECT_EQ(checks.ConstantBits(), c.constant);
      EXPECT_EQ(checks.ConstantValue() & c.constant, c.value);
      EXPECT_EQ(checks.EqualPairs(), c.equal);
      EXPECT_EQ(checks.MirroredBits(), c.mirrored);
      uint8_t value = 0;
      EXPECT_FALSE(checks.AllOneValue(value));
    }
  }
}

TEST(ImageChecks, OneValueBanksAndShortImages) {
  std::vector<uint8_t> rom = testing::RandomBytes(0x10000, 9);
  std::memset(&rom[0x8000], 0xFF, 0x4000);  // a padding bank
  const ImageChecks checks = ChecksOf(rom);
  uint8_t value = 0;
  EXPECT_TRUE(checks.OneValue(0x8000, 0x4000, value));
  EXPECT_EQ(value, 0xFF);
  EXPECT_FALSE(checks.OneValue(0x4000, 0x4000, value));
  EXPECT_FALSE(checks.OneValue(0x7000, 0x2000, value));  // half padding
  EXPECT_EQ(checks.MirroredBits(), 0u);

  // Not whole blocks: the high bits are not claimed, the low ones still are.
  std::vector<uint8_t> odd = Open(testing::RandomBytes(3 * 4096 + 100, 3), 2);
  const ImageChecks oddChecks = ChecksOf(odd, 777);
  EXPECT_EQ(oddChecks.MirroredBits(), 1u << 2);
  const ImageChecks blank = ChecksOf(std::vector<uint8_t>(5000, 0x00));
  EXPECT_TRUE(blank.AllOneValue(value));
  EXPECT_EQ(value, 0x00);
  EXPECT_EQ(blank.ConstantBits(), 0xFF);
  EXPECT_EQ(ChecksOf({}).Size(), 0u);
}

TEST(SampledLines, JudgedOnlyOnEnoughBytesThatAreNotPadding) {
  std::vector<uint8_t> sample = testing::RandomBytes(64, 5);
  EXPECT_TRUE(JudgeSampledLines(sample).judged);
  EXPECT_EQ(JudgeSampledLines(sample).constant, 0);
  EXPECT_TRUE(JudgeSampledLines(sample).equal.empty());
  for (auto& b : sample) b &= 0xEF;  // D4 stuck at 0
  EXPECT_EQ(JudgeSampledLines(sample).constant, 0x10);
  EXPECT_EQ(JudgeSampledLines(sample).value & 0x10, 0);
  // Mostly padding: too few bytes to say anything of the lines.
  std::vector<uint8_t> padded(200, 0xFF);
  for (int i = 0; i < 20; ++i) padded[size_t(i) * 7] = uint8_t(0x10 + i);
  EXPECT_FALSE(JudgeSampledLines(padded).judged);
}

// A two-pin toy edge: data line n at pin 40 + n, address line n at pin n.
CartridgeEdge ToyEdge() {
  CartridgeEdge edge;
  edge.connector = "toy edge";
  edge.data = [](int, int bit) { return EdgeSignal{Format("D%d", bit), Format("pin %d", 40 + bit)}; };
  edge.dataBus = {"D0-D7 (pins 40-47 of the toy edge)", "D0-D7 (pins 40-47 of the toy edge)"};
  return edge;
}

ImageView ToyView() {
  ImageView view;
  view.what = "the ROM";
  view.address = [](int bit) { return EdgeSignal{Format("A%d", bit), Format("pin %d", bit)}; };
  view.mustVary.push_back({0, 0x4000, "bank 0"});
  return view;
}

class VerdictTest : public ::testing::Test {
 protected:
  ~VerdictTest() override { TheSettings().RequireDatMatch = false; }
  FakeHost host;
  RunVerdict verdict{ToyEdge()};
};

TEST_F(VerdictTest, ACleanImageClosesWithNoFaultSeen) {
  verdict.CheckRom(host, 1, ChecksOf(testing::RandomBytes(0x8000, 1)), ToyView());
  EXPECT_FALSE(verdict.Doubtful());
  EXPECT_EQ(verdict.ClosingText(true), "Contacts: no fault seen\r\n");
  EXPECT_EQ(verdict.ClosingText(false), "");
  EXPECT_EQ(host.Pane(1), "");
}

TEST_F(VerdictTest, FindingsNameTheLineAndItsPin) {
  std::vector<uint8_t> rom = Open(testing::RandomBytes(0x8000, 2), 13);
  for (auto& b : rom) b |= 0x02;
  verdict.CheckRom(host, 1, ChecksOf(rom), ToyView());
  EXPECT_TRUE(verdict.Doubtful());
  EXPECT_EQ(host.Pane(1),
            "Content check: D1 is 1 in every byte of the ROM.\r\n"
            "Content check: every byte of the ROM with A13 set equals the byte with A13 clear: an address line may "
            "be open, or the cartridge is smaller than the header says.\r\n");
  EXPECT_EQ(verdict.ClosingText(false),
            "Contacts:\r\n"
            "  D1 (pin 41 of the toy edge): 1 in every byte of the ROM (stuck, or not connected)\r\n"
            "  A13 (pin 13 of the toy edge): the two halves it selects read the same (open?)\r\n");
}

TEST_F(VerdictTest, ThreeShortedLinesAreOneGroupAndAOneValueBankIsNamed) {
  std::vector<uint8_t> rom = testing::RandomBytes(0x8000, 4);
  for (auto& b : rom) b = (b & 0x13) == 0x13 ? b : uint8_t(b & ~0x13);
  std::vector<uint8_t> blankBank = testing::RandomBytes(0x8000, 5);
  std::memset(blankBank.data(), 0xFF, 0x4000);
  verdict.CheckRom(host, 1, ChecksOf(rom), ToyView());
  verdict.CheckRom(host, 1, ChecksOf(blankBank), ToyView());
  EXPECT_EQ(host.Pane(1),
            "Content check: D0, D1 and D4 agree in every byte of the ROM.\r\n"
            "Content check: bank 0 of the ROM reads FF in every byte.\r\n");
}

TEST_F(VerdictTest, ReReadBitsAreCountedPerLine) {
  verdict.NoteReread(0, SettleByte({0x40, 0x00}, [] { return uint8_t{0x40}; }));
  verdict.NoteReread(0, SettleByte({0x41, 0x01}, [] { return uint8_t{0x01}; }));
  EXPECT_FALSE(verdict.Doubtful());  // re-reads that settled are no doubt
  EXPECT_EQ(verdict.ClosingText(true),
            "Contacts:\r\n"
            "  D6 (pin 46 of the toy edge): differed in 2 of 2 re-read bytes\r\n");
}

TEST_F(VerdictTest, ADatMatchOutweighsContentButNotACartridgeThatMoved) {
  verdict.CheckRom(host, 1, ChecksOf(Open(testing::RandomBytes(0x8000, 6), 14)), ToyView());
  ASSERT_TRUE(verdict.Doubtful());
  verdict.NoteDats(host, 1, {true, true, false});
  EXPECT_FALSE(verdict.Doubtful());
  EXPECT_EQ(verdict.ClosingText(true).rfind(
                "The DAT match vouches for the dump: the content findings above do not count against it.\r\n"
                "Contacts:\r\n",
                0),
            0u);
  verdict.Add(host, 1, {FindingKind::Cartridge, "The cartridge moved.", {"reseat it"}});
  EXPECT_TRUE(verdict.Doubtful());
}

TEST_F(VerdictTest, DatVerdictsThatMakeARunDoubtful) {
  struct Case {
    const char* what;
    DatOutcome dats;
    bool require, doubtful;
    const char* line;
  } cases[] = {
      {"a bad dump", {true, false, true}, false, true, ""},
      {"a good and a bad entry", {true, true, true}, false, false, ""},
      {"no match, none required", {true, false, false}, false, false, ""},
      {"no match, one required", {true, false, false}, true, true,
       "No DAT entry matches the dump, and a match was required (--require-match).\r\n"},
      {"no DAT, a match required", {false, false, false}, true, true,
       "No DAT file is loaded, and a DAT match was required (--require-match).\r\n"},
      {"a match, one required", {true, true, false}, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost h;
    RunVerdict v{ToyEdge()};
    TheSettings().RequireDatMatch = c.require;
    v.NoteDats(h, 1, c.dats);
    EXPECT_EQ(v.Doubtful(), c.doubtful);
    EXPECT_EQ(h.Pane(1), c.line);
  }
}

// The summary leads with the cause: a cartridge that moved, then what the bytes show, then
// the database's word, and a checksum (which any of them explains) last; its contact line is
// the leading finding's, then the count of the others.
TEST_F(VerdictTest, TheSummaryLeadsWithTheCauseNotItsEcho) {
  verdict.Add(host, 1, {FindingKind::Checksum, "Warning: checksum is wrong", {"D0-D7: does not add up"}});
  verdict.Add(host, 1, {FindingKind::Note, "Read twice.", {}});
  verdict.Add(host, 1, {FindingKind::Content, "Content check: A13 mirrors.", {"A13: open?", "A14: open?"}});
  verdict.Add(host, 1, {FindingKind::Cartridge, "The cartridge moved.", {}});
  DumpSummary facts;
  facts.dat = DatVerdict::NoDatabase;
  verdict.NoteReport(host, 1, facts);
  const DumpSummary s = verdict.Summary();
  EXPECT_TRUE(s.doubtful);
  EXPECT_EQ(s.tone, VerdictTone::Doubtful);
  EXPECT_EQ(s.reasons,
            (std::vector<std::string>{"The cartridge moved.", "Content check: A13 mirrors.", "Warning: checksum is wrong"}));
  EXPECT_EQ(s.contacts, "Contacts: A13: open? (and 2 more in the full report)");
  // The report's own Contacts section keeps the order the lines were seen in.
  EXPECT_EQ(verdict.ClosingText(true), "Contacts:\r\n  D0-D7: does not add up\r\n  A13: open?\r\n  A14: open?\r\n");
}

TEST_F(VerdictTest, ClosingADoubtfulRunAsksAndSaysSo) {
  verdict.Add(host, 1, {FindingKind::Content, "Content check: something.", {"D0: something"}});
  verdict.Close(host, 1, nullptr, true);
  EXPECT_EQ(host.Events(), std::vector<std::string>{"doubtful"});
  EXPECT_TRUE(host.Boxes().empty());  // no file, no question
  FakeHost clean;
  RunVerdict none{ToyEdge()};
  none.Close(clean, 1, nullptr, true);
  EXPECT_TRUE(clean.Events().empty());
  EXPECT_EQ(clean.Pane(1), "Contacts: no fault seen\r\n");
}

TEST(RamChecks, BlankAndTwiceKeptSavesAreNoDoubtButAnOpenLineIs) {
  ImageView view = ToyView();
  view.what = "the battery RAM";
  view.mustVary.clear();
  struct Case {
    const char* what;
    std::vector<uint8_t> ram;
    std::function<bool(int)> open;
    bool doubtful;
    const char* line;
  } cases[] = {
      {"blank", std::vector<uint8_t>(0x2000, 0xFF), {}, false,
       "The battery RAM reads FF in every cell (blank, or never written).\r\n"},
      {"kept twice", Open(testing::RandomBytes(0x2000, 8), 12), [](int) { return false; }, false,
       "The battery RAM holds the same bytes in both halves A12 selects: the game keeps its save twice (a cell "
       "written there did not show in the other half).\r\n"},
      {"open", Open(testing::RandomBytes(0x2000, 8), 12), [](int) { return true; }, true,
       "Content check: every byte of the battery RAM with A12 set equals the byte with A12 clear: a cell written "
       "there showed in the other half too, so the line is open.\r\n"},
      {"sparse", [] {
         std::vector<uint8_t> v(0x2000, 0x00);
         v[0x123] = 0x42;
         v[0x1F00] = 0x17;
         return v;
       }(), {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost h;
    RunVerdict v{ToyEdge()};
    v.CheckRam(h, 1, ChecksOf(c.ram), view, 0xFF, c.open);
    EXPECT_EQ(v.Doubtful(), c.doubtful);
    EXPECT_EQ(h.Pane(1), c.line);
  }
}

}  // namespace
}  // namespace ostrel
