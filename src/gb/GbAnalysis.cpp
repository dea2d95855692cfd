#include "gb/GbAnalysis.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <vector>

#include "gb/GbBus.h"
#include "gb/GbContacts.h"
#include "gb/GbControls.h"
#include "text/Format.h"
#include "checks/Presence.h"
#include "checks/Reread.h"
#include "batteryram/SramBackup.h"
#include "checks/Verdict.h"

namespace ostrel {

std::array<uint8_t, kGbHeaderSize> GbHeader{};

namespace {
bool gHeaderHeld = false;
}  // namespace

bool GbHeaderHeld() {
  return gHeaderHeld;
}

void GbForgetHeader() {
  gHeaderHeld = false;
}

void GbHoldHeader() {
  gHeaderHeld = true;
}

namespace {

struct SizeEntry {
  int code;
  int kb;
};
constexpr SizeEntry kRomSizesKb[] = {
    {0x00, 32},   {0x01, 64},   {0x02, 128},  {0x03, 256},  {0x04, 512},  {0x05, 1024},
    {0x06, 2048}, {0x07, 4096}, {0x08, 8192}, {0x52, 1152}, {0x53, 1280}, {0x54, 1536},
};
constexpr SizeEntry kRamSizesKb[] = {{0, 0}, {1, 2}, {2, 8}, {3, 32}, {4, 128}, {5, 64}};

struct Licensee {
  int code;
  const char* name;
};
// Old licensee codes (0x014B).
constexpr Licensee kOldLicensees[] = {
    {0x00, "none"}, {0x01, "Nintendo"}, {0x08, "Capcom"}, {0x09, "Hot-B"}, {0x0A, "Jaleco"},
    {0x0B, "Coconuts Japan"}, {0x0C, "Elite Systems"}, {0x13, "Electronic Arts"}, {0x18, "Hudson Soft"},
    {0x19, "ITC Entertainment"}, {0x1A, "Yanoman"}, {0x1D, "Japan Clary"}, {0x1F, "Virgin Games"},
    {0x24, "PCM Complete"}, {0x25, "San-X"}, {0x28, "Kotobuki Systems"}, {0x29, "Seta"}, {0x30, "Infogrames"},
    {0x31, "Nintendo"}, {0x32, "Bandai"}, {0x34, "Konami"}, {0x35, "HectorSoft"}, {0x38, "Capcom"},
    {0x39, "Banpresto"}, {0x3C, "Entertainment Interactive"}, {0x3E, "Gremlin"}, {0x41, "Ubi Soft"},
    {0x42, "Atlus"}, {0x44, "Malibu Interactive"}, {0x46, "Angel"}, {0x47, "Spectrum HoloByte"},
    {0x49, "Irem"}, {0x4A, "Virgin Games"}, {0x4D, "Malibu Interactive"}, {0x4F, "U.S. Gold"},
    {0x50, "Absolute"}, {0x51, "Acclaim"}, {0x52, "Activision"}, {0x53, "Sammy USA"}, {0x54, "GameTek"},
    {0x55, "Park Place"}, {0x56, "LJN"}, {0x57, "Matchbox"}, {0x59, "Milton Bradley"}, {0x5A, "Mindscape"},
    {0x5B, "Romstar"}, {0x5C, "Naxat Soft"}, {0x5D, "Tradewest"}, {0x60, "Titus"}, {0x61, "Virgin Games"},
    {0x67, "Ocean"}, {0x69, "Electronic Arts"}, {0x6E, "Elite Systems"}, {0x6F, "Electro Brain"},
    {0x70, "Infogrames"}, {0x71, "Interplay"}, {0x72, "Broderbund"}, {0x73, "Sculptured Software"},
    {0x75, "The Sales Curve"}, {0x78, "THQ"}, {0x79, "Accolade"}, {0x7A, "Triffix Entertainment"},
    {0x7C, "MicroProse"}, {0x7F, "Kemco"}, {0x80, "Misawa Entertainment"}, {0x83, "LOZC"},
    {0x86, "Tokuma Shoten"}, {0x8B, "Bullet-Proof Software"}, {0x8C, "Vic Tokai"}, {0x8E, "Ape"},
    {0x8F, "I'Max"}, {0x91, "Chunsoft"}, {0x92, "Video System"}, {0x93, "Tsuburaya Productions"},
    {0x95, "Varie"}, {0x96, "Yonezawa/S'pal"}, {0x97, "Kemco"}, {0x99, "Arc"}, {0x9A, "Nihon Bussan"},
    {0x9B, "Tecmo"}, {0x9C, "Imagineer"}, {0x9D, "Banpresto"}, {0x9F, "Nova"}, {0xA1, "Hori Electric"},
    {0xA2, "Bandai"}, {0xA4, "Konami"}, {0xA6, "Kawada"}, {0xA7, "Takara"}, {0xA9, "Technos Japan"},
    {0xAA, "Broderbund"}, {0xAC, "Toei Animation"}, {0xAD, "Toho"}, {0xAF, "Namco"}, {0xB0, "Acclaim"},
    {0xB1, "ASCII or Nexsoft"}, {0xB2, "Bandai"}, {0xB4, "Square Enix"}, {0xB6, "HAL Laboratory"},
    {0xB7, "SNK"}, {0xB9, "Pony Canyon"}, {0xBA, "Culture Brain"}, {0xBB, "Sunsoft"},
    {0xBD, "Sony Imagesoft"}, {0xBF, "Sammy"}, {0xC0, "Taito"}, {0xC2, "Kemco"}, {0xC3, "Square"},
    {0xC4, "Tokuma Shoten"}, {0xC5, "Data East"}, {0xC6, "Tonkin House"}, {0xC8, "Koei"}, {0xC9, "UFL"},
    {0xCA, "Ultra Games"}, {0xCB, "VAP"}, {0xCC, "Use Corporation"}, {0xCD, "Meldac"},
    {0xCE, "Pony Canyon"}, {0xCF, "Angel"}, {0xD0, "Taito"}, {0xD1, "Sofel"}, {0xD2, "Quest"},
    {0xD3, "Sigma Enterprises"}, {0xD4, "ASK Kodansha"}, {0xD6, "Naxat Soft"}, {0xD7, "Copya System"},
    {0xD9, "Banpresto"}, {0xDA, "Tomy"}, {0xDB, "LJN"}, {0xDD, "NCS"}, {0xDE, "Human"}, {0xDF, "Altron"},
    {0xE0, "Jaleco"}, {0xE1, "Towa Chiki"}, {0xE2, "Yutaka"}, {0xE3, "Varie"}, {0xE5, "Epoch"},
    {0xE7, "Athena"}, {0xE8, "Asmik Ace"}, {0xE9, "Natsume"}, {0xEA, "King Records"}, {0xEB, "Atlus"},
    {0xEC, "Epic/Sony Records"}, {0xEE, "IGS"}, {0xF0, "A Wave"}, {0xF3, "Extreme Entertainment"},
    {0xFF, "LJN"},
};
// New licensee codes (0x0144-0x0145, two characters), used when the old code is 0x33.
struct NewLicensee {
  const char* code;
  const char* name;
};
constexpr NewLicensee kNewLicensees[] = {
    {"00", "none"}, {"01", "Nintendo R&D1"}, {"08", "Capcom"}, {"13", "Electronic Arts"},
    {"18", "Hudson Soft"}, {"19", "b-ai"}, {"20", "KSS"}, {"22", "Planning Office WADA"},
    {"24", "PCM Complete"}, {"25", "San-X"}, {"28", "Kemco"}, {"29", "Seta"}, {"30", "Viacom"},
    {"31", "Nintendo"}, {"32", "Bandai"}, {"33", "Ocean/Acclaim"}, {"34", "Konami"}, {"35", "HectorSoft"},
    {"37", "Taito"}, {"38", "Hudson Soft"}, {"39", "Banpresto"}, {"41", "Ubi Soft"}, {"42", "Atlus"},
    {"44", "Malibu Interactive"}, {"46", "Angel"}, {"47", "Bullet-Proof Software"}, {"49", "Irem"},
    {"50", "Absolute"}, {"51", "Acclaim"}, {"52", "Activision"}, {"53", "Sammy USA"}, {"54", "Konami"},
    {"55", "Hi Tech Expressions"}, {"56", "LJN"}, {"57", "Matchbox"}, {"58", "Mattel"},
    {"59", "Milton Bradley"}, {"60", "Titus"}, {"61", "Virgin Games"}, {"64", "LucasArts"},
    {"67", "Ocean"}, {"69", "Electronic Arts"}, {"70", "Infogrames"}, {"71", "Interplay"},
    {"72", "Broderbund"}, {"73", "Sculptured Software"}, {"75", "The Sales Curve"}, {"78", "THQ"},
    {"79", "Accolade"}, {"80", "Misawa Entertainment"}, {"83", "LOZC"}, {"86", "Tokuma Shoten"},
    {"87", "Tsukuda Original"}, {"91", "Chunsoft"}, {"92", "Video System"}, {"93", "Ocean/Acclaim"},
    {"95", "Varie"}, {"96", "Yonezawa/S'pal"}, {"97", "Kaneko"}, {"99", "Pack-In-Video"},
    {"9H", "Bottom Up"}, {"A4", "Konami (Yu-Gi-Oh!)"}, {"BL", "MTO"}, {"DK", "Kodansha"},
};

std::optional<int> SizeOf(std::span<const SizeEntry> table, int code) {
  for (const SizeEntry& e : table) {
    if (e.code == code) return e.kb;
  }
  return std::nullopt;
}

}  // namespace

const uint8_t kGbBootLogo[kGbLogoSize] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

std::optional<int> GbRomSizeKb(int code) {
  return SizeOf(kRomSizesKb, code);
}
std::optional<int> GbRamSizeKb(int code) {
  return SizeOf(kRamSizesKb, code);
}
const char* GbOldLicenseeName(int code) {
  for (const Licensee& l : kOldLicensees) {
    if (l.code == code) return l.name;
  }
  return nullptr;
}
const char* GbNewLicenseeName(char high, char low) {
  for (const NewLicensee& l : kNewLicensees) {
    if (l.code[0] == high && l.code[1] == low) return l.name;
  }
  return nullptr;
}

std::string GbTitleOf(const std::array<uint8_t, kGbHeaderSize>& header, size_t maxLength) {
  std::string name;
  for (size_t i = kGbNameOffset; i < kGbNameOffset + maxLength && i < kGbHeaderSize && header[i] != 0; ++i) {
    name.push_back(static_cast<char>(header[i]));
  }
  return name;
}

std::string GbGameName() {
  return GbTitleOf(GbHeader, kGbHeaderSize);
}

std::string GbTitleFileName() {
  if (!GbHeaderHeld() || !GbHeaderChecksumOk()) return {};
  const size_t length = (GbHeader[kGbCgbFlagOffset] & 0x80) ? 15 : 16;
  std::string title;
  for (size_t i = kGbNameOffset; i < kGbNameOffset + length; ++i) {
    const uint8_t c = GbHeader[i];
    if (c < 0x20 || c > 0x7E) break;
    title.push_back(static_cast<char>(c));
  }
  const std::string name = SafeFileNamePart(title);
  return name == SafeFileNamePart("") ? std::string() : name;
}

int GbCartridgeTypeCode() {
  return GbHeader[kGbTypeOffset];
}
int GbRomSizeCode() {
  return GbHeader[kGbRomSizeOffset];
}
int GbRamSizeCode() {
  return GbHeader[kGbRamSizeOffset];
}
const GbBoardRecord* GbHeaderBoard() {
  return GbFindBoard(GbCartridgeTypeCode(), GbRomSizeKb(GbRomSizeCode()), GbRamSizeKb(GbRamSizeCode()));
}

uint8_t GbHeaderChecksum(const std::array<uint8_t, kGbHeaderSize>& header) {
  uint8_t check = 0;
  for (size_t i = kGbNameOffset; i < kGbHeaderChecksumOffset; ++i) check = static_cast<uint8_t>(check - header[i] - 1);
  return check;
}

namespace {

std::string LicenseeLine() {
  const int old = GbHeader[kGbOldLicenseeOffset];
  if (old == 0x33) {
    const char high = static_cast<char>(GbHeader[kGbNewLicenseeOffset]);
    const char low = static_cast<char>(GbHeader[kGbNewLicenseeOffset + 1]);
    const char* name = GbNewLicenseeName(high, low);
    const bool printable = std::isprint(static_cast<unsigned char>(high)) && std::isprint(static_cast<unsigned char>(low));
    const std::string code = printable ? Format("\"%c%c\"", high, low)
                                       : Format("0x%02X 0x%02X", GbHeader[kGbNewLicenseeOffset],
                                                GbHeader[kGbNewLicenseeOffset + 1]);
    return Format("Licensee: %s (new code %s)\r\n", name ? name : "unknown", code.c_str());
  }
  const char* name = GbOldLicenseeName(old);
  return Format("Licensee: %s (old code 0x%02X)\r\n", name ? name : "unknown", old);
}

const char* ColorText() {
  const uint8_t flag = GbHeader[kGbCgbFlagOffset];
  if ((flag & 0xC0) == 0xC0) return "only";
  if (flag & 0x80) return "supported";
  return "no";
}

}  // namespace

bool GbHeaderChecksumOk() {
  return GbHeaderChecksum(GbHeader) == GbHeader[kGbHeaderChecksumOffset];
}

namespace {

// Reads the header's 80 bytes twice and settles the bytes that differ.
BlockCheck ReadHeaderBytes(std::vector<uint8_t>& first, RunVerdict* verdict) {
  auto read = [](size_t i) { return static_cast<uint8_t>(GbReadByte(kGbHeaderAddress + static_cast<int>(i))); };
  return ReadTwiceSettled(first, kGbHeaderBytesRead, read, [verdict](size_t, const SettledByte& s) {
    if (verdict) verdict->NoteReread(0, s);
  });
}


// The header into the held copy, the card already set up for reading.
bool ReadHeld(OperationHost& dialog, RunVerdict* verdict) {
  std::vector<uint8_t> first;
  const BlockCheck check = ReadHeaderBytes(first, verdict);
  std::copy(first.begin(), first.end(), GbHeader.begin());
  GbHeader[kGbHeaderBytesRead] = 0;
  gHeaderHeld = check.settled;
  if (check.settled) return true;
  dialog.AppendToPane(
      IDC_GB_STATUS,
      UnsettledLine(Format("Header byte 0x%04X", kGbHeaderAddress + static_cast<int>(check.failedIndex)),
                    check.failed) +
          "The header cannot be trusted (dirty contacts or no cartridge?): nothing was done.\r\n");
  return false;
}

}  // namespace

// Every licensed cartridge holds the boot logo at 0x0104-0x0133 (the console starts no
// cartridge without it), so the logo as read tells a line fault apart: the one fault
// that turns the logo into what was read is named.
struct LogoFault {
  std::string what;  // "D3 were stuck at 0"
  struct Line {
    EdgeSignal signal;
    std::string did;  // "were stuck at 0", "were shorted to D5"
  };
  std::vector<Line> lines;
};

std::optional<LogoFault> ExplainLogo(const uint8_t* read) {
  const auto all = [&](auto&& expected) {
    for (size_t i = 0; i < kGbLogoSize; ++i)
      if (read[i] != expected(i)) return false;
    return true;
  };
  for (int b = 0; b < 8; ++b) {
    const uint8_t m = static_cast<uint8_t>(1u << b);
    if (all([&](size_t i) { return static_cast<uint8_t>(kGbBootLogo[i] & ~m); }))
      return LogoFault{Format("D%d were stuck at 0", b), {{GbEdge().data(0, b), "were stuck at 0"}}};
    if (all([&](size_t i) { return static_cast<uint8_t>(kGbBootLogo[i] | m); }))
      return LogoFault{Format("D%d were stuck at 1", b), {{GbEdge().data(0, b), "were stuck at 1"}}};
  }
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) {
      const uint8_t m = static_cast<uint8_t>(1u << a | 1u << b);
      const auto shorted = [&](size_t i) {
        const uint8_t v = kGbBootLogo[i];
        return (v & m) == m ? v : static_cast<uint8_t>(v & ~m);
      };
      if (all(shorted))
        return LogoFault{Format("D%d and D%d were shorted together", a, b),
                         {{GbEdge().data(0, a), Format("were shorted to D%d", b)},
                          {GbEdge().data(0, b), Format("were shorted to D%d", a)}}};
    }
  // An open address line reads the byte with that bit clear, where that byte is a
  // logo byte too.
  for (int k = 0; k < 8; ++k) {
    int compared = 0;
    bool fits = true;
    for (size_t i = 0; i < kGbLogoSize && fits; ++i) {
      const size_t at = (kGbHeaderAddress + kGbLogoOffset + i) & ~(size_t{1} << k);
      if (at < kGbHeaderAddress + kGbLogoOffset) continue;
      ++compared;
      fits = read[i] == kGbBootLogo[at - kGbHeaderAddress - kGbLogoOffset];
    }
    if (fits && compared >= 16) return LogoFault{Format("A%d were open", k), {{GbAddressLine(k), "were open"}}};
  }
  return std::nullopt;
}

void CheckLogo(OperationHost& dialog, RunVerdict& verdict) {
  const uint8_t* read = &GbHeader[kGbLogoOffset];
  int differ = 0;
  for (size_t i = 0; i < kGbLogoSize; ++i) differ += read[i] != kGbBootLogo[i];
  if (differ == 0) return;
  const std::optional<LogoFault> fault = ExplainLogo(read);
  Finding finding;
  finding.kind = FindingKind::Content;
  if (fault) {
    finding.line = Format("Content check: the boot logo at 0x0104-0x0133 reads as if %s.", fault->what.c_str());
    for (const LogoFault::Line& line : fault->lines)
      finding.contacts.push_back(verdict.Pinned(line.signal) + ": the boot logo reads as if it " + line.did);
  } else {
    finding.line = Format("Content check: the boot logo at 0x0104-0x0133 differs from the one every licensed "
                          "cartridge holds at %d of %zu bytes.",
                          differ, kGbLogoSize);
    finding.contacts.push_back("A0-A15 (pins 6-21) and D0-D7 (pins 22-29): the boot logo reads wrong");
  }
  verdict.Add(dialog, IDC_GB_STATUS, std::move(finding));
}

bool GbReadHeaderTwice(OperationHost& dialog, RunVerdict* verdict) {
  GbSetupPorts();
  GbBeginReading();
  return ReadHeld(dialog, verdict);
}

bool GbBeginOperation(OperationHost& dialog, RunVerdict& verdict, bool writesRam, std::vector<uint8_t>* sample) {
  GbForgetHeader();
  GbSetupPorts();
  GbBeginReading();
  PresenceProbe probe;
  probe.addresses = SpreadAddresses(0, 0x8000, kGbPresenceSamples);
  probe.selected = [](uint32_t address) { return static_cast<uint8_t>(GbReadByte(int(address))); };
  probe.again = [] { return static_cast<uint8_t>(GbReadAgain()); };
  probe.deselected = [] { return static_cast<uint8_t>(GbReadDeselected()); };
  const PresenceResult found = ProbePresence(probe);
  if (sample) *sample = found.bytes;
  if (!found.Answers()) {
    dialog.AppendToPane(IDC_GB_STATUS, NoCartridgeLine("Game Boy"));
    return false;
  }
  if (found.Slow()) {
    GbSetReadsTwice(true);
    verdict.Add(dialog, IDC_GB_STATUS,
                {FindingKind::Note, SlowReadsLine(found.slow, found.telling),
                 {"A0-A15 (pins 6-21) and D0-D7 (pins 22-29): reads settle late (clean the contacts)"}});
  }
  if (!ReadHeld(dialog, &verdict)) return false;
  CheckLogo(dialog, verdict);
  if (GbHeaderChecksumOk()) return true;
  if (writesRam) {
    dialog.AppendToPane(IDC_GB_STATUS,
                        "The cartridge header fails its header checksum (dirty contacts or no cartridge?): "
                        "the static RAM was not touched.\r\n");
    return false;
  }
  verdict.Add(dialog, IDC_GB_STATUS,
              {FindingKind::Checksum,
               "Warning: the cartridge header fails its header checksum (dirty contacts or no cartridge?).",
               {GbEdge().dataBus[0] + ": the header at 0x0134-0x014C does not add up to its checksum"}});
  return true;
}

void GbCheckHeaderAtEnd(OperationHost& dialog, RunVerdict& verdict) {
  GbBeginReading();
  std::vector<uint8_t> again;
  const BlockCheck check = ReadHeaderBytes(again, &verdict);
  int differ = 0;
  for (size_t i = 0; i < kGbHeaderBytesRead; ++i) differ += again[i] != GbHeader[i];
  if (check.settled && differ == 0) return;
  verdict.Add(dialog, IDC_GB_STATUS,
              {FindingKind::Cartridge,
               Format("The header read again at the end differs from the one read at the start (%d of %zu bytes): "
                      "the cartridge moved or went during the run.",
                      differ, kGbHeaderBytesRead),
               {"the cartridge moved in the slot or was pulled: reseat it and try again"}});
}

void GbAnalyze(OperationHost& dialog) {
  if (!GbHeaderHeld()) GbReadHeaderTwice(dialog);

  const int type = GbCartridgeTypeCode();
  const int romCode = GbRomSizeCode();
  const int ramCode = GbRamSizeCode();
  dialog.AppendToPane(IDC_GB_STATISTICS, Format("Game name:\r\n%s\r\n\r\n", GbGameName().c_str()));
  dialog.AppendToPane(IDC_GB_STATISTICS,
                      Format("Cartridge type: %d\r\n(%s)\r\n\r\n", type, GbCartridgeTypeName(type)));
  // A larger chip under the same type is told by the sizes alone: say which.
  if (const GbBoardRecord* board = GbHeaderBoard(); board && board->largerOf) {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("Board: %s (ROM or RAM size past the %s's reach)\r\n\r\n",
                                                  board->name, board->largerOf));
  }
  if (const std::optional<int> romKb = GbRomSizeKb(romCode)) {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("ROM size: %d (%d kB)\r\n", romCode, *romKb));
  } else {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("ROM size: %d (unknown)\r\n", romCode));
  }
  if (GbSaveRamKindOf(type) == GbSaveRamKind::Mbc2Ram) {
    dialog.AppendToPane(IDC_GB_STATISTICS, "RAM size: 256 B\r\n");
  } else if (const std::optional<int> ramKb = GbRamSizeKb(ramCode)) {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("RAM size: %d (%d kB)\r\n", ramCode, *ramKb));
  } else {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("RAM size: %d (unknown)\r\n", ramCode));
  }
  dialog.AppendToPane(IDC_GB_STATISTICS, Format("Color: %s\r\n", ColorText()));
  // The Super Game Boy runs its functions only for the flag 0x03 with old licensee 0x33.
  const bool sgb = GbHeader[kGbSgbFlagOffset] == 0x03 && GbHeader[kGbOldLicenseeOffset] == 0x33;
  dialog.AppendToPane(IDC_GB_STATISTICS, Format("Super Game Boy: %s\r\n", sgb ? "supported" : "no"));
  dialog.AppendToPane(IDC_GB_STATISTICS, LicenseeLine());
  if (GbHeaderChecksumOk()) {
    dialog.AppendToPane(IDC_GB_STATISTICS, "Header checksum: OK\r\n");
  } else {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("Header checksum: wrong (0x%02X, should be 0x%02X)\r\n",
                                                  GbHeader[kGbHeaderChecksumOffset], GbHeaderChecksum(GbHeader)));
  }
  if (const char* why = GbRefusalOf(type)) {
    dialog.AppendToPane(IDC_GB_STATISTICS, Format("Not served: %s.\r\n", why));
  }
}

void GbVerifyChecksum(uint32_t sum, OperationHost& dialog, RunVerdict& verdict) {
  const uint8_t high = GbHeader[kGbChecksumHighOffset];
  const uint8_t low = GbHeader[kGbChecksumLowOffset];
  const unsigned expected = high * 256u + low;
  const unsigned computed = (sum - high - low) & 0xFFFFu;
  if (expected == computed) {
    dialog.AppendToPane(IDC_GB_STATUS, "Checksum OK!\r\n");
  } else {
    dialog.AppendToPane(IDC_GB_STATUS, "\r\n");
    verdict.Add(dialog, IDC_GB_STATUS,
                {FindingKind::Checksum, Format("Warning: checksum is wrong (waiting for %X, got %X)", expected, computed),
                 {GbEdge().dataBus[0] + ": the ROM does not add up to the global checksum of its header"}});
  }
}

}  // namespace ostrel
