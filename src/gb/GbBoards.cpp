// The Game Boy boards, one record each, from the public cartridge-type table and
// the bank controllers' descriptions: the types each is sold under, what its
// battery keeps, how its ROM banks are selected and how far its registers reach.
// The names of types 0 to 6 are those the program always showed.
#include "gb/GbBoards.h"

#include <cstring>

#include "gb/GbAnalysis.h"
#include "gb/GbBus.h"

namespace ostrel {

namespace {

using K = GbSaveRamKind;

// A board the adapter serves, modelled on the bench under its own name.
GbBoardRecord Served(const char* name, std::vector<GbCartridgeType> types, GbSaveRamKind kind, int maxRomKb,
                     int maxRamKb) {
  return {.name = name, .types = std::move(types), .saveKind = kind, .maxRomKb = maxRomKb, .maxRamKb = maxRamKb,
          .bench = name};
}

// A board it refuses, and why. Its save, were it reached, is banked RAM.
GbBoardRecord Refused(const char* name, std::vector<GbCartridgeType> types, const char* why) {
  return {.name = name, .types = std::move(types), .saveKind = K::BankedRam, .refusal = why};
}

std::vector<GbBoardRecord> MakeRecords() {
  std::vector<GbBoardRecord> all;
  const auto add = [&all](GbBoardRecord r) -> GbBoardRecord& {
    all.push_back(std::move(r));
    return all.back();
  };

  add(Served("ROM only", {{0x00, "ROM ONLY"}}, K::NoSaveRam, 32, 0));
  // The RAM is selected by the address decoder alone: one unbanked window.
  add(Served("ROM+RAM", {{0x08, "ROM+RAM"}, {0x09, "ROM+RAM+BATTERY", true}}, K::BankedRam, 32, 8)).ramBanked = false;
  {
    // The 5-bit ROM bank register, the 2-bit register above it through 0x4000 (ROM
    // bank bits 5-6 past 512 kB, else the RAM bank).
    GbBoardRecord& r = add(Served(
        "MBC1", {{0x01, "ROM+MBC1"}, {0x02, "ROM+MBC1+RAM"}, {0x03, "ROM+MBC1+RAM+BATTERY", true}}, K::Mbc1Ram, 2048, 32));
    r.rom = {5, kGbRamBankAddress, 512, true};
    // The multicart wiring: bit 4 of the 5-bit register reaches no ROM line and the
    // 2-bit register drives ROM lines 18-19: four games of 16 banks.
    r.multicart = GbMulticart{"MBC1 multicart", {4, kGbRamBankAddress, 0, true}, 64, 0x10, 1024};
  }
  add(Served("MBC2", {{0x05, "ROM+MBC2"}, {0x06, "ROM+MBC2+BATTERY", true}}, K::Mbc2Ram, 256, 0));
  add(Refused("MMM01", {{0x0B, "ROM+MMM01"}, {0x0C, "ROM+MMM01+RAM"}, {0x0D, "ROM+MMM01+RAM+BATTERY", true}},
              "an MMM01 starts in its menu mapping and shows the games only after an unlock sequence this adapter "
              "does not write"));
  const std::vector<GbCartridgeType> mbc3Types = {{0x0F, "ROM+MBC3+TIMER+BATTERY", true, true},
                                                  {0x10, "ROM+MBC3+TIMER+RAM+BATTERY", true, true},
                                                  {0x11, "ROM+MBC3"},
                                                  {0x12, "ROM+MBC3+RAM"},
                                                  {0x13, "ROM+MBC3+RAM+BATTERY", true}};
  add(Served("MBC3", mbc3Types, K::BankedRam, 2048, 32));
  // The MBC30: the MBC3 with all eight bits of its ROM bank register and three RAM
  // bank bits, and its clock; the header names it as an MBC3.
  add(Served("MBC30", mbc3Types, K::BankedRam, 4096, 64)).largerOf = "MBC3";
  {
    // The ninth ROM bank bit in its own register at 0x3000; bank 0 is a bank like
    // any other. A rumble board spends bit 3 of the RAM bank on the motor.
    GbBoardRecord& r = add(Served("MBC5",
                                  {{0x19, "ROM+MBC5"},
                                   {0x1A, "ROM+MBC5+RAM"},
                                   {0x1B, "ROM+MBC5+RAM+BATTERY", true},
                                   {0x1C, "ROM+MBC5+RUMBLE", false, false, true},
                                   {0x1D, "ROM+MBC5+RUMBLE+RAM", false, false, true},
                                   {0x1E, "ROM+MBC5+RUMBLE+RAM+BATTERY", true, false, true}},
                                  K::BankedRam, 8192, 128));
    r.rom = {8, 0x3000, 0, false};
    r.rumbleMaxRamKb = 64;
  }
  add(Refused("MBC6", {{0x20, "ROM+MBC6", true}},
              "an MBC6 maps its ROM and flash through two 8 kB windows with registers this adapter does not write"));
  add(Refused("MBC7", {{0x22, "ROM+MBC7+SENSOR+RUMBLE+RAM+BATTERY", true}},
              "an MBC7 keeps its save in a serial EEPROM and its sensor behind a register port at 0xA000, which "
              "this adapter does not drive"));
  add(Served("Pocket Camera", {{0xFC, "POCKET CAMERA", true}}, K::BankedRam, 1024, 128));
  add(Refused("TAMA5", {{0xFD, "BANDAI TAMA5", true}},
              "a TAMA5 takes every bank and its save through a register pair at 0xA000, which this adapter does "
              "not drive"));
  add(Refused("HuC3", {{0xFE, "HuC3", true}},
              "a HuC3 reaches its clock, save and infrared port through commands this adapter does not send"));
  add(Served("HuC1", {{0xFF, "HuC1+RAM+BATTERY", true}}, K::BankedRam, 1024, 32));
  return all;
}

const std::vector<GbBoardRecord>& Records() {
  static const std::vector<GbBoardRecord> records = MakeRecords();
  return records;
}

}  // namespace

std::span<const GbBoardRecord> GbBoardRecords() {
  return Records();
}

const GbBoardRecord* GbFindBoard(int code) {
  for (const GbBoardRecord& r : Records())
    for (const GbCartridgeType& t : r.types)
      if (t.code == code) return &r;
  return nullptr;
}

const GbBoardRecord* GbFindBoard(int code, std::optional<int> romKb, std::optional<int> ramKb) {
  const GbBoardRecord* base = GbFindBoard(code);
  if (!base) return nullptr;
  const auto past = [&](const GbBoardRecord& r) {
    return (romKb && *romKb > r.maxRomKb) || (ramKb && *ramKb > GbBoardMaxRamKb(code, &r));
  };
  if (!past(*base)) return base;
  for (const GbBoardRecord& r : Records())
    if (r.largerOf && std::strcmp(r.largerOf, base->name) == 0 && !past(r)) return &r;
  return base;
}

const GbCartridgeType* GbFindType(int code) {
  for (const GbBoardRecord& r : Records())
    for (const GbCartridgeType& t : r.types)
      if (t.code == code) return &t;
  return nullptr;
}

const char* GbCartridgeTypeName(int code) {
  const GbCartridgeType* t = GbFindType(code);
  return t ? t->name : "UNKNOWN";
}

GbSaveRamKind GbSaveRamKindOf(int code) {
  const GbCartridgeType* t = GbFindType(code);
  return t && t->battery ? GbFindBoard(code)->saveKind : GbSaveRamKind::NoSaveRam;
}

const char* GbRefusalOf(int code) {
  const GbBoardRecord* b = GbFindBoard(code);
  return b ? b->refusal : nullptr;
}

bool GbHasClock(int code) {
  const GbCartridgeType* t = GbFindType(code);
  return t && t->clock;
}

int GbBoardMaxRamKb(int code, const GbBoardRecord* board) {
  const GbBoardRecord* b = board ? board : GbFindBoard(code);
  if (!b) return 0;
  return GbFindType(code)->rumble ? b->rumbleMaxRamKb : b->maxRamKb;
}

GbRomPlan GbRomPlanFor(const GbBoardRecord& board, int romKb, bool multicart) {
  GbRomPlan plan;
  plan.banks = multicart && board.multicart ? board.multicart->plan : board.rom;
  plan.high = plan.banks.highRegister != 0 && romKb > plan.banks.highPastKb;
  return plan;
}

int GbSelectRomBank(const GbRomPlan& plan, int bank) {
  const GbBankPlan& p = plan.banks;
  const int low = bank & ((1 << p.lowBits) - 1);
  const int high = bank >> p.lowBits;
  if (p.zeroLowInModeOne && bank != 0 && low == 0) {
    GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
    GbWriteByte(high, p.highRegister);
    return 0x0000;
  }
  GbSelectBank(low, GbBankKind::RomBank);
  if (plan.high) GbWriteByte(high, p.highRegister);
  // Bank 0 is read where the console sees it, whatever the board shows at 0x4000.
  return bank == 0 ? 0x0000 : 0x4000;
}

void GbResetRomBanking(const GbRomPlan& plan) {
  if (!plan.banks.zeroLowInModeOne || !plan.high) return;
  GbWriteByte(0x00, plan.banks.highRegister);
  GbWriteByte(0x00, kGbBankingModeAddress);
}

bool GbDetectMulticart(const GbMulticart& multicart, std::string& title) {
  // Mode 1 with the high register at 1 shows the second game's bank at 0x0000 on the
  // multicart wiring, bank 0x20 on a plain MBC1 (bank 0 again on one of 512 kB or
  // less).
  const uint16_t high = multicart.plan.highRegister;
  GbWriteByte(kGbRamBankingMode, kGbBankingModeAddress);
  GbWriteByte(multicart.secondGame >> multicart.plan.lowBits, high);
  GbBeginReading();
  std::array<uint8_t, kGbHeaderSize> header{};
  for (size_t i = 0; i < kGbHeaderBytesRead; ++i) {
    header[i] = static_cast<uint8_t>(GbReadByte(kGbHeaderAddress + static_cast<int>(i)));
  }
  GbWriteByte(0x00, high);
  GbWriteByte(0x00, kGbBankingModeAddress);
  if (std::memcmp(header.data() + kGbLogoOffset, kGbBootLogo, kGbLogoSize) != 0) return false;
  if (GbHeaderChecksum(header) != header[kGbHeaderChecksumOffset]) return false;
  if (std::memcmp(header.data() + kGbNameOffset, GbHeader.data() + kGbNameOffset,
                  kGbHeaderChecksumOffset - kGbNameOffset + 1) == 0)
    return false;  // bank 0 seen again through the unconnected upper lines
  title = GbTitleOf(header, kGbTitleSize);
  return true;
}

}  // namespace ostrel
