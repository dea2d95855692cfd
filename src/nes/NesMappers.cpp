// The mapper catalogue, bank switching per mapper and the probes that fill in
// what the user left at "??".
#include "nes/NesMappers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <vector>

#include "card/CardIo.h"
#include "nes/NesBoards.h"
#include "nes/NesControls.h"
#include "text/Format.h"
#include "checks/Verdict.h"

namespace ostrel {

namespace {

using S = NesStepKind;

// The record a cartridge description names (the mapper's general one when the
// submapper is not a board of its own).
const NesBoardRecord* RecordOf(const NesCartridgeInfo& info) {
  return NesFindBoard(info.mapper, info.submapper);
}

// The address lines that carry register bits 0 and 1 on the board's wiring. A
// submapper that names no wiring of the mapper ("not known") drives every wiring's
// line at once, which reaches the same register on each of them.
uint16_t WiredLines(const NesCartridgeInfo& info, int reg) {
  uint16_t bit0 = 0, bit1 = 0, any0 = 0, any1 = 0;
  bool found = false;
  for (const NesBoardRecord* r : NesBoardsOf(info.mapper)) {
    if (!r->wiring) continue;
    any0 |= r->wiring->bit0;
    any1 |= r->wiring->bit1;
    if (r->submapper == info.submapper) {
      bit0 = r->wiring->bit0;
      bit1 = r->wiring->bit1;
      found = true;
    }
  }
  if (!found) bit0 = any0, bit1 = any1;
  return uint16_t(((reg & 1) ? bit0 : 0) | ((reg & 2) ? bit1 : 0));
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

// The bus-conflict search: the first address from `from` whose byte equals the bank
// number takes the write, so the ROM and the card drive the same value. A hit is
// read again until three reads agree: a misread would select the wrong bank, and
// every later pass would agree with it. Without such a byte no write could select
// the bank without fighting the ROM's own byte, so none is made: false. On a board
// that switches its whole window, the bank shown may be padding that holds no bank
// number but its own fill: the fill is written where it stands (no fight), which
// shows the bank of that number, and the search goes on there. The address found
// for a value is kept for the run and read again before it is used.
bool ConflictSearchWrite(NesReader& reader, int bank, uint32_t from) {
  NesSelectRead(NesMemory::Program);
  const uint8_t value = static_cast<uint8_t>(bank);
  const uint32_t key = (from << 8) | value;
  if (const auto known = reader.conflictAddresses.find(key); known != reader.conflictAddresses.end()) {
    if (NesSettledByte(known->second, NesMemory::Program) == value) {
      NesWritePrg(known->second, value);
      return true;
    }
    reader.conflictAddresses.erase(known);
  }
  const auto search = [&](uint8_t wanted, bool line) {
    for (uint32_t x = from; x <= 0xFFFF; ++x) {
      if (NesReadByte(reader, x, NesMemory::Program) != wanted || NesSettledByte(x, NesMemory::Program) != wanted)
        continue;
      if (line) reader.dialog.AppendToPane(IDC_NES_STATUS, Format("%06X <- %d\r\n", x, wanted));
      NesWritePrg(x, wanted);
      return int64_t(x);
    }
    return int64_t(-1);
  };
  int64_t at = search(value, true);
  if (at < 0 && from < 0xC000) {
    const int fill = NesSettledByte(from, NesMemory::Program);
    if (fill >= 0 && fill != value && search(uint8_t(fill), true) >= 0) {
      NesSelectRead(NesMemory::Program);
      at = search(value, true);
    }
  }
  if (at < 0) return false;
  reader.conflictAddresses[key] = uint32_t(at);
  return true;
}

// The value a step writes for bank `bank`.
int StepValue(const NesBankStep& s, int bank) {
  int value = (((s.valuePerBank * bank + s.valueAdd) >> s.shift) & s.mask) | s.valueOr;
  if (s.swapLow >= 0 && ((value >> s.swapLow) & 1) != ((value >> s.swapHigh) & 1))
    value ^= (1 << s.swapLow) | (1 << s.swapHigh);
  return value;
}

const NesBankPlan* PlanOf(const NesBoardRecord* r, NesMemory memory) {
  if (!r) return nullptr;
  const NesBankPlan& plan = memory == NesMemory::Program ? r->prg : r->chr;
  return plan.steps.empty() ? nullptr : &plan;
}

}  // namespace

std::span<const NesMapperItem> NesMapperCatalogue() {
  static const std::vector<NesMapperItem> items = [] {
    std::vector<NesMapperItem> out;
    for (const NesListedMapper& m : NesListedMappers())
      out.push_back({m.itemText, m.number, NesFindBoard(m.number) != nullptr});
    return out;
  }();
  return items;
}

std::string NesMapperDescription(int mapper) {
  // Mappers listed that the program cannot dump.
  static const std::pair<int, const char*> kUndumped[] = {{6, "FFE F4xxx\n(Konami World)"},
                                                          {8, "FFE F3xxx\n(No Information)"},
                                                          {12, "FFE F6xxx\n(No Information)"},
                                                          {17, "FFE F8xxx\n(No Information)"}};
  for (const auto& [number, text] : kUndumped)
    if (number == mapper) return text;
  const NesBoardRecord* r = NesFindBoard(mapper);
  if (!r) return "Unknown";
  // The first of its games: the box holds two short lines.
  return r->name + "\n(" + r->games.substr(0, r->games.find(", ")) + ")";
}

bool NesMapperSupported(int mapper) {
  return NesFindBoard(mapper) != nullptr;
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

uint32_t NesBankWindow(const NesCartridgeInfo& info, int bank, NesMemory memory) {
  const NesBankPlan* plan = PlanOf(RecordOf(info), memory);
  if (!plan) return 0;
  const bool upper = plan->upperFrom > 0 && bank % (2 * plan->upperFrom) >= plan->upperFrom;
  return upper ? plan->upperWindow : plan->window;
}

bool NesSelectBank(NesReader& reader, const NesCartridgeInfo& info, int bank, NesMemory memory) {
  bool selected = true;
  if (const NesBankPlan* plan = PlanOf(RecordOf(info), memory)) {
    for (const NesBankStep& s : plan->steps) {
      const int value = StepValue(s, bank);
      uint32_t address = s.address + static_cast<uint32_t>(s.addressPerBank * bank);
      if (s.wiredReg >= 0) address |= WiredLines(info, s.wiredReg);
      switch (s.kind) {
        case S::Plain: NesWritePrg(address, static_cast<uint8_t>(value)); break;
        case S::Serial: SerialWrite(address, value); break;
        case S::ConflictSearch:
          if (!ConflictSearchWrite(reader, value & 0xFF, plan->searchFrom) &&
              !(plan->searchOptionalWithChrRom && info.videoRam == 0))
            selected = false;
          break;
        case S::Low: NesWriteLow(address, static_cast<uint8_t>(value)); break;
        case S::ChrLatch: NesTripChrLatch(address); break;
      }
    }
  }
  NesSelectRead(memory);
  return selected;
}

uint32_t NesVectorOffset(int mapper, uint32_t prgBytes) {
  constexpr uint32_t kVectorsFromTop = 6;  // 0xFFFA-0xFFFF
  uint32_t end = prgBytes;
  // The boards that switch all 32 kB of the program window and come up in bank 0:
  // the discrete latches clear at power-on, the 100-in-1 starts in its 32 kB mode.
  const NesBoardRecord* r = NesFindBoard(mapper);
  if (r && r->powerOnBankZero && end > 0x8000) end = 0x8000;
  // A board that shows another 16 kB bank there (a fixed bank low, the last page of
  // an outer bank register's first block where it comes up clear): the top of that
  // bank.
  if (r && r->powerOnTopBank >= 0) end = std::min(end, (uint32_t(r->powerOnTopBank) + 1) * 0x4000u);
  return end >= kVectorsFromTop ? end - kVectorsFromTop : 0;
}

void NesMmc1Write(uint32_t address, int value) {
  SerialWrite(address, value);
}

bool NesMapperSwitches(int mapper, NesMemory memory) {
  const NesBankPlan* plan = PlanOf(NesFindBoard(mapper), memory);
  return plan && plan->switches;
}

bool NesBankSizeServed(int mapper, NesMemory memory, int banks, int kb) {
  const NesBoardRecord* r = NesFindBoard(mapper);
  const bool program = memory == NesMemory::Program;
  // The MMC1's two character registers both get the bank number, so an 8 kB
  // read shows one 4 kB bank twice.
  if (r && r->mmc1 && !program) return kb == 4;
  if (!NesMapperSwitches(mapper, memory) || banks <= 1) return true;
  if (r) return kb == (program ? r->prgBankKb : r->chrBankKb);
  return kb == (program ? 16 : 8);
}

int NesMapperMaxKb(int mapper, NesMemory memory) {
  const NesBoardRecord* r = NesFindBoard(mapper);
  if (!r) return 0;
  return memory == NesMemory::Program ? r->prgMaxKb : r->chrMaxKb;
}

bool NesMapperHasWirings(int mapper) {
  // The VRC boards' register lines where a mapper has several, and the Bandai FCG's
  // register range.
  if (mapper == 16) return true;
  for (const NesBoardRecord* r : NesBoardsOf(mapper))
    if (r->keyedChr) return true;
  int wirings = 0;
  for (const NesBoardRecord* r : NesBoardsOf(mapper)) wirings += r->wiring.has_value();
  return wirings > 1;
}

void NesInitMmc1(const NesCartridgeInfo& info) {
  if (const NesBoardRecord* r = RecordOf(info); !r || !r->mmc1) return;
  for (const RegValue& w : kMmc1Setup) NesWritePrg(w.address, w.value);
}

namespace {

// Where a bank is sampled to tell it from another: 256 offsets spread over the
// window in a scattered order, so two different banks differ within the first few
// (banks often open or close with the same code).
std::vector<uint32_t> SampleOffsets(uint32_t window) {
  constexpr uint32_t kSamples = 256;
  std::vector<uint32_t> out;
  out.reserve(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) out.push_back(uint32_t((uint64_t(i) * 0x9E3779B1u) >> 7) % window);
  return out;
}

// The bytes at `offsets` of the bank shown now: read twice, the ones that differ
// settled (a byte that never settles keeps its first read).
std::vector<uint8_t> ReadSample(NesMemory memory, const std::vector<uint32_t>& offsets) {
  std::vector<uint8_t> bytes(offsets.size());
  for (size_t k = 0; k < offsets.size(); ++k) bytes[k] = NesReadOnce(offsets[k], memory);
  for (size_t k = 0; k < offsets.size(); ++k) {
    if (NesReadOnce(offsets[k], memory) == bytes[k]) continue;
    const int settled = NesSettledByte(offsets[k], memory);
    if (settled >= 0) bytes[k] = uint8_t(settled);
  }
  return bytes;
}

// Whether the bank shown now holds `want` at `offsets`; a byte that differs counts
// only once it reads the same three times.
bool SampleEquals(NesMemory memory, const std::vector<uint32_t>& offsets, const std::vector<uint8_t>& want) {
  for (size_t k = 0; k < offsets.size(); ++k) {
    if (NesReadOnce(offsets[k], memory) == want[k]) continue;
    if (NesSettledByte(offsets[k], memory) != want[k]) return false;
  }
  return true;
}

// The window a bank is tested in: the switched part of the program window (8 kB on
// the boards that switch 8 kB below a fixed bank), the character window.
uint32_t ProbeWindow(const NesCartridgeInfo& info, NesMemory memory) {
  if (memory == NesMemory::Character) return 0x2000;
  const NesBoardRecord* r = RecordOf(info);
  if (r && r->prgBankKb < 16) return uint32_t(r->prgBankKb) * 1024;
  return 0x4000;
}

}  // namespace

// The presence samples taken when no bank wrapped round.
constexpr int kCountPresenceSamples = 32;

int NesCountBanks(NesReader& reader, const NesCartridgeInfo& info, NesMemory memory) {
  if (info.mapper == 0) return 1;
  const bool program = memory == NesMemory::Program;
  const NesBoardRecord* r = RecordOf(info);
  const uint32_t window = ProbeWindow(info, memory);
  // Banks are counted in the size one selection shows, as far as the registers reach.
  const int bankKb = r ? (program ? r->prgBankKb : r->chrBankKb) : (program ? 16 : 8);
  const int reachKb = r ? (program ? r->prgMaxKb : r->chrMaxKb) : 0;
  const int most = reachKb > 0 && bankKb > 0 ? std::min(256, std::max(1, reachKb / bankKb)) : 256;
  const char* testing = program ? "Testing program bank %03d..." : "Testing character bank %03d...";
  const auto status = [&](const std::string& text) { reader.dialog.AppendToPane(IDC_NES_STATUS, text); };
  // Past its last bank a board wraps round to bank 0: the high bank bits go nowhere.
  // A bank that reads as bank 0 is taken for that wrap when the last bank of each
  // half agrees as well; one that does not is a bank of its own (a game may hold a
  // copy of its first bank), and so is any bank that repeats another one.
  const std::vector<uint32_t> sampled = SampleOffsets(window);
  // The sample of a bank where it shows.
  const auto offsets = [&](int bank) {
    std::vector<uint32_t> at = sampled;
    for (uint32_t& a : at) a += NesBankWindow(info, bank, memory);
    return at;
  };
  const auto select = [&](int bank) { return NesSelectBank(reader, info, bank, memory); };
  select(0);
  status(Format(testing, 0));
  const std::vector<uint8_t> first = ReadSample(memory, offsets(0));
  status("\r\n");
  int count = 0;
  for (int i = 1; i <= most; ++i) {
    if (!select(i)) {
      // The game itself could never switch to a bank whose number no byte of its
      // fixed bank holds: the banks end here.
      status(Format("No byte of the latch's window holds %d, so the board has no bank %03d: the count stops at "
                    "%d.\r\n",
                    i, i, i));
      count = i;
      break;
    }
    status(Format(testing, i) + "\r\n");
    if (!SampleEquals(memory, offsets(i), first)) continue;
    const int before = i == 1 ? 1 : i - 1, after = i == 1 ? 3 : 2 * i - 1;
    select(before);
    const std::vector<uint8_t> lastOfFirst = ReadSample(memory, offsets(before));
    select(after);
    if (SampleEquals(memory, offsets(after), lastOfFirst)) {
      status(Format("Bank %03d reads as bank 000, and bank %03d as bank %03d: %d bank%s.\r\n", i, after, before, i,
                    i == 1 ? "" : "s"));
      count = i;
      break;
    }
    status(Format("Bank %03d reads as bank 000 where sampled, but bank %03d is not bank %03d: a bank of its own.\r\n",
                  i, after, before));
  }
  if (count == 0 && !NesProbePresence(kCountPresenceSamples, 0).Answers()) {
    // Banks that never repeat bank 0 on a bus where nothing answers: the cartridge
    // went during the count (or reads only noise).
    status(Format("No bank up to %03d reads as bank 000, and nothing answers on the program bus: no bank is "
                  "counted.\r\n\r\n",
                  most));
    return 0;
  }
  if (count == 0) {
    count = most;
    status(Format("No bank up to %03d reads as bank 000: the board's registers reach %d banks, so %d are read.\r\n",
                  most, most, most));
    if (reader.verdict)
      reader.verdict->Add(reader.dialog, IDC_NES_STATUS,
                          {FindingKind::Content,
                           Format("Bank count: the %s banks did not wrap round within the %d the board reaches: the "
                                  "cartridge may hold more than its mapper can address.",
                                  program ? "program" : "character", most),
                           {}});
  }
  status("\r\n");
  // Real boards hold whole powers of two; another count is a board of two chips, or
  // a bank misjudged.
  if (count > 1 && (count & (count - 1)) != 0 && reader.verdict)
    reader.verdict->Add(reader.dialog, IDC_NES_STATUS,
                        {FindingKind::Content,
                         Format("Bank count: %d %s banks is not a power of two (two chips on the board, or a bank "
                                "misjudged).",
                                count, program ? "program" : "character"),
                         {}});
  return count;
}

int NesDetectPrgBankSize(NesReader& reader, const NesCartridgeInfo& info) {
  (void)reader;
  // Boards whose program ROM is unbanked (NROM, CNROM, CPROM, ...) hold 16 or 32 kB,
  // so their halves are compared (as for an MMC1 with a single bank).
  const NesBoardRecord* r = RecordOf(info);
  const bool compareHalves =
      (r && r->prg.steps.empty()) || info.mapper == 0 || (r && r->mmc1 && info.prgBanks == 1);
  if (compareHalves) {
    std::vector<uint32_t> low = SampleOffsets(0x4000), high = low;
    for (uint32_t& a : high) a += 0x4000;
    NesSelectRead(NesMemory::Program);
    const std::vector<uint8_t> lower = ReadSample(NesMemory::Program, low);
    return SampleEquals(NesMemory::Program, high, lower) ? 16 : 32;
  }
  return r ? r->prgBankKb : 16;
}

int NesDetectVideoRam(NesReader& reader, const NesCartridgeInfo& info) {
  NesSelectBank(reader, info, 0, NesMemory::Character);
  CardSet(PPI_A_PORT_B, 0);
  CardSet(PPI_A_PORT_A, 0);
  int saved = CardRead(PPI_B_PORT_B);
  // The write cycle leaves the character bus released and the address parked
  // where no character memory answers; the memory only answers with its read
  // enable low, so each read-back selects it and puts the address again first.
  for (uint8_t pattern : {uint8_t{0x00}, uint8_t{0xFF}}) {
    NesWriteChr(0, pattern);
    NesSelectRead(NesMemory::Character);
    CardSet(PPI_A_PORT_B, 0);
    CardSet(PPI_A_PORT_A, 0);
    if (CardRead(PPI_B_PORT_B) != pattern) return 0;
  }
  NesWriteChr(0, static_cast<uint8_t>(saved));
  return 1;
}

namespace {

const NesWiring* FindWiring(int mapper, unsigned submapper) {
  for (const NesBoardRecord* r : NesBoardsOf(mapper))
    if (r->submapper == submapper && r->wiring) return &*r->wiring;
  return nullptr;
}

// One VRC register write at `group` with the given address lines added.
void VrcWrite(uint32_t group, uint16_t lines, uint8_t value) {
  NesWritePrg(group | lines, value);
}

// Which register range a Bandai FCG takes: 0x8000-0xFFFF (LZ93D50) is tried first,
// and only where that switches nothing is 0x6000-0x7FFF (FCG-1/FCG-2) tried, so a
// board whose battery RAM sits at 0x6000 (the LZ93D50 with SRAM, sold as mapper 16
// too) never sees a write there. 0 when neither switches the program bank.
unsigned ProbeBandaiRegisters() {
  const std::vector<uint32_t> offsets = SampleOffsets(0x4000);
  NesWritePrg(0x8008, 0);
  NesSelectRead(NesMemory::Program);
  const std::vector<uint8_t> bank0 = ReadSample(NesMemory::Program, offsets);
  NesWritePrg(0x8008, 1);
  NesSelectRead(NesMemory::Program);
  const bool high = !SampleEquals(NesMemory::Program, offsets, bank0);
  NesWritePrg(0x8008, 0);
  if (high) return 5;
  NesWriteLow(0x6008, 1);
  NesSelectRead(NesMemory::Program);
  const bool low = !SampleEquals(NesMemory::Program, offsets, bank0);
  NesWriteLow(0x6008, 0);
  return low ? 4 : 0;
}

// The key a keyed board's record writes (its character plan's first value).
int KeyOf(const NesBoardRecord* r) {
  return r && r->keyedChr && !r->chr.steps.empty() ? StepValue(r->chr.steps.front(), 0) : -1;
}

// Mapper 185: each board's key written through its own record (the bus-conflict
// search, so the ROM and the card drive the same byte) and the character bus
// sampled under it. The key the cartridge answers to shows its ROM; under every
// other key the bus reads alike (nothing drives it). 0 when no key stands out.
unsigned ProbeKeyedChr(NesReader& reader, const NesCartridgeInfo& info) {
  const std::vector<uint32_t> offsets = SampleOffsets(0x2000);
  struct Seen {
    const NesBoardRecord* board;
    std::vector<uint8_t> sample;
  };
  std::vector<Seen> seen;
  for (const NesBoardRecord* r : NesBoardsOf(info.mapper)) {
    if (KeyOf(r) < 0) continue;
    NesCartridgeInfo keyed = info;
    keyed.submapper = r->submapper;
    if (!NesSelectBank(reader, keyed, 0, NesMemory::Character)) continue;
    seen.push_back({r, ReadSample(NesMemory::Character, offsets)});
  }
  const NesBoardRecord* found = nullptr;
  for (size_t i = 0; i < seen.size() && seen.size() > 1; ++i) {
    const std::vector<uint8_t>* others = nullptr;
    bool alike = true;
    for (size_t k = 0; k < seen.size(); ++k) {
      if (k == i) continue;
      if (!others) others = &seen[k].sample;
      alike = alike && seen[k].sample == *others && seen[k].sample != seen[i].sample;
    }
    if (alike) found = seen[i].board;
  }
  if (found)
    reader.dialog.AppendToPane(IDC_NES_STATUS, Format("Testing character ROM enable... latch value %d: submapper %u\r\n\r\n",
                                                      KeyOf(found), found->submapper));
  else
    reader.dialog.AppendToPane(IDC_NES_STATUS,
                               "Testing character ROM enable... no latch value stands out: submapper 0\r\n\r\n");
  return found ? found->submapper : 0;
}

}  // namespace

int NesChrKey(const NesCartridgeInfo& info) {
  return KeyOf(RecordOf(info));
}

unsigned NesProbeSubmapper(NesReader& reader, const NesCartridgeInfo& info) {
  for (const NesBoardRecord* r : NesBoardsOf(info.mapper))
    if (r->keyedChr) return ProbeKeyedChr(reader, info);
  if (info.mapper == 16) {
    const unsigned found = ProbeBandaiRegisters();
    reader.dialog.AppendToPane(IDC_NES_STATUS, Format("Testing board wiring... submapper %u\r\n\r\n", found));
    return found;
  }
  const NesWiring* first = FindWiring(info.mapper, 1);
  const NesWiring* second = FindWiring(info.mapper, 2);
  if (!first || !second) return 0;
  NesCartridgeInfo both = info;
  both.submapper = 0;
  const uint16_t high0 = WiredLines(both, 1);
  const auto chrSum = [&] { return NesChecksum(reader, 0x0000, 0x0400, NesMemory::Character); };
  // Character bank 0 and bank 1 in the first 1 kB, through every wiring's lines.
  VrcWrite(0xB000, 0, 0);
  VrcWrite(0xB000, high0, 0);
  const uint32_t bank0 = chrSum();
  VrcWrite(0xB000, 0, 1);
  const uint32_t bank1 = chrSum();
  VrcWrite(0xB000, 0, 0);
  // The second wiring's register-1 line alone: on the first wiring it is not
  // connected, so the write sets the low nibble (bank 1); on the second it sets
  // the high nibble (bank 16).
  VrcWrite(0xB000, second->bit0, 1);
  const uint32_t probe = chrSum();
  VrcWrite(0xB000, high0, 0);
  VrcWrite(0xB000, 0, 0);
  unsigned found = 0;
  if (bank0 != bank1) found = probe == bank1 ? 1 : 2;
  // A VRC2 on the first wiring's lines (submapper 3) has no program swap mode:
  // with 0x9000 register 2 bit 1 set a VRC4 shows the second last bank at 0x8000.
  const NesWiring* vrc2 = FindWiring(info.mapper, 3);
  if (found == 1 && vrc2) {
    const auto prgSum = [&](uint32_t at) { return NesChecksum(reader, at, 0x2000, NesMemory::Program); };
    VrcWrite(0x8000, 0, 0);
    VrcWrite(0x9000, first->bit1, 0);
    const uint32_t bankZero = prgSum(0x0000), secondLast = prgSum(0x4000);
    VrcWrite(0x9000, first->bit1, 0x02);
    const uint32_t swapped = prgSum(0x0000);
    VrcWrite(0x9000, first->bit1, 0);
    if (bankZero == secondLast)
      found = 0;
    else if (swapped == bankZero)
      found = 3;
  }
  reader.dialog.AppendToPane(IDC_NES_STATUS, Format("Testing board wiring... submapper %u\r\n\r\n", found));
  return found;
}

void NesProbeCartridge(NesReader& reader, NesCartridgeInfo& info, bool probeSubmapper) {
  NesInitMmc1(info);
  if (probeSubmapper && NesMapperHasWirings(info.mapper)) info.submapper = NesProbeSubmapper(reader, info);
  if (info.prgBanks < 0) info.prgBanks = NesCountBanks(reader, info, NesMemory::Program);
  if (info.prgBankKb < 0) info.prgBankKb = NesDetectPrgBankSize(reader, info);
  if (info.chrBanks < 0) info.chrBanks = NesCountBanks(reader, info, NesMemory::Character);
  if (info.chrBankKb < 0) {
    const NesBoardRecord* r = RecordOf(info);
    info.chrBankKb = r ? r->chrBankKb : 8;
  }
  if (info.videoRam < 0) info.videoRam = NesDetectVideoRam(reader, info);
}

}  // namespace ostrel
