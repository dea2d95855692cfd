// The summary block every dump and save ends with, built from its facts: the verdict by
// the findings and the DATs' word, the lines a dialog and the terminal show, at most 15
// of them, and the same facts as JSON that Python reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "digests/DumpSummary.h"

namespace ostrel {
namespace {

DigestResult Digests(uint64_t size, uint8_t fill) {
  DigestResult d;
  d.size = size;
  d.crc32 = 0x01020304u * fill;
  d.md5.fill(fill);
  d.sha1.fill(uint8_t(fill + 1));
  d.sha256.fill(uint8_t(fill + 2));
  return d;
}

// A NES dump with its header: the longest block there is.
DumpSummary NesDump() {
  DumpSummary s;
  s.system = "NES";
  s.board = "mapper 4, MMC3 (TxROM)";
  s.file = Digests(196624, 0x11);
  s.romOffset = 16;
  s.rom = Digests(196608, 0x22);
  s.datSource = "/home/u/.local/share/ostrel/dat/";
  s.contacts = "Contacts: no fault seen";
  s.path = "/home/u/dumps/game.nes";
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) out.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "every line ends with \\r\\n";
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Case {
  const char* what;
  std::function<void(DumpSummary&)> make;  // changes to NesDump()
  bool terminal;
  std::vector<std::string> lines;  // each one of the block's lines
  std::vector<std::string> absent;  // the start of no line
  const char* tone;
};

TEST(DumpSummaryTest, TheVerdictAndTheLinesFollowTheFacts) {
  const Case cases[] = {
      {"no DAT loaded, every check passed", [](DumpSummary&) {}, false,
       {"Summary: NES, mapper 4, MMC3 (TxROM); no title in the header; 196624 bytes",
        "CRC32: 11223344", "Without the 16-byte header: 196608 bytes", "CRC32: 22446688",
        "Verdict: unconfirmed: every check passed, but no database is loaded to confirm the dump",
        "Database: none loaded; Logiqx XML DATs such as No-Intro's are read from /home/u/.local/share/ostrel/dat/ "
        "(or Preferences, DAT Files)",
        "Contacts: no fault seen", "Result: finished, and every check passed", "Written: /home/u/dumps/game.nes"},
       {"exit status"}, "unconfirmed"},
      {"the terminal names its exit status and --dat", [](DumpSummary&) {}, true,
       {"exit status 0: finished, and every check passed",
        "Database: none loaded; Logiqx XML DATs such as No-Intro's are read from /home/u/.local/share/ostrel/dat/ "
        "(or --dat FILE|DIR)"},
       {"Result:"}, "unconfirmed"},
      {"a match",
       [](DumpSummary& s) {
         s.dat = DatVerdict::Match;
         s.datEntry = "Demo (USA) (Bench - NES)";
       },
       false, {"Verdict: good: matches Demo (USA) (Bench - NES)"}, {"Database:"}, "good"},
      {"DATs loaded, none lists it",
       [](DumpSummary& s) {
         s.dat = DatVerdict::NotListed;
         s.datEntries = 51;
         s.datFiles = 2;
       },
       true,
       {"Verdict: unconfirmed: not in the loaded databases: a bad dump or an unknown cartridge",
        "Database: none of the 51 entries in 2 DATs from /home/u/.local/share/ostrel/dat/ matches (--dat FILE|DIR)"},
       {}, "unconfirmed"},
      {"a known bad dump",
       [](DumpSummary& s) {
         s.dat = DatVerdict::BadDump;
         s.datEntry = "Demo (USA) [b] (Bench - NES)";
         s.doubtful = true;
         s.exitStatus = 5;
       },
       true,
       {"Verdict: bad: matches a known bad dump: Demo (USA) [b] (Bench - NES)",
        "exit status 5: finished, but the result is doubtful"},
       {"Database:"}, "bad"},
      {"doubtful despite a match: the cartridge moved",
       [](DumpSummary& s) {
         s.dat = DatVerdict::Match;
         s.datEntry = "Demo (USA) (Bench - NES)";
         s.doubtful = true;
         s.reasons = {"At the end no cartridge answers any more: it was pulled or moved during the run."};
         s.contacts = "Contacts: the cartridge moved in the slot or was pulled: reseat it";
         s.exitStatus = 5;
       },
       false,
       {"Verdict: doubtful: At the end no cartridge answers any more: it was pulled or moved during the run.",
        "Database: matches Demo (USA) (Bench - NES)",
        "Contacts: the cartridge moved in the slot or was pulled: reseat it",
        "Result: finished, but the result is doubtful"},
       {}, "doubtful"},
      {"two findings, kept as NAME.partial",
       [](DumpSummary& s) {
         s.doubtful = true;
         s.reasons = {"Board check: the first.", "Content check: the second."};
         s.keptPartial = true;
         s.path = "/home/u/dumps/game.nes.partial";
         s.exitStatus = 5;
       },
       true,
       {"Verdict: doubtful: Board check: the first (and 1 more finding in the full report)",
        "Kept as: /home/u/dumps/game.nes.partial (doubtful: its own name was left as it was)"},
       {"Written:"}, "doubtful"},
      {"a battery save: never looked up",
       [](DumpSummary& s) {
         s = DumpSummary{};
         s.battery = true;
         s.dat = DatVerdict::NotLookedUp;
         s.system = "SNES";
         s.board = "LoROM";
         s.title = "SUPER DEMO   ";
         s.file = Digests(8192, 0x33);
         s.path = "/home/u/game.srm";
       },
       false,
       {"Summary: SNES static RAM, LoROM; \"SUPER DEMO\"; 8192 bytes",
        "Verdict: good: the two reads agreed and every check passed", "Contacts: no fault seen"},
       {"Database:", "Without"}, "good"},
      {"a NES battery save", [](DumpSummary& s) { s.battery = true; s.romOffset = 0; }, false,
       {"Summary: NES battery RAM, mapper 4, MMC3 (TxROM); no title in the header; 196624 bytes"}, {}, "good"},
      {"a title that is not text",
       [](DumpSummary& s) {
         s.system = "Game Boy";
         s.board = "MBC5";
         s.title = std::string("P\x01K\xC3\xA9M\xFF\"N") + "\xE3\x83";  // a control, UTF-8, a stray byte, a cut one
       },
       false, {"Summary: Game Boy, MBC5; \"P?K\xC3\xA9M?\"N??\"; 196624 bytes"}, {}, "unconfirmed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DumpSummary s = NesDump();
    c.make(s);
    SettleVerdict(s);
    EXPECT_STREQ(VerdictToneWord(s.tone), c.tone);
    const std::vector<std::string> lines = Lines(DumpSummaryText(s, c.terminal));
    EXPECT_LE(lines.size(), kSummaryMaxLines);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    for (const std::string& want : c.lines) EXPECT_TRUE(Has(lines, want)) << want << "\n---\n" << all;
    for (const std::string& not_ : c.absent)
      for (const std::string& l : lines) EXPECT_FALSE(l.starts_with(not_)) << l;
    // The path comes last, the verdict before the database's word.
    if (!s.path.empty()) {
      EXPECT_TRUE(lines.back().ends_with(s.path) || lines.back().find(s.path + " (") != std::string::npos);
    }
  }
}

TEST(DumpSummaryTest, TheLongestBlockFitsFifteenLines) {
  // A headed NES image, no match, doubtful: every line the block can have.
  DumpSummary s = NesDump();
  s.dat = DatVerdict::NotListed;
  s.datEntries = 3;
  s.datFiles = 1;
  s.doubtful = true;
  s.reasons = {"Content check: one.", "Content check: two."};
  s.contacts = "Contacts: CPU D3 (pin 46 of the 72-pin edge): 1 in every byte (and 2 more in the full report)";
  s.exitStatus = 5;
  SettleVerdict(s);
  EXPECT_EQ(Lines(DumpSummaryText(s, true)).size(), kSummaryMaxLines);
}

// Runs python3 on `json` with `script` (which reads the parsed object as `j`); its output.
std::string PythonReads(const std::string& json, const std::string& script) {
  char name[] = "/tmp/ostrel-json-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  std::FILE* f = ::fdopen(fd, "w");
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);
  const std::string command =
      "python3 -c 'import json,sys; j = json.load(open(sys.argv[1], encoding=\"utf-8\")); " + script + "' " + name;
  std::FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(p ? ::pclose(p) : -1, 0) << json;
  std::remove(name);
  return out;
}

TEST(DumpSummaryTest, TheJsonHoldsTheSameFactsAndPythonReadsIt) {
  DumpSummary s = NesDump();
  s.title = std::string("A \"quoted\\\" \x07 title");
  s.dat = DatVerdict::Match;
  s.datEntry = "Demo (USA) (Bench - NES)";
  SettleVerdict(s);
  const std::string json = DumpSummaryJson(&s, 0);
  EXPECT_EQ(PythonReads(json,
                        "print(j[\"exit_status\"], j[\"kind\"], j[\"system\"], j[\"board\"], j[\"size\"], "
                        "j[\"hashes\"][\"crc32\"], j[\"hashes\"][\"sha1\"][:4], j[\"headerless\"][\"size\"], "
                        "j[\"headerless\"][\"crc32\"], j[\"verdict\"][\"tone\"], j[\"verdict\"][\"database\"], "
                        "j[\"verdict\"][\"text\"], j[\"path\"], j[\"kept_as_partial\"]); print(j[\"title\"])"),
            "0 rom NES mapper 4, MMC3 (TxROM) 196624 11223344 1212 196608 22446688 good match matches Demo (USA) "
            "(Bench - NES) /home/u/dumps/game.nes False\nA \"quoted\\\" ? title\n");
  // No summary (a failed run, or a command that reads no image): the status alone.
  EXPECT_EQ(PythonReads(DumpSummaryJson(nullptr, 4), "print(j[\"exit_status\"], j[\"kind\"], j[\"exit_meaning\"][:6])"),
            "4 None failed\n");
}

}  // namespace
}  // namespace ostrel
