#include "snes/SnesAnalyze.h"

#include <algorithm>
#include <vector>

#include "ops/Format.h"
#include "ops/Reread.h"
#include "snes/SnesBus.h"
#include "snes/SnesControls.h"

namespace ostrel {

std::array<uint8_t, kSnesHeaderSize> SnesHeader{};
uint32_t SramBase = 0;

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

void SnesForgetCartridge() {
  SnesHeader[0] = 0;
  SramBase = 0;
}

bool SnesIsHiRom() {
  return (SnesHeader[kSnesMapModeOffset] & 0x0F) == 1;
}
int SnesRomSizeCode() {
  return SnesHeader[kSnesRomSizeOffset];
}
int SnesSramSizeCode() {
  return SnesHeader[kSnesSramSizeOffset];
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

bool SnesReadHeaderTwice(OperationHost& dialog) {
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  std::vector<uint8_t> first(64), second(64);
  for (uint32_t i = 0; i < 64; ++i) first[i] = SnesReadByte(kSnesHeaderAddress + i);
  for (uint32_t i = 0; i < 64; ++i) second[i] = SnesReadByte(kSnesHeaderAddress + i);
  const BlockCheck check = SettleBlock(
      first, second, [](size_t i) { return SnesReadByte(kSnesHeaderAddress + uint32_t(i)); }, {});
  std::copy(first.begin(), first.end(), SnesHeader.begin());
  SnesHeader[64] = 0;
  if (check.settled) return true;
  SnesHeader[0] = 0;
  dialog.AppendToPane(
      IDC_SNES_STATUS,
      UnsettledLine(Format("Header byte 0x%06X", kSnesHeaderAddress + uint32_t(check.failedIndex)), check.failed) +
          "The header cannot be trusted (dirty contacts or no cartridge?): nothing was done.\r\n");
  return false;
}

bool SnesHeaderGate(OperationHost& dialog, bool writesRam) {
  // The held copy may belong to a cartridge swapped since; RAM is written only
  // after the header of the cartridge in the slot now was read and checked.
  if (writesRam) SnesForgetCartridge();
  if (SnesHeader[0] == 0 && !SnesReadHeaderTwice(dialog)) return false;
  if (SnesHeaderChecksumPairOk()) return true;
  if (writesRam) {
    dialog.AppendToPane(IDC_SNES_STATUS,
                        "The cartridge header fails its checksum/complement check (dirty contacts or no "
                        "cartridge?): the static RAM was not touched.\r\n");
    return false;
  }
  dialog.AppendToPane(IDC_SNES_STATUS,
                      "Warning: the cartridge header fails its checksum/complement check (dirty contacts "
                      "or no cartridge?).\r\n");
  dialog.NoteDoubtful();
  return true;
}

void SnesAnalyze(OperationHost& dialog) {
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  if (SnesHeader[0] == 0) SnesReadHeaderTwice(dialog);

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
  if (sramCode != 0 && SramBase == 0) {
    SramBase = SnesIsHiRom() ? kSnesHiRomSramBase : kSnesLoRomSramBase;
    dialog.AppendToPane(pane, Format("SRAM addr: %06lX\r\n", static_cast<unsigned long>(SramBase)));
  }
  dialog.AppendToPane(pane, Format("Checksum: %02X\r\n", static_cast<unsigned>(SnesHeaderChecksum())));
}

}  // namespace ostrel
