// The report at the end of dumps and saves: digests checked against Python's zlib and
// hashlib on the written file, and the DAT verdicts with DATs that Python writes from
// the bench's own cartridge images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "SnesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "digests/DatFile.h"
#include "digests/DumpDigest.h"
#include "text/Format.h"
#include "text/TimeText.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::LowerTempDir;
using testing::OperationHarness;

// Runs python3 with `script` and the arguments; its standard output.
std::string Python(const std::string& script, const std::vector<std::string>& args) {
  std::string command = "python3 -c '" + script + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(p), 0) << command;
  return out;
}

// "SIZE CRC32 MD5 SHA1 SHA256" of FILE after SKIP bytes, computed by Python alone.
const char* kDigestScript =
    "import sys, zlib, hashlib\n"
    "d = open(sys.argv[1], \"rb\").read()[int(sys.argv[2]):]\n"
    "print(len(d), \"%08x\" % (zlib.crc32(d) & 0xffffffff), hashlib.md5(d).hexdigest(),\n"
    "      hashlib.sha1(d).hexdigest(), hashlib.sha256(d).hexdigest())\n";

// The report lines for FILE after SKIP bytes as Python sees them.
std::string ExpectedLines(const std::string& file, uint64_t skip, const std::string& first) {
  const std::string out = Python(kDigestScript, {file, std::to_string(skip)});
  char size[32], crc[16], md5[40], sha1[48], sha256[72];
  if (std::sscanf(out.c_str(), "%31s %15s %39s %47s %71s", size, crc, md5, sha1, sha256) != 5) return "?";
  return Format(first.c_str(), size) + Format("CRC32: %s\r\nMD5: %s\r\nSHA-1: %s\r\nSHA-256: %s\r\n", crc, md5,
                                              sha1, sha256);
}

// Writes a Logiqx DAT naming GAME for the bytes of FILE after SKIP (optionally with a
// SHA-1 of zeros), computed by Python.
const char* kDatScript =
    "import sys, zlib, hashlib\n"
    "out, dat, game, path, skip, sha = sys.argv[1:7]\n"
    "d = open(path, \"rb\").read()[int(skip):]\n"
    "s = hashlib.sha1(d).hexdigest() if sha == \"real\" else \"0\" * 40\n"
    "rows = \"\".join(\"<game name=\\\"Filler %d\\\"><rom name=\\\"f%d.bin\\\" size=\\\"%d\\\" crc=\\\"%08x\\\" sha1=\\\"%040x\\\"/></game>\\n\" % (i, i, len(d), i, i) for i in range(50))\n"
    "open(out, \"w\").write(\"<?xml version=\\\"1.0\\\"?>\\n<datafile><header><name>%s</name></header>\\n%s<game name=\\\"%s\\\"><rom name=\\\"x.bin\\\" size=\\\"%d\\\" crc=\\\"%08x\\\" md5=\\\"%s\\\" sha1=\\\"%s\\\"/></game>\\n</datafile>\\n\" % (dat, rows, game, len(d), zlib.crc32(d) & 0xffffffff, hashlib.md5(d).hexdigest(), s))\n";

void WriteDat(const std::string& out, const std::string& datName, const std::string& game,
              const std::string& source, uint64_t skip, bool realSha1 = true) {
  Python(kDatScript, {out, datName, game, source, std::to_string(skip), realSha1 ? "real" : "zero"});
}

// Writes a Logiqx DAT whose entries, in this order, all list the bytes of FILE: each
// argument "GAME|STATUS" (an empty status for a good dump).
const char* kDatEntriesScript =
    "import sys, zlib, hashlib\n"
    "out, dat, path = sys.argv[1:4]\n"
    "d = open(path, \"rb\").read()\n"
    "rows = \"\"\n"
    "for e in sys.argv[4:]:\n"
    "    game, status = e.split(\"|\")\n"
    "    st = (\" status=\\\"%s\\\"\" % status) if status else \"\"\n"
    "    rows += \"<game name=\\\"%s\\\"><rom name=\\\"x.bin\\\" size=\\\"%d\\\" crc=\\\"%08x\\\" sha1=\\\"%s\\\"%s/></game>\\n\" % (game, len(d), zlib.crc32(d) & 0xffffffff, hashlib.sha1(d).hexdigest(), st)\n"
    "open(out, \"w\").write(\"<?xml version=\\\"1.0\\\"?>\\n<datafile><header><name>%s</name></header>\\n%s</datafile>\\n\" % (dat, rows))\n";

void WriteDatEntries(const std::string& out, const std::string& datName, const std::string& source,
                     std::vector<std::string> entries) {
  entries.insert(entries.begin(), {out, datName, source});
  Python(kDatEntriesScript, entries);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class DumpReportTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing::PinTime();
    TheSettings().SetDatPath(dir.Path("no-dats-here"));
  }
  void TearDown() override {
    SetTimeTextSourceForTesting({});
    TheSettings().SetDatPath("");
  }

  // NES mapper 0, saved with `header` (false: raw) and `trainer`.
  std::string SaveNes(const sim::NesImage& image, const std::string& name, bool header = true,
                      bool trainer = false) {
    testing::NesBench bench(image);
    bench.Untraced();
    testing::SetNesBoxes(host, 0);  // every value probed on the cartridge
    host.SetChecked(IDC_NES_RAW, !header);
    host.SetChecked(IDC_NES_TRAINER, trainer);
    host.SetText(IDC_NES_FILENAME, dir.Path(name));
    EXPECT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyOnce))) << host.Pane(IDC_NES_STATUS);
    return host.Pane(IDC_NES_STATUS);
  }
  std::string SaveSnes(std::unique_ptr<sim::SnesCartridge> cartridge, const std::string& name, int code = kSnesSave) {
    testing::SnesBench bench(std::move(cartridge));
    bench.Fixture().Card().SetTrace(nullptr);
    host.SetText(code == kSnesSave ? IDC_SNES_IMAGE_FILE : IDC_SNES_SRAM_FILE, dir.Path(name));
    OperationHarness run(host, SnesFamily());
    EXPECT_TRUE(run.Run(code, SnesOperationJob(code, VerifyRequestOf(host)))) << host.Pane(IDC_SNES_STATUS);
    return host.Pane(IDC_SNES_STATUS);
  }
  std::string SaveGb(const std::vector<uint8_t>& rom, const std::string& name, int code = kGbSave) {
    testing::BenchFixture bench("gb:empty");
    bench.Card().SetTrace(nullptr);
    std::string error;
    auto cart = sim::MakeGbCartridge(rom, error);
    EXPECT_TRUE(cart) << error;
    if (code == kGbSaveSram && cart) {
      std::vector<uint8_t> ram(cart->RamSize());
      for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(i * 7 + (i >> 8));
      cart->LoadRamImage(ram);
    }
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetText(code == kGbSave ? IDC_GB_IMAGE_FILE : IDC_GB_SRAM_FILE, dir.Path(name));
    OperationHarness run(host, GbOperationFamily());
    EXPECT_TRUE(run.Run(code, GbOperationJob(code, VerifyRequestOf(host)))) << host.Pane(IDC_GB_STATUS);
    return host.Pane(IDC_GB_STATUS);
  }

  FakeHost host;
  LowerTempDir dir;
};

TEST_F(DumpReportTest, DigestsEqualPythonsForEveryDumpAndSave) {
  struct Case {
    const char* what;
    std::function<std::string(DumpReportTest&)> run;
    const char* file;
    uint64_t headerBytes;  // 0: no second digest
  };
  const Case cases[] = {
      {"NES iNES", [](DumpReportTest& t) { return t.SaveNes(sim::MakeNesDemo(0, 16, 8), "a.nes"); }, "a.nes", 16},
      {"NES with trainer",
       [](DumpReportTest& t) { return t.SaveNes(sim::MakeNesDemo(0, 16, 8), "b.nes", true, true); }, "b.nes",
       16 + 512},
      {"NES raw", [](DumpReportTest& t) { return t.SaveNes(sim::MakeNesDemo(0, 16, 8), "c.nes", false); }, "c.nes",
       0},
      // Bigger than the digest's 64 kB block, so blocks are drained along the way.
      {"SNES ROM", [](DumpReportTest& t) { return t.SaveSnes(sim::MakeSnesDemoCartridge({false, 256, 8}), "d.smc"); },
       "d.smc", 0},
      {"SNES static RAM",
       [](DumpReportTest& t) {
         return t.SaveSnes(sim::MakeSnesDemoCartridge({true, 64, 8}), "e.srm", kSnesSaveSram);
       },
       "e.srm", 0},
      {"Game Boy ROM", [](DumpReportTest& t) { return t.SaveGb(sim::GbDemoRom({0x01, 0x00, 0x00}), "f.gb"); },
       "f.gb", 0},
      {"Game Boy static RAM",
       [](DumpReportTest& t) { return t.SaveGb(sim::GbDemoRom({0x03, 0x00, 0x02}), "g.grm", kGbSaveSram); },
       "g.grm", 0},
  };
  for (const Case& c : cases) {
    host = FakeHost();
    const std::string pane = c.run(*this);
    const std::string file = dir.Path(c.file);
    // The summary's first line ends with the size; the digests follow it.
    const std::string whole = ExpectedLines(file, 0, "; %s bytes\r\n");
    EXPECT_NE(pane.find(whole), std::string::npos) << c.what << "\n" << whole << "\n" << pane;
    if (c.headerBytes > 0) {
      const std::string first = c.headerBytes == 16 ? "Without the 16-byte header: %s bytes\r\n"
                                                    : "Without the 16-byte header and the 512-byte trainer: %s bytes\r\n";
      const std::string rom = ExpectedLines(file, c.headerBytes, first);
      EXPECT_NE(pane.find(whole + rom), std::string::npos) << c.what << "\n" << rom << "\n" << pane;
    } else {
      EXPECT_EQ(pane.find("Without"), std::string::npos) << c.what;
    }
    // A missing DAT path says so in one line; a static RAM save is never matched.
    const bool ram = std::string(c.file).ends_with("rm");
    EXPECT_EQ(pane.find("no such file or folder") != std::string::npos, !ram) << c.what;
    EXPECT_EQ(pane.find("not in the loaded databases"), std::string::npos) << c.what;
  }
}

TEST(DumpDigestTest, AnyWayOfFeedingGivesPythonsDigests) {
  // Odd piece sizes across the block size, with and without skipped leading bytes.
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 2654435761u) >> 13);
  LowerTempDir dir;
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("data.bin"), data));
  for (uint64_t skip : {uint64_t(0), uint64_t(1), uint64_t(528), uint64_t(70000)}) {
    const std::string expected = Python(kDigestScript, {dir.Path("data.bin"), std::to_string(skip)});
    for (size_t piece : {size_t(1), size_t(4095), size_t(65536), size_t(131071)}) {
      JobFile file;
      DumpWatch watch(file, skip);
      for (size_t at = 0; at < data.size(); at += piece)
        watch.Written(data.data() + at, std::min(piece, data.size() - at));
      const DigestResult r = watch.Rom();
      const std::string got = Format("%llu %08x ", static_cast<unsigned long long>(r.size), r.crc32) +
                              HexText(r.md5) + " " + HexText(r.sha1) + " " + HexText(r.sha256) + "\n";
      EXPECT_EQ(got, expected)
          << "skip " << skip << " piece " << piece;
    }
  }
}

TEST_F(DumpReportTest, ADatMadeFromTheBenchImageMatchesItsDumpByName) {
  // NES: the DAT lists the ROM without its header, as the preservation DATs do.
  const sim::NesImage nes = sim::MakeNesDemo(0, 16, 8);
  std::vector<uint8_t> nesRom = nes.prg;
  nesRom.insert(nesRom.end(), nes.chr.begin(), nes.chr.end());
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("nes.bin"), nesRom));
  WriteDat(dir.Path("nes.dat"), "Bench - NES", "Demo Cart (World)", dir.Path("nes.bin"), 0);
  TheSettings().SetDatPath(dir.Path("nes.dat"));
  EXPECT_NE(SaveNes(nes, "n.nes").find("matches: Demo Cart (World) (Bench - NES)\r\n"), std::string::npos)
      << host.Pane(IDC_NES_STATUS);

  // SNES and Game Boy: the DAT lists the whole ROM.
  const std::vector<uint8_t> snes = sim::MakeSnesDemoRom({true, 256, 0});
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("snes.bin"), snes));
  WriteDat(dir.Path("snes.dat"), "Bench - SNES", "Super Demo (Japan)", dir.Path("snes.bin"), 0);
  TheSettings().SetDatPath(dir.Path("snes.dat"));
  host = FakeHost();
  EXPECT_NE(SaveSnes(sim::MakeSnesCartridge(true, snes, 0), "s.smc").find(
                "matches: Super Demo (Japan) (Bench - SNES)\r\nChecksum OK!\r\n"),
            std::string::npos)
      << host.Pane(IDC_SNES_STATUS);

  const std::vector<uint8_t> gb = sim::GbDemoRom({0x01, 0x00, 0x00});
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("gb.bin"), gb));
  WriteDat(dir.Path("gb.dat"), "Bench - GB", "Pocket Demo (Europe)", dir.Path("gb.bin"), 0);
  TheSettings().SetDatPath(dir.Path("gb.dat"));
  host = FakeHost();
  EXPECT_NE(SaveGb(gb, "g.gb").find("matches: Pocket Demo (Europe) (Bench - GB)\r\n"), std::string::npos)
      << host.Pane(IDC_GB_STATUS);
}

// Every matching entry is named, in the DAT's order; a known bad dump makes the run
// doubtful unless a good entry matches as well; a DAT match outweighs what the
// content checks saw; with a match required, none is doubtful.
TEST_F(DumpReportTest, DatVerdictsNameEveryEntryAndWeighTheRun) {
  std::vector<uint8_t> gb = sim::GbDemoRom({0x01, 0x01, 0x00});
  // Its upper 32 kB repeat the lower, its global checksum left as it was: a content
  // finding and a checksum warning, both of which a DAT entry outweighs.
  std::copy(gb.begin(), gb.begin() + 0x8000, gb.begin() + 0x8000);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("gb.bin"), gb));
  const auto doubtful = [this] {
    for (const std::string& e : host.Events())
      if (e == "doubtful") return true;
    return false;
  };
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    bool require;
    std::string lines;
    bool doubtful;
    std::string verdict;  // the summary's verdict line
  } cases[] = {
      {"duplicates in file order", {"Zeta (Europe)|", "Alpha (USA)|"}, false,
       "matches: Zeta (Europe) (Bench - GB)\r\nmatches: Alpha (USA) (Bench - GB)\r\n", false,
       "Verdict: good: matches Zeta (Europe) (Bench - GB)\r\n"},
      {"a bad dump", {"Pocket Demo (Europe) [b]|baddump"}, false,
       "matches a known bad dump: Pocket Demo (Europe) [b] (Bench - GB)\r\n", true,
       "Verdict: bad: matches a known bad dump: Pocket Demo (Europe) [b] (Bench - GB)\r\n"},
      {"a bad dump and a good one", {"Pocket Demo (Europe) [b]|baddump", "Pocket Demo (Europe)|"}, false,
       "matches a known bad dump: Pocket Demo (Europe) [b] (Bench - GB)\r\nmatches: Pocket Demo (Europe) (Bench - "
       "GB)\r\n",
       false, "Verdict: good: matches Pocket Demo (Europe) (Bench - GB)\r\n"},
      {"a match required and found", {"Pocket Demo (Europe)|"}, true, "matches: Pocket Demo (Europe) (Bench - GB)\r\n",
       false, "Verdict: good: matches Pocket Demo (Europe) (Bench - GB)\r\n"},
      {"a match required, none found", {}, true,
       "not in the loaded databases (0 entries in 1 DAT): a bad dump or an unknown cartridge\r\n", true,
       // Three findings: the mirror leads, the missing match and the checksum follow.
       "Verdict: doubtful: Content check: every byte of the ROM with ROM bank bit 1 set equals the byte with ROM "
       "bank bit 1 clear: an address line may be open, or the cartridge is smaller than the header says (and 2 more "
       "findings in the full report)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = FakeHost();
    WriteDatEntries(dir.Path("gb.dat"), "Bench - GB", dir.Path("gb.bin"), c.entries);
    TheSettings().SetDatPath(dir.Path("gb.dat"));
    TheSettings().RequireDatMatch = c.require;
    std::filesystem::remove(dir.Path("g.gb"));
    std::filesystem::remove(dir.Path("g.gb.partial"));
    const std::string pane = SaveGb(gb, "g.gb");
    TheSettings().RequireDatMatch = false;
    EXPECT_NE(pane.find(c.lines), std::string::npos) << pane;
    EXPECT_NE(pane.find("\r\n" + c.verdict), std::string::npos) << pane;
    EXPECT_EQ(doubtful(), c.doubtful) << pane;
    EXPECT_EQ(std::filesystem::exists(dir.Path("g.gb")), !c.doubtful);
    EXPECT_EQ(std::filesystem::exists(dir.Path("g.gb.partial")), c.doubtful);
    // The mirror was seen either way; a good entry outweighs it.
    EXPECT_NE(pane.find("with ROM bank bit 1 set equals the byte with ROM bank bit 1 clear"), std::string::npos) << pane;
    const bool vouched = pane.find("The DAT match vouches for the dump") != std::string::npos;
    EXPECT_EQ(vouched, pane.find("matches: ") != std::string::npos) << pane;
    if (c.require && c.entries.empty()) {
      EXPECT_NE(pane.find("No DAT entry matches the dump, and a match was required (--require-match).\r\n"),
                std::string::npos)
          << pane;
    }
  }
}

TEST_F(DumpReportTest, OneWrongByteOrAWrongSha1DoesNotMatch) {
  const std::vector<uint8_t> gb = sim::GbDemoRom({0x01, 0x00, 0x00});
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("gb.bin"), gb));
  WriteDat(dir.Path("gb.dat"), "Bench - GB", "Pocket Demo (Europe)", dir.Path("gb.bin"), 0);
  TheSettings().SetDatPath(dir.Path("gb.dat"));
  const std::string verdict = "not in the loaded databases (51 entries in 1 DAT): a bad dump or an unknown cartridge\r\n";
  // The cartridge differs from the listed ROM in one byte outside the header.
  std::vector<uint8_t> worn = gb;
  worn[0x3000] ^= 0x10;
  std::string pane = SaveGb(worn, "worn.gb");
  EXPECT_EQ(pane.find("matches:"), std::string::npos) << pane;
  EXPECT_NE(pane.find(verdict), std::string::npos) << pane;
  // Size and CRC32 alone are not enough: the entry's SHA-1 must agree too.
  WriteDat(dir.Path("crc-only.dat"), "Bench - GB", "Pocket Demo (Europe)", dir.Path("gb.bin"), 0, false);
  TheSettings().SetDatPath(dir.Path("crc-only.dat"));
  host = FakeHost();
  pane = SaveGb(gb, "good.gb");
  EXPECT_EQ(pane.find("matches:"), std::string::npos) << pane;
  EXPECT_NE(pane.find(verdict), std::string::npos) << pane;
}

TEST_F(DumpReportTest, ABadDatIsReportedAndTheDumpStillCompletes) {
  const std::vector<uint8_t> gb = sim::GbDemoRom({0x01, 0x00, 0x00});
  ::mkfifo(dir.Path("pipe.dat").c_str(), 0600);  // never opened for writing: reading it would hang
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the DAT path
    std::string line;
  };
  const Case cases[] = {
      {"cut short",
       [&] {
         WriteText(dir.Path("cut.dat"), "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"A\"><rom name=");
         return dir.Path("cut.dat");
       },
       "DAT \"" + dir.Path("cut.dat") + "\" not loaded: not well-formed XML at line 3 ("},
      {"not a DAT",
       [&] {
         WriteText(dir.Path("other.xml"), "<?xml version=\"1.0\"?><catalog><game name=\"A\"/></catalog>");
         return dir.Path("other.xml");
       },
       "DAT \"" + dir.Path("other.xml") + "\" not loaded: not a Logiqx XML DAT (no <datafile> element)\r\n"},
      {"binary", [&] {
         testing::WriteFileBytes(dir.Path("bin.dat"), gb);
         return dir.Path("bin.dat");
       },
       "DAT \"" + dir.Path("bin.dat") + "\" not loaded: not well-formed XML"},
      {"a FIFO", [&] { return dir.Path("pipe.dat"); },
       "DAT \"" + dir.Path("pipe.dat") + "\" not loaded: not a regular file\r\n"},
      {"missing", [&] { return dir.Path("gone.dat"); },
       "DAT \"" + dir.Path("gone.dat") + "\" not loaded: no such file or folder\r\n"},
      {"too big",
       [&] {
         const std::string big = dir.Path("big.dat");
         WriteText(big, "<datafile/>");
         EXPECT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxDatBytes + 1)), 0);  // sparse: no disk taken
         return big;
       },
       "DAT \"" + dir.Path("big.dat") + "\" not loaded: too big for a DAT (268435457 bytes, at most 268435456)\r\n"},
      // Files whose content is not the size they said when opened, as a DAT cut short
      // or written on while it is read: the kernel's own files are such files.
      {"ends before its size", [] { return std::string("/sys/devices/system/cpu/online"); },
       "DAT \"/sys/devices/system/cpu/online\" not loaded: changed size while it was read\r\n"},
      {"goes on past its size", [] { return std::string("/proc/self/status"); },
       "DAT \"/proc/self/status\" not loaded: changed size while it was read\r\n"},
      {"unreadable entries",
       [&] {
         WriteText(dir.Path("sizes.dat"),
                   "<datafile><game name=\"A\"><rom name=\"a\" size=\"big\" crc=\"12345678\"/>"
                   "<rom name=\"b\" size=\"4\" crc=\"xyz\"/><rom name=\"c\" size=\"4\" crc=\"0badf00d\"/></game>"
                   "</datafile>");
         return dir.Path("sizes.dat");
       },
       "DAT \"" + dir.Path("sizes.dat") + "\": 2 entries without a readable size or crc left out\r\n"
       "not in the loaded databases (1 entries in 1 DAT)"},
  };
  for (const Case& c : cases) {
    TheSettings().SetDatPath(c.make());
    host = FakeHost();
    const std::string name = std::string("x") + std::to_string(&c - cases) + ".gb";
    const std::string pane = SaveGb(gb, name);
    EXPECT_TRUE(testing::ReadFileBytes(dir.Path(name)) == gb) << c.what;
    EXPECT_NE(pane.find(c.line), std::string::npos) << c.what << "\n" << pane;
    EXPECT_NE(pane.find("Checksum OK!\r\n" + testing::kNoFaultSeen + "\r\nSummary: "), std::string::npos)
        << c.what << "\n" << pane;
    EXPECT_TRUE(pane.ends_with(testing::CleanSummaryEnd(dir.Path(name)) + "\r\n-------- Saving finished at 12:00:00 --------\r\n"))
        << c.what << "\n" << pane;
  }
}

TEST_F(DumpReportTest, AFolderOfDats) {
  // Two DATs (one of them with <machine> entries), a malformed one, a folder that is
  // named like a DAT and a text file that is not one: the second DAT matches.
  const std::vector<uint8_t> gb = sim::GbDemoRom({0x01, 0x00, 0x00});
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("gb.bin"), gb));
  const std::string folder = dir.Path("dats");
  std::filesystem::create_directories(folder + "/old.dat");
  WriteText(folder + "/a.dat",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
            "\"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile><header><name>First</name></header>"
            "<machine name=\"M\"><rom name=\"m\" size=\"16\" crc=\"00000001\" sha1=\"" +
                std::string(40, '1') +
                "\"/><rom name=\"n\" size=\"16\" status=\"nodump\"/></machine></datafile>");
  WriteText(folder + "/b-broken.xml", "<datafile><game>");
  WriteText(folder + "/readme.txt", "not a DAT");
  WriteDat(folder + "/c.DAT", "Second", "Pocket Demo (Europe)", dir.Path("gb.bin"), 0);
  TheSettings().SetDatPath(folder);
  std::string pane = SaveGb(gb, "f.gb");
  EXPECT_NE(pane.find("DAT \"" + folder + "/b-broken.xml\" not loaded: not well-formed XML"), std::string::npos)
      << pane;
  EXPECT_NE(pane.find("DAT \"" + folder + "/old.dat\" not loaded: a folder, not a DAT file\r\n"),
            std::string::npos)
      << pane;
  EXPECT_EQ(pane.find("readme"), std::string::npos);
  EXPECT_EQ(pane.find("left out"), std::string::npos) << pane;  // a nodump entry is no fault
  EXPECT_NE(pane.find("matches: Pocket Demo (Europe) (Second)\r\n"), std::string::npos) << pane;
  // A <machine> entry matches like a <game> one.
  const DatCollection dats = LoadDats(folder);
  ASSERT_EQ(dats.dats.size(), 2u);
  DigestResult m;
  m.size = 16;
  m.crc32 = 1;
  m.sha1.fill(0x11);
  const std::optional<DatHit> hit = dats.Match(m);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rom->game, "M");
  EXPECT_EQ(hit->dat->name, "First");
  EXPECT_EQ(dats.Entries(), 52u);
}

TEST_F(DumpReportTest, ADatIsReadOnceUntilItChanges) {
  const std::string path = dir.Path("one.dat");
  const auto entry = [](const char* game) {
    return std::string("<datafile><game name=\"") + game + "\"><rom name=\"r\" size=\"1\" crc=\"00000000\"/></game></datafile>";
  };
  WriteText(path, entry("Before"));
  std::string error;
  const auto first = LoadDat(path, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(LoadDat(path, error), first);  // the same parse, not a new one
  // Rewritten with a new modification time: read again.
  WriteText(path, entry("Later!"));
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto second = LoadDat(path, error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(second, first);
  EXPECT_EQ(second->roms.at(0).game, "Later!");
}

// A DAT reached by several names is read and held once; the DATs held are bounded by
// their entries, the least recently used going first.
TEST_F(DumpReportTest, DatsAreHeldOnceWhateverTheirNamesAndWithinTheirBound) {
  const auto dat = [](int entries) {
    std::string text = "<datafile>";
    for (int i = 0; i < entries; ++i)
      text += Format("<game name=\"g%d\"><rom name=\"r\" size=\"%d\" crc=\"00000000\"/></game>", i, i + 1);
    return text + "</datafile>";
  };
  const std::string a = dir.Path("a.dat"), b = dir.Path("b.dat"), c = dir.Path("c.dat");
  WriteText(a, dat(10));
  WriteText(b, dat(20));
  WriteText(c, dat(30));
  ASSERT_EQ(::link(a.c_str(), dir.Path("a-hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink(a.c_str(), dir.Path("a-soft.dat").c_str()), 0);
  const size_t previous = SetDatCacheLimit(50);
  SetDatCacheLimit(0);  // empty to start with
  SetDatCacheLimit(50);
  std::string error;
  const auto first = LoadDat(a, error);
  ASSERT_TRUE(first) << error;
  for (const std::string& name : {dir.Path("a-hard.dat"), dir.Path("a-soft.dat"), dir.Path("./a.dat")})
    EXPECT_EQ(LoadDat(name, error), first) << name;
  EXPECT_EQ(DatCacheEntries(), 10u);
  const auto second = LoadDat(b, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(DatCacheEntries(), 30u);
  EXPECT_EQ(LoadDat(a, error), first);  // a is now the more recently used
  // 30 more would make 60: b, used least recently, goes.
  const auto third = LoadDat(c, error);
  ASSERT_TRUE(third) << error;
  EXPECT_EQ(DatCacheEntries(), 40u);
  EXPECT_EQ(LoadDat(a, error), first);
  EXPECT_NE(LoadDat(b, error), second);  // read anew
  // One bigger than the whole bound is read, used and not held.
  SetDatCacheLimit(5);
  EXPECT_EQ(DatCacheEntries(), 0u);
  const auto big = LoadDat(a, error);
  ASSERT_TRUE(big) << error;
  EXPECT_EQ(big->roms.size(), 10u);
  EXPECT_EQ(DatCacheEntries(), 0u);
  SetDatCacheLimit(previous);
}

TEST(DatFolderTest, TheDefaultFolderFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(DefaultDatFolder(), "/data/here/ostrel/dat/");
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG base-directory rules say
  EXPECT_EQ(DefaultDatFolder(), std::string(std::getenv("HOME")) + "/.local/share/ostrel/dat/");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultDatFolder(), std::string(std::getenv("HOME")) + "/.local/share/ostrel/dat/");
  // An empty or absent default folder says nothing at all.
  ::setenv("XDG_DATA_HOME", "/nonexistent-ostrel-test", 1);
  const DatCollection none = LoadDats("");
  EXPECT_TRUE(none.dats.empty());
  EXPECT_TRUE(none.problems.empty());
  if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace ostrel
