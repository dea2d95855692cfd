#include "gb/GbAnalysis.h"

#include <algorithm>
#include <span>
#include <vector>

#include "gb/GbBus.h"
#include "gb/GbControls.h"
#include "ops/Format.h"
#include "ops/Reread.h"

namespace ostrel {

std::array<uint8_t, kGbHeaderSize> GbHeader{};

namespace {

struct CartridgeType {
  const char* name;
  GbSaveRamKind kind;
};

// Only the battery boards keep a save; type 2 has RAM that is lost at power-off.
constexpr CartridgeType kCartridgeTypes[] = {
    {"ROM ONLY", GbSaveRamKind::NoSaveRam},       {"ROM+MBC1", GbSaveRamKind::NoSaveRam},
    {"ROM+MBC1+RAM", GbSaveRamKind::NoSaveRam},   {"ROM+MBC1+RAM+BATTERY", GbSaveRamKind::Mbc1Ram},
    {"UNKNOWN", GbSaveRamKind::NoSaveRam},        {"ROM+MBC2", GbSaveRamKind::NoSaveRam},
    {"ROM+MBC2+BATTERY", GbSaveRamKind::Mbc2Ram},
};
constexpr CartridgeType kUnknownType = {"UNKNOWN", GbSaveRamKind::NoSaveRam};

constexpr int kRomSizesKb[] = {32, 64, 128, 256, 512};
constexpr int kRamSizesKb[] = {0, 2, 8, 32};

template <typename T>
const T* Entry(std::span<const T> table, int code) {
  return code >= 0 && static_cast<size_t>(code) < table.size() ? &table[code] : nullptr;
}

const CartridgeType& TypeOf(int code) {
  const CartridgeType* type = Entry<CartridgeType>(kCartridgeTypes, code);
  return type ? *type : kUnknownType;
}

std::optional<int> SizeOf(std::span<const int> table, int code) {
  const int* size = Entry<int>(table, code);
  if (!size) return std::nullopt;
  return *size;
}

}  // namespace

const char* GbCartridgeTypeName(int code) {
  return TypeOf(code).name;
}
GbSaveRamKind GbSaveRamKindOf(int code) {
  return TypeOf(code).kind;
}
std::optional<int> GbRomSizeKb(int code) {
  return SizeOf(kRomSizesKb, code);
}
std::optional<int> GbRamSizeKb(int code) {
  return SizeOf(kRamSizesKb, code);
}

std::string GbGameName() {
  std::string name;
  for (size_t i = kGbNameOffset; i < kGbHeaderSize && GbHeader[i] != 0; ++i) {
    name.push_back(static_cast<char>(GbHeader[i]));
  }
  return name;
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
GbSaveRamKind GbHeaderSaveRamKind() {
  return GbSaveRamKindOf(GbCartridgeTypeCode());
}

bool GbHeaderChecksumOk() {
  uint8_t check = 0;
  for (size_t i = kGbNameOffset; i < kGbHeaderChecksumOffset; ++i) check = static_cast<uint8_t>(check - GbHeader[i] - 1);
  return check == GbHeader[kGbHeaderChecksumOffset];
}

bool GbReadHeaderTwice(OperationHost& dialog) {
  GbSetupPorts();
  GbBeginReading();
  auto read = [](size_t i) { return static_cast<uint8_t>(GbReadByte(kGbHeaderAddress + static_cast<int>(i))); };
  std::vector<uint8_t> first(kGbHeaderBytesRead), second(kGbHeaderBytesRead);
  for (size_t i = 0; i < kGbHeaderBytesRead; ++i) first[i] = read(i);
  for (size_t i = 0; i < kGbHeaderBytesRead; ++i) second[i] = read(i);
  const BlockCheck check = SettleBlock(first, second, read, {});
  std::copy(first.begin(), first.end(), GbHeader.begin());
  GbHeader[kGbHeaderBytesRead] = 0;
  if (check.settled) return true;
  GbHeader[0] = 0;
  dialog.AppendToPane(
      IDC_GB_STATUS,
      UnsettledLine(Format("Header byte 0x%04X", kGbHeaderAddress + static_cast<int>(check.failedIndex)),
                    check.failed) +
          "The header cannot be trusted (dirty contacts or no cartridge?): nothing was done.\r\n");
  return false;
}

bool GbHeaderGate(OperationHost& dialog, bool writesRam) {
  // The held copy may belong to a cartridge swapped since; RAM is written only
  // after the header of the cartridge in the slot now was read and checked.
  if (writesRam) GbHeader[0] = 0;
  if (GbHeader[0] == 0 && !GbReadHeaderTwice(dialog)) return false;
  if (GbHeaderChecksumOk()) return true;
  if (writesRam) {
    dialog.AppendToPane(IDC_GB_STATUS,
                        "The cartridge header fails its header checksum (dirty contacts or no cartridge?): "
                        "the static RAM was not touched.\r\n");
    return false;
  }
  dialog.AppendToPane(IDC_GB_STATUS,
                      "Warning: the cartridge header fails its header checksum (dirty contacts or no "
                      "cartridge?).\r\n");
  dialog.NoteDoubtful();
  return true;
}

void GbAnalyze(OperationHost& dialog) {
  GbSetupPorts();
  GbBeginReading();
  if (GbHeader[0] == 0) GbReadHeaderTwice(dialog);

  const int type = GbCartridgeTypeCode();
  const int romCode = GbRomSizeCode();
  const int ramCode = GbRamSizeCode();
  dialog.AppendToPane(IDC_GB_STATISTICS, Format("Game name:\r\n%s\r\n\r\n", GbGameName().c_str()));
  dialog.AppendToPane(IDC_GB_STATISTICS,
                      Format("Cartridge type: %d\r\n(%s)\r\n\r\n", type, GbCartridgeTypeName(type)));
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
}

void GbVerifyChecksum(uint32_t sum, OperationHost& dialog) {
  const uint8_t high = GbHeader[kGbChecksumHighOffset];
  const uint8_t low = GbHeader[kGbChecksumLowOffset];
  const unsigned expected = high * 256u + low;
  const unsigned computed = (sum - high - low) & 0xFFFFu;
  if (expected == computed) {
    dialog.AppendToPane(IDC_GB_STATUS, "Checksum OK!\r\n");
  } else {
    dialog.AppendToPane(IDC_GB_STATUS, Format("\r\nWarning: checksum is wrong (waiting for %X, got %X)\r\n",
                                              expected, computed));
    dialog.NoteDoubtful();
  }
}

}  // namespace ostrel
