#include "gb/GbBoards.h"

#include <cstring>

#include "gb/GbBus.h"

namespace ostrel {

namespace {

constexpr int kMbc1LowBits = 5;
constexpr int kMulticartLowBits = 4;

// MBC1 (either wiring): the low register at 0x2100, the 2-bit register at 0x4000;
// a bank whose low bits are 0 is shown only at 0x0000, in banking mode 1.
int SelectMbc1(int bank, int lowBits, bool upper) {
  const int low = bank & ((1 << lowBits) - 1);
  const int high = bank >> lowBits;
  if (bank != 0 && low == 0) {
    GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
    GbWriteByte(high, kGbRamBankAddress);
    return 0x0000;
  }
  GbSelectBank(low, GbBankKind::RomBank);
  if (upper) GbWriteByte(high, kGbRamBankAddress);
  return bank == 0 ? 0x0000 : 0x4000;
}

}  // namespace

int GbSelectRomBank(const GbRomPlan& plan, int bank) {
  switch (plan.board) {
    case GbBoard::Mbc1:
      if (plan.multicart) return SelectMbc1(bank, kMulticartLowBits, true);
      return SelectMbc1(bank, kMbc1LowBits, plan.upperBits);
    case GbBoard::Mbc5:
      // Bank 0 is a bank like any other here, but it is read where the console sees it.
      GbSelectBank(bank & 0xFF, GbBankKind::RomBank);
      GbWriteByte(bank >> 8, kGbRomBankHighAddress);
      return bank == 0 ? 0x0000 : 0x4000;
    default:
      GbSelectBank(bank, GbBankKind::RomBank);
      return bank == 0 ? 0x0000 : 0x4000;
  }
}

void GbResetRomBanking(const GbRomPlan& plan) {
  if (plan.board != GbBoard::Mbc1 || (!plan.multicart && !plan.upperBits)) return;
  GbWriteByte(0x00, kGbRamBankAddress);
  GbWriteByte(0x00, kGbBankingModeAddress);
}

bool GbDetectMulticart(std::string& title) {
  // Mode 1 with the 2-bit register at 1 shows bank 0x10 at 0x0000 on the multicart
  // wiring, bank 0x20 on a plain MBC1 (bank 0 again on one of 512 kB or less).
  GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
  GbWriteByte(0x01, kGbRamBankAddress);
  GbBeginReading();
  uint8_t header[kGbHeaderBytesRead];
  for (size_t i = 0; i < kGbHeaderBytesRead; ++i) {
    header[i] = static_cast<uint8_t>(GbReadByte(kGbHeaderAddress + static_cast<int>(i)));
  }
  GbWriteByte(0x00, kGbRamBankAddress);
  GbWriteByte(0x00, kGbBankingModeAddress);
  if (std::memcmp(header + kGbLogoOffset, kGbBootLogo, kGbLogoSize) != 0) return false;
  uint8_t check = 0;
  for (size_t i = kGbNameOffset; i < kGbHeaderChecksumOffset; ++i) check = static_cast<uint8_t>(check - header[i] - 1);
  if (check != header[kGbHeaderChecksumOffset]) return false;
  if (std::memcmp(header + kGbNameOffset, GbHeader.data() + kGbNameOffset, kGbHeaderChecksumOffset - kGbNameOffset + 1) ==
      0)
    return false;  // bank 0 seen again through the unconnected upper lines
  title.clear();
  for (size_t i = kGbNameOffset; i < kGbNameOffset + 16 && header[i] != 0; ++i) title.push_back(static_cast<char>(header[i]));
  return true;
}

}  // namespace ostrel
