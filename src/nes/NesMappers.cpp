// The mapper catalogue, bank switching per mapper and the probes that fill in
// what the user left at "??".
#include "nes/NesMappers.h"

#include <array>
#include <cctype>
#include <climits>
#include <vector>

#include "card/CardIo.h"
#include "nes/NesControls.h"
#include "ops/Format.h"

namespace ostrel {

namespace {

const std::array<NesMapperItem, 26> kCatalogue = {{
    {" 0", 0, "No Memory Mapper", true},
    {" 1 ", 1, "MMC1\n(Megaman 2)", true},
    {" 2", 2, "74HC161/74HC32\n(Konami)", true},
    {" 3 ", 3, "VROM Switch\n(Goonies)", true},
    {" 4", 4, "MMC4\n(Tecmo Super Bowl)", true},
    {" 5", 5, "MMC5\n(Castlevania III)", true},
    {" 6", 6, "FFE F4xxx\n(Konami World)", false},
    {" 7", 7, "ROM Switch\n(Deadly Towers)", true},
    {" 8", 8, "FFE F3xxx\n(No Information)", false},
    {" 9", 9, "MMC2\n(Punchout!)", true},
    {"10", 10, "MMC4\n(Japeneese Punchout!)", true},
    {"11", 11, "Color Dreams\n(Crystal Mines)", false},
    {"12", 12, "FFE F6xxx\n(No Information)", false},
    {"15", 15, "100-in-1\n(No Information)", false},
    {"16", 16, "Bandai\n(No Information)", false},
    {"17", 17, "FFE F8xxx\n(No Information)", false},
    {"18", 18, "Jaleco SS8806\n(No Information)", false},
    {"19", 19, "Namcot 106\n(No Information)", true},
    {"21", 21, "Konami VRC4\n(No Information)", false},
    {"22", 22, "Konami VRC2 #1\n(No Information)", false},
    {"23", 23, "Konami VRC2 #2\n(No Information)", false},
    {"24", 24, "Konami VRC6\n(No Information)", false},
    {"32", 32, "Irem G-101\n(No Information)", false},
    {"33", 33, "Taito TC0190/TC0350\n(No Information)", false},
    {"34", 34, "BNROM / NINA-001\n(Deadly Towers)", true},
    {"69", 69, "Sunsoft FME-7\n(Gimmick!)", true},
}};

// How a mapper switches one memory's bank b. Each step writes
// value = valuePerBank * b + valueAdd (low 8 bits), with the bits of valueOr set, to
// address + addressPerBank * b.
enum class StepKind {
  Plain,           // one NesWritePrg
  Serial,          // mapper 1's five-write serial port
  ConflictSearch,  // write the bank number where the ROM holds the same byte
  Low,             // one NesWriteLow (registers below 0x8000)
  ChrLatch,        // one NesTripChrLatch at address (the value unused)
};
struct BankStep {
  StepKind kind;
  uint32_t address;
  int addressPerBank;
  int valuePerBank;
  int valueAdd;
  int valueOr = 0;  // mode bits that stay set whatever the bank number
};
struct BankPlan {
  int mapper;
  NesMemory memory;
  std::vector<BankStep> steps;
  // ConflictSearch only: where to write when no byte matches (0 = no write).
  uint32_t fallback = 0;
};

const std::vector<BankPlan>& Plans() {
  static const std::vector<BankPlan> plans = {
      {1, NesMemory::Program, {{StepKind::Serial, 0xFFFF, 0, 1, 0}}},
      {1, NesMemory::Character, {{StepKind::Serial, 0xBFFF, 0, 1, 0}, {StepKind::Serial, 0xDFFF, 0, 1, 0}}},
      {2, NesMemory::Program, {{StepKind::ConflictSearch, 0, 0, 1, 0}}},
      // CNROM boards always have bus conflicts: a bare write of the bank number
      // would latch it ANDed with whatever the ROM holds at 0x8000.
      {3, NesMemory::Character, {{StepKind::ConflictSearch, 0, 0, 1, 0}}, 0x8000},
      {4,
       NesMemory::Program,
       {{StepKind::Plain, 0x8000, 0, 0, 6},
        {StepKind::Plain, 0x8001, 0, 2, 0},
        {StepKind::Plain, 0x8000, 0, 0, 7},
        {StepKind::Plain, 0x8001, 0, 2, 1}}},
      {4,
       NesMemory::Character,
       {{StepKind::Plain, 0x8000, 0, 0, 0},
        {StepKind::Plain, 0x8001, 0, 8, 0},
        {StepKind::Plain, 0x8000, 0, 0, 1},
        {StepKind::Plain, 0x8001, 0, 8, 2},
        {StepKind::Plain, 0x8000, 0, 0, 2},
        {StepKind::Plain, 0x8001, 0, 8, 4},
        {StepKind::Plain, 0x8000, 0, 0, 3},
        {StepKind::Plain, 0x8001, 0, 8, 5},
        {StepKind::Plain, 0x8000, 0, 0, 4},
        {StepKind::Plain, 0x8001, 0, 8, 6},
        {StepKind::Plain, 0x8000, 0, 0, 5},
        {StepKind::Plain, 0x8001, 0, 8, 7}}},
      {7, NesMemory::Program, {{StepKind::Plain, 0x8000, 1, 1, 0}}},
      // MMC5: program mode 1 (16 kB at 0x8000 from 0x5115, bit 7 for ROM),
      // character mode 0 (8 kB from 0x5127).
      {5, NesMemory::Program, {{StepKind::Low, 0x5100, 0, 0, 1}, {StepKind::Low, 0x5115, 0, 2, 0, 0x80}}},
      {5, NesMemory::Character, {{StepKind::Low, 0x5101, 0, 0, 0}, {StepKind::Low, 0x5127, 0, 1, 0}}},
      // MMC2 and MMC4: both registers of each 4 kB window get the same bank, so
      // the tile latches, which a read of the window trips, cannot change what it
      // shows; the latches are then tripped to their first register all the same.
      {9, NesMemory::Program, {{StepKind::Plain, 0xA000, 0, 1, 0}}},
      {9,
       NesMemory::Character,
       {{StepKind::Plain, 0xB000, 0, 2, 0},
        {StepKind::Plain, 0xC000, 0, 2, 0},
        {StepKind::Plain, 0xD000, 0, 2, 1},
        {StepKind::Plain, 0xE000, 0, 2, 1},
        {StepKind::ChrLatch, 0x0FD8, 0, 0, 0},
        {StepKind::ChrLatch, 0x1FD8, 0, 0, 0}}},
      {10, NesMemory::Program, {{StepKind::Plain, 0xA000, 0, 1, 0}}},
      {10,
       NesMemory::Character,
       {{StepKind::Plain, 0xB000, 0, 2, 0},
        {StepKind::Plain, 0xC000, 0, 2, 0},
        {StepKind::Plain, 0xD000, 0, 2, 1},
        {StepKind::Plain, 0xE000, 0, 2, 1},
        {StepKind::ChrLatch, 0x0FD8, 0, 0, 0},
        {StepKind::ChrLatch, 0x1FD8, 0, 0, 0}}},
      // Namco 163: 8 kB program pages at 0xE000 / 0xE800; 0xE800 bits 6 and 7 keep
      // character pages 0xE0 and up on the ROM rather than the console's RAM.
      {19, NesMemory::Program, {{StepKind::Plain, 0xE000, 0, 2, 0}, {StepKind::Plain, 0xE800, 0, 2, 1, 0xC0}}},
      {19,
       NesMemory::Character,
       {{StepKind::Plain, 0xE800, 0, 0, 0xC0},
        {StepKind::Plain, 0x8000, 0, 8, 0},
        {StepKind::Plain, 0x8800, 0, 8, 1},
        {StepKind::Plain, 0x9000, 0, 8, 2},
        {StepKind::Plain, 0x9800, 0, 8, 3},
        {StepKind::Plain, 0xA000, 0, 8, 4},
        {StepKind::Plain, 0xA800, 0, 8, 5},
        {StepKind::Plain, 0xB000, 0, 8, 6},
        {StepKind::Plain, 0xB800, 0, 8, 7}}},
      // Mapper 34 is two boards: NINA-001 takes its registers at 0x7FFD-0x7FFF,
      // BNROM a latch anywhere from 0x8000, with bus conflicts. Each ignores the
      // other's write, so every bank selection makes both.
      {34, NesMemory::Program, {{StepKind::Low, 0x7FFD, 0, 1, 0}, {StepKind::ConflictSearch, 0, 0, 1, 0}}},
      {34, NesMemory::Character, {{StepKind::Low, 0x7FFE, 0, 2, 0}, {StepKind::Low, 0x7FFF, 0, 2, 1}}},
      // FME-7: command 9 and 10 (8 kB at 0x8000 and 0xA000), commands 0-7 the 1 kB
      // character pages.
      {69,
       NesMemory::Program,
       {{StepKind::Plain, 0x8000, 0, 0, 9},
        {StepKind::Plain, 0xA000, 0, 2, 0},
        {StepKind::Plain, 0x8000, 0, 0, 10},
        {StepKind::Plain, 0xA000, 0, 2, 1}}},
      {69,
       NesMemory::Character,
       {{StepKind::Plain, 0x8000, 0, 0, 0}, {StepKind::Plain, 0xA000, 0, 8, 0},
        {StepKind::Plain, 0x8000, 0, 0, 1}, {StepKind::Plain, 0xA000, 0, 8, 1},
        {StepKind::Plain, 0x8000, 0, 0, 2}, {StepKind::Plain, 0xA000, 0, 8, 2},
        {StepKind::Plain, 0x8000, 0, 0, 3}, {StepKind::Plain, 0xA000, 0, 8, 3},
        {StepKind::Plain, 0x8000, 0, 0, 4}, {StepKind::Plain, 0xA000, 0, 8, 4},
        {StepKind::Plain, 0x8000, 0, 0, 5}, {StepKind::Plain, 0xA000, 0, 8, 5},
        {StepKind::Plain, 0x8000, 0, 0, 6}, {StepKind::Plain, 0xA000, 0, 8, 6},
        {StepKind::Plain, 0x8000, 0, 0, 7}, {StepKind::Plain, 0xA000, 0, 8, 7}}},
  };
  return plans;
}

// The bank sizes the selection of the boards above presents (kB of program and
// of character memory read from address 0).
struct BankSizes {
  int mapper;
  int prgKb, chrKb;
};
constexpr BankSizes kBankSizes[] = {
    {5, 16, 8}, {9, 8, 8}, {10, 16, 8}, {19, 16, 8}, {34, 32, 8}, {69, 16, 8},
};
const BankSizes* SizesOf(int mapper) {
  for (const BankSizes& b : kBankSizes)
    if (b.mapper == mapper) return &b;
  return nullptr;
}

struct RegValue {
  uint32_t address;
  uint8_t value;
};

// Mapper 1: reset, two stray serial bits, reset again, then 0x1E into the control
// register (PRG mode 3: 16 kB banks at 0x8000; CHR mode 1: two 4 kB banks).
const std::array<RegValue, 9> kMmc1Setup = {{
    {0x9FFF, 0x87},
    {0xBFFF, 0x00},
    {0xDFFF, 0x21},
    {0xFFFF, 0xC8},
    {0x9FFF, 0x1E},
    {0x9FFF, 0x0F},
    {0x9FFF, 0x07},
    {0x9FFF, 0x03},
    {0x9FFF, 0x01},
}};

// Every serial load starts with a reset write (bit 7 set): whatever bits a glitch
// may have shifted in before are cleared, so the five writes land in order. The
// reset also sets the control register's program mode 3, the mode the set-up chose.
constexpr uint8_t kMmc1Reset = 0x80;

void SerialWrite(uint32_t address, int value) {
  NesWritePrg(address, kMmc1Reset);
  for (int shift = 0; shift < 5; ++shift) NesWritePrg(address, static_cast<uint8_t>(value >> shift));
}

// The bus-conflict search: the first address from 0xC000 whose byte equals the
// bank number takes the write, so the ROM and the card drive the same value. A
// hit is read again until three reads agree: a misread would select the wrong
// bank, and every later pass would agree with it.
void ConflictSearchWrite(NesReader& reader, int bank, uint32_t fallback) {
  NesSelectRead(NesMemory::Program);
  for (uint32_t x = 0xC000; x <= 0xFFFF; ++x) {
    if (NesReadByte(reader, x, NesMemory::Program) == bank &&
        NesSettledByte(x, NesMemory::Program) == bank) {
      reader.dialog.AppendToPane(IDC_NES_STATUS, Format("%06X <- %d\r\n", x, bank));
      NesWritePrg(x, static_cast<uint8_t>(bank));
      return;
    }
  }
  if (fallback) NesWritePrg(fallback, static_cast<uint8_t>(bank));
}

}  // namespace

std::span<const NesMapperItem> NesMapperCatalogue() {
  return kCatalogue;
}

std::string NesMapperDescription(int mapper) {
  for (const NesMapperItem& item : kCatalogue)
    if (item.number == mapper) return item.description;
  return "Unknown";
}

bool NesMapperSupported(int mapper) {
  for (const NesMapperItem& item : kCatalogue)
    if (item.number == mapper) return item.supported;
  return false;
}

int NesTextNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > INT_MAX) n = INT_MAX;  // far beyond any bank count
  }
  return static_cast<int>(negative ? -n : n);
}

void NesSelectBank(NesReader& reader, const NesCartridgeInfo& info, int bank, NesMemory memory) {
  for (const BankPlan& plan : Plans()) {
    if (plan.mapper != info.mapper || plan.memory != memory) continue;
    for (const BankStep& s : plan.steps) {
      int value = s.valuePerBank * bank + s.valueAdd;
      if (s.valueOr) value = (value & 0xFF) | s.valueOr;
      uint32_t address = s.address + static_cast<uint32_t>(s.addressPerBank * bank);
      switch (s.kind) {
        case StepKind::Plain: NesWritePrg(address, static_cast<uint8_t>(value)); break;
        case StepKind::Serial: SerialWrite(address, value); break;
        case StepKind::ConflictSearch: ConflictSearchWrite(reader, value, plan.fallback); break;
        case StepKind::Low: NesWriteLow(address, static_cast<uint8_t>(value)); break;
        case StepKind::ChrLatch: NesTripChrLatch(address); break;
      }
    }
  }
  NesSelectRead(memory);
}

void NesMmc1Write(uint32_t address, int value) {
  SerialWrite(address, value);
}

bool NesMapperSwitches(int mapper, NesMemory memory) {
  for (const BankPlan& plan : Plans())
    if (plan.mapper == mapper && plan.memory == memory) return true;
  return false;
}

bool NesBankSizeServed(int mapper, NesMemory memory, int banks, int kb) {
  // Mapper 1's two character registers both get the bank number, so an 8 kB
  // read shows one 4 kB bank twice.
  if (mapper == 1 && memory == NesMemory::Character) return kb == 4;
  if (!NesMapperSwitches(mapper, memory) || banks <= 1) return true;
  if (const BankSizes* b = SizesOf(mapper)) return kb == (memory == NesMemory::Program ? b->prgKb : b->chrKb);
  if (memory == NesMemory::Program) return kb == (mapper == 7 ? 32 : 16);
  return kb == 8;  // mappers 3 and 4 switch 8 kB of character memory
}

void NesInitMmc1(const NesCartridgeInfo& info) {
  if (info.mapper != 1) return;
  for (const RegValue& w : kMmc1Setup) NesWritePrg(w.address, w.value);
}

int NesCountBanks(NesReader& reader, const NesCartridgeInfo& info, NesMemory memory) {
  if (info.mapper == 0) return 1;
  bool program = memory == NesMemory::Program;
  uint32_t window = program ? 0x4000 : 0x2000;
  // Boards with 8 kB program banks show a fixed bank above the switched one.
  if (const BankSizes* b = SizesOf(info.mapper); b && program && b->prgKb < 16) window = uint32_t(b->prgKb) * 1024;
  int count = 0;
  uint32_t first = 0, previous = 0;
  for (int i = 0; i < 256; ++i) {
    NesSelectBank(reader, info, i, memory);
    reader.dialog.AppendToPane(
        IDC_NES_STATUS,
        Format(program ? "Testing program bank %03d..." : "Testing character bank %03d...", i));
    uint32_t s = NesChecksum(reader, 0, window, memory);
    reader.dialog.AppendToPane(IDC_NES_STATUS, Format(" (%06X)\r\n", s));
    if (i == 0) {
      first = previous = s;
    } else if (s == first || s == previous) {
      count = i;
      break;
    } else {
      previous = s;
    }
  }
  reader.dialog.AppendToPane(IDC_NES_STATUS, "\r\n");
  return count;
}

int NesDetectPrgBankSize(NesReader& reader, const NesCartridgeInfo& info) {
  // Mapper 3 boards hold 16 or 32 kB unbanked, so its halves are compared as for
  // mapper 0.
  bool compareHalves = info.mapper == 0 || info.mapper == 3 || (info.mapper == 1 && info.prgBanks == 1);
  if (compareHalves) {
    uint32_t c1 = NesChecksum(reader, 0x0000, 0x4000, NesMemory::Program);
    uint32_t c2 = NesChecksum(reader, 0x4000, 0x4000, NesMemory::Program);
    return c1 == c2 ? 16 : 32;
  }
  if (const BankSizes* b = SizesOf(info.mapper)) return b->prgKb;
  return info.mapper == 7 ? 32 : 16;
}

int NesDetectVideoRam(NesReader& reader, const NesCartridgeInfo& info) {
  NesSelectBank(reader, info, 0, NesMemory::Character);
  CardWrite(PPI_A_PORT_B, 0);
  CardWrite(PPI_A_PORT_A, 0);
  int saved = CardRead(PPI_B_PORT_B);
  // The write cycle leaves the character bus released and the address parked
  // where no character memory answers; the memory only answers with its read
  // enable low, so each read-back selects it and puts the address again first.
  for (uint8_t pattern : {uint8_t{0x00}, uint8_t{0xFF}}) {
    NesWriteChr(0, pattern);
    NesSelectRead(NesMemory::Character);
    CardWrite(PPI_A_PORT_B, 0);
    CardWrite(PPI_A_PORT_A, 0);
    if (CardRead(PPI_B_PORT_B) != pattern) return 0;
  }
  NesWriteChr(0, static_cast<uint8_t>(saved));
  return 1;
}

void NesProbeCartridge(NesReader& reader, NesCartridgeInfo& info) {
  NesInitMmc1(info);
  if (info.prgBanks < 0) info.prgBanks = NesCountBanks(reader, info, NesMemory::Program);
  if (info.prgBankKb < 0) info.prgBankKb = NesDetectPrgBankSize(reader, info);
  if (info.chrBanks < 0) info.chrBanks = NesCountBanks(reader, info, NesMemory::Character);
  if (info.chrBankKb < 0) info.chrBankKb = SizesOf(info.mapper) ? SizesOf(info.mapper)->chrKb : info.mapper == 1 ? 4 : 8;
  if (info.videoRam < 0) info.videoRam = NesDetectVideoRam(reader, info);
}

}  // namespace ostrel
