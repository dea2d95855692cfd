#include "snes/SnesAnalyze.h"

#include <algorithm>
#include <vector>

#include "text/Format.h"
#include "checks/Presence.h"
#include "checks/Reread.h"
#include "batteryram/SramBackup.h"
#include "checks/Verdict.h"
#include "snes/SnesBus.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"

namespace ostrel {

std::array<uint8_t, kSnesHeaderSize> SnesHeader{};
std::array<uint8_t, kSnesExpansionSize> SnesExpansionHeader{};
uint32_t SramBase = 0;
SnesMapScore SnesMapFound;

namespace {

struct RomType {
  uint8_t code;
  const char* text;
};

constexpr RomType kRomTypes[] = {
    {0x00, "ROM only"},
    {0x01, "ROM and RAM"},
    {0x02, "ROM and Save RAM"},
    {0x03, "ROM and DSP1 chip"},
    {0x04, "ROM, RAM and DSP1 chip"},
    {0x05, "ROM, Save RAM and DSP1 chip"},
    {0x13, "ROM and Super FX chip"},
    {0xE3, "ROM, RAM and GameBoy data"},
    {0xF6, "ROM and DSP2 chip"},
};

constexpr const char* kMapModeTexts[] = {"LoROM (32 kB banks)", "HiROM (64 kB banks)"};

// The mirror probes. Each compares the block at `a` with the block at `b` (b == 0
// means the held header itself, 0x00FFC0); `claim` says what each map shows
// there: 'S' the same bytes (the address line between them is not decoded), 'D'
// different bytes, '?' nothing certain ('Z' for LoROM: the same up to 2 MB).
struct MapProbe {
  uint32_t a;
  uint32_t b;
  const char* aText;
  const char* bText;
  char claim[3];  // LoROM, HiROM, ExHiROM
};

constexpr MapProbe kMapProbes[kSnesMapProbes] = {
    // A15: LoROM boards leave it unconnected, HiROM and ExHiROM decode it.
    {0x007FC0, 0, "$00:7FC0", "$00:FFC0", {'S', 'D', 'D'}},
    {0x000000, 0x008000, "$00:0000", "$00:8000", {'S', 'D', 'D'}},
    // A23: only ExHiROM uses it (as the ROM's A22, inverted).
    {0x80FFC0, 0, "$80:FFC0", "$00:FFC0", {'S', 'S', 'D'}},
    // A22: HiROM and ExHiROM ignore it; on LoROM it is the ROM's A21.
    {0x40FFC0, 0, "$40:FFC0", "$00:FFC0", {'Z', 'S', 'S'}},
    {0xC0FFC0, 0, "$C0:FFC0", "$00:FFC0", {'Z', 'S', 'D'}},
    // The ROM's first bytes through the HiROM window and its A23 mirror.
    {0x400000, 0xC00000, "$40:0000", "$C0:0000", {'S', 'S', 'D'}},
};

constexpr int kProbePoints = 3;
constexpr int kExactBytePoints = 2;
constexpr int kNearBytePoints = 1;

// The map-mode bytes each map is built with (SlowROM and FastROM).
constexpr uint8_t kCanonicalBytes[3][2] = {{0x20, 0x30}, {0x21, 0x31}, {0x25, 0x35}};

bool OneBitOff(uint8_t a, uint8_t b) {
  const unsigned x = a ^ b;
  return x != 0 && (x & (x - 1)) == 0;
}

// The canonical byte of `map` one bit away from `mapMode`, or -1.
int NearCanonical(SnesMap map, uint8_t mapMode) {
  for (uint8_t c : kCanonicalBytes[static_cast<int>(map)])
    if (OneBitOff(c, mapMode)) return c;
  return -1;
}

bool PrintableTitleByte(uint8_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0xDF);
}

uint16_t ResetVector() {
  return static_cast<uint16_t>(SnesHeader[kSnesResetVectorOffset] | (SnesHeader[kSnesResetVectorOffset + 1] << 8));
}

bool TitlePrintable() {
  for (int i = 0; i < kSnesNameLength; ++i)
    if (!PrintableTitleByte(SnesHeader[kSnesNameOffset + i])) return false;
  return true;
}

struct Chip {
  uint8_t family;
  const char* name;
};
constexpr Chip kChipFamilies[] = {
    {0x0, "DSP"},   {0x1, "Super FX"}, {0x2, "OBC1"}, {0x3, "SA-1"},
    {0x4, "S-DD1"}, {0x5, "S-RTC"},    {0xE, "Super Game Boy or Satellaview"},
};
constexpr Chip kCustomChips[] = {{0x00, "SPC7110"}, {0x01, "ST010/ST011"}, {0x02, "ST018"}, {0x10, "Cx4"}};

std::string ChipName(uint8_t chipset, uint8_t subtype) {
  const uint8_t family = chipset >> 4;
  if (family == 0xF) {
    for (const Chip& c : kCustomChips)
      if (c.family == subtype) return c.name;
    return Format("custom chip 0x%02X", subtype);
  }
  for (const Chip& c : kChipFamilies)
    if (c.family == family) return c.name;
  return {};
}

// The low nibble of the chipset byte: what the board holds besides ROM and chip.
// 3-6: the chip alone, with RAM, with RAM and battery, with battery; 9: RAM,
// battery and the RTC-4513 clock; 0xA: RAM and battery, the chip overclocked.
constexpr unsigned kChipWithRtc = 0x9;
constexpr unsigned kChipOverclocked = 0xA;
bool HasCoprocessor(uint8_t chipset) {
  const unsigned parts = chipset & 0x0F;
  return (parts >= 3 && parts <= 6) || parts == kChipWithRtc || parts == kChipOverclocked;
}

bool ExpansionHeaderPresent() {
  return SnesHeader[kSnesLicenseeOffset] == 0x33;
}

// Appends one header byte as UTF-8: ASCII as it is, the half-width katakana of
// Japanese titles (JIS X 0201) as their Unicode forms, anything else as '?'.
void AppendNameByte(std::string& out, uint8_t c) {
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else if (c >= 0xA1 && c <= 0xDF) {
    const unsigned u = 0xFF61 + (c - 0xA1);
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += '?';
  }
}

}  // namespace

namespace {
bool gHeaderHeld = false;
}  // namespace

void SnesForgetCartridge() {
  gHeaderHeld = false;
  // A header set by hand afterwards gets no other cartridge's expansion header.
  SnesExpansionHeader.fill(0);
  SramBase = 0;
  SnesMapFound = SnesMapScore{};
}

bool SnesHeaderHeld() {
  return gHeaderHeld;
}

void SnesHoldHeader() {
  gHeaderHeld = true;
}

const char* SnesMapName(SnesMap map) {
  switch (map) {
    case SnesMap::HiRom: return "HiROM";
    case SnesMap::ExHiRom: return "ExHiROM";
    case SnesMap::LoRom: break;
  }
  return "LoROM";
}

std::string SnesTitleFileName() {
  if (!SnesHeaderHeld() || !SnesHeaderChecksumPairOk()) return {};
  const std::string title(reinterpret_cast<const char*>(SnesHeader.data()) + kSnesNameOffset, kSnesNameLength);
  const std::string name = SafeFileNamePart(title);
  return name == SafeFileNamePart("") ? std::string() : name;
}

bool SnesMapOfByte(uint8_t mapMode, SnesMap& map) {
  switch (mapMode & 0x0F) {
    case 0x0:
    case 0x2:  // S-DD1
    case 0x3:  // SA-1
      map = SnesMap::LoRom;
      return true;
    case 0x1:
    case 0xA:  // SPC7110
      map = SnesMap::HiRom;
      return true;
    case 0x5: map = SnesMap::ExHiRom; return true;
    default: return false;
  }
}

SnesMap SnesCurrentMap() {
  if (SnesMapFound.probed) return SnesMapFound.chosen;
  const unsigned nibble = SnesHeader[kSnesMapModeOffset] & 0x0F;
  return nibble == 1 ? SnesMap::HiRom : nibble == 5 ? SnesMap::ExHiRom : SnesMap::LoRom;
}

bool SnesMapDisputed() {
  if (!SnesMapFound.probed) return false;
  SnesMap byMap;
  return !SnesMapOfByte(SnesHeader[kSnesMapModeOffset], byMap) || byMap != SnesMapFound.chosen;
}

SnesMapScore SnesScoreMaps(const bool (&same)[kSnesMapProbes], int romSizeCode, uint8_t mapMode, int common) {
  SnesMapScore result;
  result.probed = true;
  result.common = common;
  for (int i = 0; i < kSnesMapProbes; ++i) result.same[i] = same[i];
  SnesMap byMap = SnesMap::LoRom;
  const bool byteNamesMap = SnesMapOfByte(mapMode, byMap);
  for (int m = 0; m < 3; ++m) {
    int score = common;
    for (int i = 0; i < kSnesMapProbes; ++i) {
      char claim = kMapProbes[i].claim[m];
      if (claim == 'Z') claim = romSizeCode <= 11 ? 'S' : romSizeCode <= 13 ? 'D' : '?';
      if (claim == '?') continue;
      score += ((claim == 'S') == same[i]) ? kProbePoints : -kProbePoints;
    }
    const SnesMap map = static_cast<SnesMap>(m);
    if (byteNamesMap && byMap == map) {
      score += kExactBytePoints;
    } else if (NearCanonical(map, mapMode) >= 0) {
      score += kNearBytePoints;
    }
    result.score[m] = score;
  }
  // Highest score; a tie goes to the map-mode byte's map, then to LoROM.
  int best = 0;
  for (int m = 1; m < 3; ++m) {
    if (result.score[m] > result.score[best] ||
        (result.score[m] == result.score[best] && byteNamesMap && static_cast<int>(byMap) == m))
      best = m;
  }
  result.chosen = static_cast<SnesMap>(best);
  return result;
}

bool SnesIsHiRom() {
  return SnesCurrentMap() != SnesMap::LoRom;
}
int SnesRomSizeCode() {
  return SnesHeader[kSnesRomSizeOffset];
}
int SnesSramSizeCode() {
  return SnesHeader[kSnesSramSizeOffset];
}
int SnesExpansionRamSizeCode() {
  return ExpansionHeaderPresent() ? SnesExpansionHeader[13] : 0;
}
uint8_t SnesChipsetSubtype() {
  return SnesExpansionHeader[15];
}
int SnesStaticRamSizeCode() {
  const int code = SnesSramSizeCode();
  if (code != 0) return code;
  const uint8_t chipset = SnesHeader[kSnesRomTypeOffset];
  const bool superFx = (chipset >> 4) == 0x1 && HasCoprocessor(chipset);
  return superFx ? SnesExpansionRamSizeCode() : 0;
}
uint16_t SnesHeaderChecksum() {
  return static_cast<uint16_t>(SnesHeader[kSnesChecksumOffset] | (SnesHeader[kSnesChecksumOffset + 1] << 8));
}
uint32_t SnesPowerKb(int code) {
  return uint32_t{1} << (static_cast<unsigned>(code) % 32);
}

bool SnesSizeCodeHasKb(int code) {
  return code >= 0 && code <= 30;
}

const char* SnesMapModeText(uint8_t mapMode) {
  const unsigned mode = mapMode & 0x0F;
  return mode < 2 ? kMapModeTexts[mode] : "Unknown";
}

// Bit 4 of the map-mode byte selects the 120 ns access time the console can run
// at 3.58 MHz.
const char* SnesRomSpeedText(uint8_t mapMode) {
  return (mapMode & 0x10) ? "FastROM" : "SlowROM";
}

const char* SnesRomTypeText(uint8_t code) {
  for (const RomType& t : kRomTypes) {
    if (t.code == code) return t.text;
  }
  return "Unknown";
}

std::string SnesChipsetText(uint8_t chipset, uint8_t subtype) {
  const unsigned parts = chipset & 0x0F;
  if (chipset >> 4 == 0 && parts <= 2) {
    constexpr const char* kPlain[] = {"ROM only", "ROM and RAM", "ROM, RAM and battery"};
    return kPlain[parts];
  }
  const std::string chip = ChipName(chipset, subtype);
  if (chip.empty() || !HasCoprocessor(chipset)) return "Unknown";
  // 9: the RTC-4513 beside RAM and battery (the SPC7110 board 0xF9); 0xA: a chip
  // run faster than its family's usual clock.
  if (parts == kChipWithRtc) return Format("ROM, %s, RAM, battery and real-time clock", chip.c_str());
  if (parts == kChipOverclocked) return Format("ROM, %s (overclocked), RAM and battery", chip.c_str());
  constexpr const char* kWith[] = {"ROM and %s", "ROM, %s and RAM", "ROM, %s, RAM and battery",
                                   "ROM, %s and battery"};
  return Format(kWith[parts - 3], chip.c_str());
}

const char* SnesChipNeedingClock(uint8_t chipset, uint8_t subtype) {
  if (!HasCoprocessor(chipset)) return nullptr;
  switch (chipset >> 4) {
    case 0x3: return "SA-1";
    case 0x4: return "S-DD1";
    case 0xF: return subtype == 0x00 ? "SPC7110" : nullptr;
    default: return nullptr;
  }
}

bool SnesChipAllowsAccess(OperationHost& dialog) {
  const char* chip = SnesChipNeedingClock(SnesHeader[kSnesRomTypeOffset], SnesChipsetSubtype());
  if (!chip) return true;
  dialog.AppendToPane(IDC_SNES_STATUS,
                      Format("This cartridge's %s chip maps its ROM and RAM only while it runs, and the extension "
                             "has no clock or reset line to run it: nothing was done.\r\n",
                             chip));
  return false;
}

std::string SnesCartridgeName() {
  std::string name;
  for (int i = 0; i < kSnesNameLength && SnesHeader[kSnesNameOffset + i] != 0; ++i)
    AppendNameByte(name, SnesHeader[kSnesNameOffset + i]);
  return name;
}

bool SnesHeaderChecksumPairOk() {
  const unsigned complement =
      SnesHeader[kSnesComplementOffset] | (SnesHeader[kSnesComplementOffset + 1] << 8);
  return (complement ^ SnesHeaderChecksum()) == 0xFFFF;
}

namespace {

// The running header read's re-reads go to its verdict, when it has one.
RunVerdict* gHeaderVerdict = nullptr;

BlockCheck SettleRead(uint32_t address, size_t n, std::vector<uint8_t>& block) {
  return ReadTwiceSettled(
      block, n, [address](size_t i) { return SnesReadByte(address + uint32_t(i)); },
      [](size_t, const SettledByte& s) {
        if (gHeaderVerdict) gHeaderVerdict->NoteReread(0, s);
      });
}

// Reads `n` bytes from `address` twice and settles the bytes that differ. False,
// with the Status line, when one never settles.
bool ReadBlockSettled(OperationHost& dialog, uint32_t address, size_t n, std::vector<uint8_t>& block) {
  const BlockCheck check = SettleRead(address, n, block);
  if (check.settled) return true;
  dialog.AppendToPane(
      IDC_SNES_STATUS,
      UnsettledLine(Format("Header byte 0x%06X", address + uint32_t(check.failedIndex)), check.failed) +
          "The header cannot be trusted (dirty contacts or no cartridge?): nothing was done.\r\n");
  return false;
}

// The expansion header and the mirror probes, after the header itself.
bool ProbeMap(OperationHost& dialog) {
  std::vector<uint8_t> block;
  if (!ReadBlockSettled(dialog, kSnesExpansionAddress, kSnesExpansionSize, block)) return false;
  std::copy(block.begin(), block.end(), SnesExpansionHeader.begin());
  const std::vector<uint8_t> header(SnesHeader.begin(), SnesHeader.begin() + kSnesProbeBytes);
  bool same[kSnesMapProbes] = {};
  for (int i = 0; i < kSnesMapProbes; ++i) {
    std::vector<uint8_t> a, b = header;
    if (!ReadBlockSettled(dialog, kMapProbes[i].a, kSnesProbeBytes, a)) return false;
    if (kMapProbes[i].b != 0 && !ReadBlockSettled(dialog, kMapProbes[i].b, kSnesProbeBytes, b)) return false;
    same[i] = a == b;
  }
  const int common = (SnesHeaderChecksumPairOk() ? 1 : 0) + (ResetVector() >= 0x8000 ? 1 : 0) +
                     (TitlePrintable() ? 1 : 0);
  SnesMapFound = SnesScoreMaps(same, SnesRomSizeCode(), SnesHeader[kSnesMapModeOffset], common);
  return true;
}

}  // namespace

namespace {

// The header into the held copy, the card set up for reading.
bool ReadHeld(OperationHost& dialog, RunVerdict* verdict) {
  gHeaderVerdict = verdict;
  SnesMapFound = SnesMapScore{};
  std::vector<uint8_t> first;
  const bool settled = ReadBlockSettled(dialog, kSnesHeaderAddress, 64, first);
  std::copy(first.begin(), first.end(), SnesHeader.begin());
  SnesHeader[64] = 0;
  const bool held = settled && ProbeMap(dialog);
  gHeaderVerdict = nullptr;
  gHeaderHeld = held;
  return held;
}

}  // namespace

bool SnesReadHeaderTwice(OperationHost& dialog, RunVerdict* verdict) {
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  return ReadHeld(dialog, verdict);
}

bool SnesBeginOperation(OperationHost& dialog, RunVerdict& verdict, bool writesRam,
                        std::vector<uint8_t>* sample) {
  SnesForgetCartridge();
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  // Bank 0x00's upper half is ROM on every map; with /ROMSEL high nothing there answers.
  PresenceProbe probe;
  probe.addresses = SpreadAddresses(0x008000, 0x8000, kSnesPresenceSamples);
  probe.selected = [](uint32_t address) { return SnesReadByte(address); };
  probe.again = [] { return SnesReadAgain(); };
  probe.deselected = [] { return SnesReadDeselected(kSnesReadRom, kSnesReadHiRomRam); };
  const PresenceResult found = ProbePresence(probe);
  if (sample) *sample = found.bytes;
  if (!found.Answers()) {
    dialog.AppendToPane(IDC_SNES_STATUS, NoCartridgeLine("SNES"));
    return false;
  }
  if (found.Slow()) {
    SnesSetReadsTwice(true);
    verdict.Add(dialog, IDC_SNES_STATUS,
                {FindingKind::Note, SlowReadsLine(found.slow, found.telling),
                 {"A0-A23 and D0-D7: reads settle late (clean the contacts)"}});
  }
  if (!ReadHeld(dialog, &verdict)) return false;
  if (SnesHeaderChecksumPairOk()) return true;
  if (writesRam) {
    dialog.AppendToPane(IDC_SNES_STATUS,
                        "The cartridge header fails its checksum/complement check (dirty contacts or no "
                        "cartridge?): the static RAM was not touched.\r\n");
    return false;
  }
  verdict.Add(dialog, IDC_SNES_STATUS,
              {FindingKind::Checksum,
               "Warning: the cartridge header fails its checksum/complement check (dirty contacts or no "
               "cartridge?).",
               {SnesEdge().dataBus[0] + ": the header's checksum and complement do not add up to FFFF"}});
  return true;
}

void SnesCheckHeaderAtEnd(OperationHost& dialog, RunVerdict& verdict) {
  SnesSetCommandBits(kSnesReadRom);
  gHeaderVerdict = &verdict;
  std::vector<uint8_t> again;
  const BlockCheck check = SettleRead(kSnesHeaderAddress, 64, again);
  gHeaderVerdict = nullptr;
  int differ = 0;
  for (size_t i = 0; i < 64; ++i) differ += again[i] != SnesHeader[i];
  if (check.settled && differ == 0) return;
  verdict.Add(dialog, IDC_SNES_STATUS,
              {FindingKind::Cartridge,
               Format("The header read again at the end differs from the one read at the start (%d of 64 bytes): "
                      "the cartridge moved or went during the run.",
                      differ),
               {"the cartridge moved in the slot or was pulled: reseat it and try again"}});
}

namespace {

// The map chosen, the score of each map and the findings behind it; a map-mode
// byte that disagrees gets a line of its own.
void AppendMapLines(OperationHost& dialog) {
  const SnesMapScore& found = SnesMapFound;
  if (!found.probed) return;
  const int pane = IDC_SNES_STATISTICS;
  const uint8_t mapMode = SnesHeader[kSnesMapModeOffset];
  dialog.AppendToPane(pane, Format("Map: %s, by score (LoROM %d, HiROM %d, ExHiROM %d)\r\n",
                                   SnesMapName(found.chosen), found.score[0], found.score[1], found.score[2]));
  std::string why;
  for (int i = 0; i < kSnesMapProbes; ++i) {
    if (i) why += ", ";
    why += Format("%s %s %s", kMapProbes[i].aText, found.same[i] ? "equals" : "differs from", kMapProbes[i].bText);
  }
  why += Format("; map-mode byte %02X; header: checksum pair %s, reset vector %04X, title %s", mapMode,
                SnesHeaderChecksumPairOk() ? "OK" : "wrong", ResetVector(),
                TitlePrintable() ? "printable" : "not printable");
  dialog.AppendToPane(pane, "Map evidence: " + why + "\r\n");
  if (!SnesMapDisputed()) return;
  const int near = NearCanonical(found.chosen, mapMode);
  const std::string flip = near >= 0 ? Format(", one bit off %02X", near) : std::string();
  dialog.AppendToPane(pane, Format("Map-mode byte %02X disagrees with the bus, which shows %s%s: the static RAM "
                                   "is not written while they disagree\r\n",
                                   mapMode, SnesMapName(found.chosen), flip.c_str()));
}

}  // namespace

void SnesAnalyze(OperationHost& dialog) {
  if (!SnesHeaderHeld()) SnesReadHeaderTwice(dialog);

  const int pane = IDC_SNES_STATISTICS;
  const uint8_t mapMode = SnesHeader[kSnesMapModeOffset];
  const uint8_t romType = SnesHeader[kSnesRomTypeOffset];
  const int romCode = SnesRomSizeCode();
  const int sramCode = SnesSramSizeCode();
  dialog.AppendToPane(pane, Format("Cartridge name:\r\n%s\r\n\r\n", SnesCartridgeName().c_str()));
  dialog.AppendToPane(pane, Format("Bank size: %s\r\n", SnesMapModeText(mapMode)));
  dialog.AppendToPane(pane, Format("ROM speed: %s\r\n", SnesRomSpeedText(mapMode)));
  dialog.AppendToPane(pane, Format("ROM type: %d (%s)\r\n", romType, SnesRomTypeText(romType)));
  if (SnesSizeCodeHasKb(romCode)) {
    dialog.AppendToPane(pane,
                        Format("ROM size: %d (%d kB)\r\n", romCode, static_cast<int>(SnesPowerKb(romCode))));
  } else {
    dialog.AppendToPane(pane, Format("ROM size: %d (Unknown)\r\n", romCode));
  }
  if (SnesSizeCodeHasKb(sramCode)) {
    dialog.AppendToPane(pane, Format("SRAM size: %d (%d kB)\r\n", sramCode,
                                     sramCode == 0 ? 0 : static_cast<int>(SnesPowerKb(sramCode))));
  } else {
    dialog.AppendToPane(pane, Format("SRAM size: %d (Unknown)\r\n", sramCode));
  }
  if (SnesStaticRamSizeCode() != 0 && SramBase == 0) {
    const SnesMap map = SnesCurrentMap();
    SramBase = map == SnesMap::ExHiRom ? kSnesExHiRomSramBase
               : map == SnesMap::HiRom ? kSnesHiRomSramBase
                                       : kSnesLoRomSramBase;
    dialog.AppendToPane(pane, Format("SRAM addr: %06lX\r\n", static_cast<unsigned long>(SramBase)));
  }
  dialog.AppendToPane(pane, Format("Checksum: %02X\r\n", static_cast<unsigned>(SnesHeaderChecksum())));
  AppendMapLines(dialog);
  dialog.AppendToPane(pane, Format("Chipset: %02X (%s)\r\n", romType,
                                   SnesChipsetText(romType, SnesChipsetSubtype()).c_str()));
  if (const int code = SnesExpansionRamSizeCode(); code != 0) {
    if (SnesSizeCodeHasKb(code)) {
      dialog.AppendToPane(pane, Format("Expansion RAM: %d (%d kB)\r\n", code, static_cast<int>(SnesPowerKb(code))));
    } else {
      dialog.AppendToPane(pane, Format("Expansion RAM: %d (Unknown)\r\n", code));
    }
  }
}

}  // namespace ostrel
