// The boards the program dumps, one record each. Bank plans spell out the register
// writes that put bank b of a memory at address 0 of its window; reach is what the
// board's registers can address; the battery RAM sequences make it readable,
// writable and off again.
#include "nes/NesBoards.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <iterator>

namespace ostrel {

namespace {

using S = NesStepKind;
using P = NesBankPlan;

constexpr NesRegWrite Prg(uint32_t address, uint8_t value) {
  return {NesCycle::Program, address, value};
}
constexpr NesRegWrite Low(uint32_t address, uint8_t value) {
  return {NesCycle::Low, address, value};
}
constexpr NesRegWrite Serial(uint32_t address, uint8_t value) {
  return {NesCycle::Serial, address, value};
}

// Eight 1 kB character registers written with whole values: register k of bank b
// gets 8b + k at its own address.
std::vector<NesBankStep> OneKbRegisters(const std::array<uint32_t, 8>& addresses, NesStepKind kind = S::Plain) {
  std::vector<NesBankStep> steps;
  for (int k = 0; k < 8; ++k) steps.push_back({kind, addresses[size_t(k)], 0, 8, k});
  return steps;
}

// Eight 1 kB character registers taken four bits at a time, the low nibble first:
// register k's two halves sit at `group(k)` (+ 0/1 or + 2/3) and the next register
// up. `perBank` 16 with `add` 2 doubles every value, for a board that drops bit 0.
std::vector<NesBankStep> NibbleRegisters(uint32_t (*group)(int), bool wired, int perBank = 8, int add = 1) {
  std::vector<NesBankStep> steps;
  for (int k = 0; k < 8; ++k) {
    const uint32_t base = group(k);
    const int low = (k & 1) * 2;
    if (wired) {
      steps.push_back({S::Plain, base, 0, perBank, add * k, 0, low});
      steps.push_back({S::Plain, base, 0, perBank, add * k, 4, low + 1});
    } else {
      steps.push_back({S::Plain, base + uint32_t(low), 0, perBank, add * k, 0});
      steps.push_back({S::Plain, base + uint32_t(low) + 1, 0, perBank, add * k, 4});
    }
  }
  return steps;
}
// The Taito X1-005 / X1-017 character registers below the ROM: the 2 kB banks at
// 0x7EF0/0x7EF1 and the 1 kB banks at 0x7EF2-0x7EF5, all counted in 1 kB.
std::vector<NesBankStep> TaitoChrRegisters() {
  std::vector<NesBankStep> steps = {{S::Low, 0x7EF0, 0, 8, 0}, {S::Low, 0x7EF1, 0, 8, 2}};
  for (int k = 4; k < 8; ++k) steps.push_back({S::Low, 0x7EEEu + uint32_t(k), 0, 8, k});
  return steps;
}

uint32_t VrcGroup(int k) {
  return 0xB000u + uint32_t(k / 2) * 0x1000u;
}
uint32_t JalecoGroup(int k) {
  return 0xA000u + uint32_t(k / 2) * 0x1000u;
}

// The MMC3's registers (and Namco 118's, without the layout bits): R6/R7 two 8 kB
// program banks at 0x8000/0xA000, R0-R5 the character banks (R0/R1 2 kB).
P Mmc3Prg() {
  return {{{S::Plain, 0x8000, 0, 0, 6},
           {S::Plain, 0x8001, 0, 2, 0},
           {S::Plain, 0x8000, 0, 0, 7},
           {S::Plain, 0x8001, 0, 2, 1}}};
}
P Mmc3Chr() {
  std::vector<NesBankStep> steps;
  const int add[6] = {0, 2, 4, 5, 6, 7};
  for (int r = 0; r < 6; ++r) {
    steps.push_back({S::Plain, 0x8000, 0, 0, r});
    steps.push_back({S::Plain, 0x8001, 0, 8, add[r]});
  }
  return {steps};
}

// TKROM: 0xA001 bit 7 turns the RAM on, bit 6 write-protects it.
NesRamLayout TkromRam() {
  NesRamLayout ram;
  ram.read = {Prg(0xA001, 0xC0)};
  ram.write = {Prg(0xA001, 0x80)};
  ram.off = {Prg(0xA001, 0x40)};
  return ram;
}

// Nintendo's MMC3 multicarts: the chip's work-RAM select drives an outer bank
// register at 0x6000-0x7FFF instead of a RAM, so it takes a write only with the RAM
// on and not protected (0xA001 = 0x80). `outer` writes it, then the MMC3's own
// registers pick the bank inside the block.
P Mmc3Outer(P inner, NesBankStep outer) {
  inner.steps.insert(inner.steps.begin(), {{S::Plain, 0xA001, 0, 0, 0x80}, outer});
  return inner;
}

// The Namco 108's character registers (the MMC3's select/data pair without its
// layout bits): R0-R5 of bank b get perBank * b + add[r], masked to the chip's six
// bits.
std::vector<NesBankStep> Namco108Chr(int perBank, const std::array<int, 6>& add) {
  std::vector<NesBankStep> steps;
  for (int r = 0; r < 6; ++r) {
    steps.push_back({S::Plain, 0x8000, 0, 0, r});
    steps.push_back({S::Plain, 0x8001, 0, perBank, add[size_t(r)], 0, -1, 0, 0x3F});
  }
  return steps;
}

// The VRC2/VRC4: the VRC4's swap mode (0x9000 register 2) back to 0x8000 first; on a
// VRC2 that address is the mirroring register. Then the two 8 kB program banks and
// the eight character nibble pairs on the board's wiring.
P VrcPrg() {
  return {{{S::Plain, 0x9000, 0, 0, 0, 0, 2}, {S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0xA000, 0, 2, 1}}};
}

// MMC1's serial registers: the program bank in the program register's four low
// bits, its fifth (PRG A18 on SUROM and SXROM) in bit 4 of both character
// registers; the character banks in 4 kB.
P Mmc1Prg() {
  return {{{S::Serial, 0xFFFF, 0, 1, 0, 0, -1, 0, 0x0F},
           {S::Serial, 0xBFFF, 0, 1, 0, 0, -1, 0, 0x10},
           {S::Serial, 0xDFFF, 0, 1, 0, 0, -1, 0, 0x10}}};
}
P Mmc1Chr() {
  return {{{S::Serial, 0xBFFF, 0, 1, 0}, {S::Serial, 0xDFFF, 0, 1, 0}}};
}

// MMC1 battery RAM: the program register's bit 4 clear turns it on; the character
// registers choose what the upper character lines do there (SNROM: bit 4 its second
// enable; SOROM: bit 3 its chip; SXROM: bits 2-3 its 8 kB bank).
NesRamLayout Mmc1Ram(uint8_t chrBits) {
  NesRamLayout ram;
  ram.read = ram.write = {Serial(0xBFFF, chrBits), Serial(0xDFFF, chrBits), Serial(0xFFFF, 0x00)};
  ram.off = {Serial(0xFFFF, 0x10)};
  return ram;
}
NesRamLayout SxromRam() {
  NesRamLayout ram;
  ram.pages.clear();
  for (uint8_t k = 0; k < 4; ++k) ram.pages.push_back({Serial(0xBFFF, uint8_t(k << 2)), Serial(0xDFFF, uint8_t(k << 2))});
  ram.read = ram.write = {Serial(0xFFFF, 0x00)};
  ram.off = {Serial(0xFFFF, 0x10)};
  return ram;
}

NesBoardRecord Board(int mapper, unsigned sub, std::string name, std::string games, P prg, P chr, int prgKb,
                     int chrKb, int prgMaxKb, int chrMaxKb);

// Bandai's LZ93D50: register 8 the 16 kB program bank, 0-7 the 1 kB character banks,
// at 0x8000-0xFFFF; the serial EEPROM on register D's bit 5 (SCL), bit 6 (SDA) and
// bit 7 (the read enable), its SDA in bit 4 of a read at 0x6000-0x7FFF.
NesBoardRecord Lz93d50(int mapper, unsigned sub, std::string name, std::string games, NesEepromChip chip) {
  NesBoardRecord r = Board(mapper, sub, std::move(name), std::move(games), {{{S::Plain, 0x8008, 0, 1, 0}}},
                           {OneKbRegisters({0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007})},
                           16, 8, 256, 256);
  NesRamLayout ram;
  ram.name = "serial EEPROM";
  ram.pageBytes = chip == NesEepromChip::X24C01 ? 128 : 256;
  ram.eeprom = chip;
  ram.lines = {0x800D, 0x20, 0x40, 0x80, 0x10};
  r.battery = ram;
  return r;
}

NesBoardRecord Board(int mapper, unsigned sub, std::string name, std::string games, P prg, P chr, int prgKb,
                     int chrKb, int prgMaxKb, int chrMaxKb) {
  NesBoardRecord r;
  r.mapper = mapper;
  r.submapper = sub;
  r.name = std::move(name);
  r.games = std::move(games);
  r.prg = std::move(prg);
  r.chr = std::move(chr);
  r.prgBankKb = prgKb;
  r.chrBankKb = chrKb;
  r.prgMaxKb = prgMaxKb;
  r.chrMaxKb = chrMaxKb;
  return r;
}

// A variant of `base`: another submapper, its board name.
NesBoardRecord Variant(const NesBoardRecord& base, unsigned sub, std::string variant, std::string games) {
  NesBoardRecord r = base;
  r.submapper = sub;
  r.variant = std::move(variant);
  r.games = std::move(games);
  return r;
}

// The bank registers of `base` on another mapper's board, which differs in what a
// dump does not see (mirroring, an interrupt counter).
NesBoardRecord OnBoard(const NesBoardRecord& base, int mapper, std::string name, std::string games) {
  NesBoardRecord r = Variant(base, base.submapper, base.variant, std::move(games));
  r.mapper = mapper;
  r.name = std::move(name);
  return r;
}

std::vector<NesBoardRecord> MakeRecords() {
  // A deque: the references handed out below stay valid as records are added.
  std::deque<NesBoardRecord> all;
  const auto add = [&all](NesBoardRecord r) -> NesBoardRecord& {
    all.push_back(std::move(r));
    return all.back();
  };

  add(Board(0, 0, "NROM", "Super Mario Bros.", {}, {}, 32, 8, 32, 8));

  // MMC1: the program register reaches 256 kB, the fifth bank bit on the character
  // registers 512 kB; 4 kB character banks up to 128 kB.
  NesBoardRecord& mmc1 = add(Board(1, 0, "MMC1 (SxROM)", "Mega Man 2, The Legend of Zelda", Mmc1Prg(), Mmc1Chr(),
                                   16, 4, 512, 128));
  mmc1.battery = Mmc1Ram(0x00);
  mmc1.mmc1 = true;
  // The boards by the submappers NES 2.0 once gave them; a header tells them by their
  // RAM sizes now.
  NesBoardRecord mmc1Base = mmc1;
  mmc1Base.nes2Submapper = 0;
  add(Variant(mmc1Base, 1, "SUROM", "Dragon Warrior IV"));
  {
    NesBoardRecord& sorom = add(Variant(mmc1Base, 2, "SOROM", "Nobunaga's Ambition"));
    // Bit 3 chooses the chip: 0 the one without a battery, 1 the battery-backed one.
    sorom.battery = Mmc1Ram(0x08);
    sorom.volatileRamBytes = 0x2000;
    NesBoardRecord& sxrom = add(Variant(mmc1Base, 4, "SXROM", "Final Fantasy I+II"));
    sxrom.battery = SxromRam();
  }

  {
    NesBoardRecord& r = add(Board(2, 0, "UxROM", "Mega Man, Castlevania", {{{S::ConflictSearch, 0, 0, 1, 0}}}, {},
                                  16, 8, 4096, 8));
    r.busConflicts = true;
  }
  {
    // CNROM boards always have bus conflicts: a bare write of the bank number would
    // latch it ANDed with whatever the ROM holds there.
    NesBoardRecord& r =
        add(Board(3, 0, "CNROM", "Arkanoid, Paperboy", {}, {{{S::ConflictSearch, 0, 0, 1, 0}}}, 32, 8, 32, 2048));
    r.busConflicts = true;
  }
  {
    NesBoardRecord& mmc3 =
        add(Board(4, 0, "MMC3 (TxROM)", "Super Mario Bros. 3, Kirby's Adventure", Mmc3Prg(), Mmc3Chr(), 16, 8, 512,
                  256));
    mmc3.battery = TkromRam();
    // MMC6: 1 kB inside the chip at 0x7000 (mirrored to 0x7FFF), on while 0x8000 bit
    // 5 is set; 0xA001 bits 7/6 read/write the upper 512 bytes, 5/4 the lower.
    NesBoardRecord& mmc6 = add(Variant(mmc3, 1, "MMC6 (HKROM)", "StarTropics, StarTropics II"));
    mmc6.name = "MMC6 (HKROM)";
    mmc6.variant.clear();
    NesRamLayout six;
    six.window = 0x7000;
    six.pageBytes = 0x400;
    six.read = {Prg(0x8000, 0x20), Prg(0xA001, 0xA0)};
    six.write = {Prg(0x8000, 0x20), Prg(0xA001, 0xF0)};
    six.off = {Prg(0xA001, 0x00), Prg(0x8000, 0x00)};
    mmc6.battery = six;
  }
  {
    // MMC5: program mode 1 (16 kB at 0x8000 from 0x5115, bit 7 for ROM), character
    // mode 0 (8 kB from 0x5127). Work RAM in 8 kB pages through 0x5113; writes need
    // 0x5102 / 0x5103 at 2 / 1. Boards carry one or two chips of 8 or 32 kB, so which
    // of the eight pages are there is found on the cartridge.
    NesBoardRecord& r =
        add(Board(5, 0, "MMC5 (ExROM)", "Castlevania III, Uncharted Waters",
                  {{{S::Low, 0x5100, 0, 0, 1}, {S::Low, 0x5115, 0, 2, 0, 0, -1, 0x80}}},
                  {{{S::Low, 0x5101, 0, 0, 0}, {S::Low, 0x5127, 0, 1, 0}}}, 16, 8, 1024, 1024));
    NesRamLayout ram;
    ram.pages.clear();
    for (uint8_t k = 0; k < 8; ++k) ram.pages.push_back({Low(0x5113, k)});
    ram.read = {Low(0x5102, 0x00), Low(0x5103, 0x00)};
    ram.write = {Low(0x5102, 0x02), Low(0x5103, 0x01)};
    ram.off = {Low(0x5102, 0x00), Low(0x5103, 0x00)};
    ram.discoverPages = true;
    r.battery = ram;
    r.nvramBytes = 0x2000;  // a header cannot tell the chips apart: the usual one
  }
  {
    // AxROM: one latch for the whole 32 kB window, bank 0 at power-on. AMROM has bus
    // conflicts and AOROM may, so every AxROM bank is written where the ROM holds its
    // number.
    NesBoardRecord& r = add(Board(7, 0, "AxROM", "Battletoads, Marble Madness",
                                  {{{S::ConflictSearch, 0, 0, 1, 0}}, false, 0x8000}, {}, 32, 8, 512, 8));
    r.busConflicts = true;
    r.powerOnBankZero = true;
    const NesBoardRecord axrom = r;
    add(Variant(axrom, 1, "ANROM", "Marble Madness"));
    add(Variant(axrom, 2, "AMROM", "Jeopardy!"));
  }
  // MMC2 and MMC4: both registers of each 4 kB window get the same bank, so the tile
  // latches, which a read of the window trips, cannot change what it shows; the
  // latches are then tripped to their first register all the same.
  const P mmc24Chr = {{{S::Plain, 0xB000, 0, 2, 0},
                       {S::Plain, 0xC000, 0, 2, 0},
                       {S::Plain, 0xD000, 0, 2, 1},
                       {S::Plain, 0xE000, 0, 2, 1},
                       {S::ChrLatch, 0x0FD8, 0, 0, 0},
                       {S::ChrLatch, 0x1FD8, 0, 0, 0}}};
  add(Board(9, 0, "MMC2 (PxROM)", "Mike Tyson's Punch-Out!!", {{{S::Plain, 0xA000, 0, 1, 0}}}, mmc24Chr, 8, 8, 128,
            128));
  {
    NesBoardRecord& r = add(Board(10, 0, "MMC4 (FxROM)", "Fire Emblem, Famicom Wars", {{{S::Plain, 0xA000, 0, 1, 0}}},
                                  mmc24Chr, 16, 8, 256, 128));
    r.battery = NesRamLayout{};  // always on, no protect
    r.workRamBytes = 0x2000;     // with a battery or without
  }
  {
    // Color Dreams: program bank in bits 0-1, character bank in bits 4-7 of one latch
    // with bus conflicts.
    NesBoardRecord& r = add(Board(11, 0, "Color Dreams", "Crystal Mines",
                                  {{{S::ConflictSearch, 0, 0, 1, 0}}, false, 0x8000},
                                  {{{S::ConflictSearch, 0, 0, 16, 0}}, false, 0x8000}, 32, 8, 128, 128));
    r.busConflicts = true;
    r.powerOnBankZero = true;
  }
  {
    NesBoardRecord& r = add(Board(13, 0, "CPROM", "Videomation", {}, {}, 32, 8, 32, 0));
    r.chrRamBytes = 0x4000;
  }
  {
    // 100-in-1: mode 3 (A0-A1 = 3) shows 16 kB bank b at 0x8000 and again at 0xC000.
    // Its character RAM takes writes only in modes 1 and 2, so the character side is
    // readied in mode 1.
    NesBoardRecord& r = add(Board(15, 0, "100-in-1 (K-1029)", "100-in-1 Contra Function 16",
                                  {{{S::Plain, 0x8003, 0, 1, 0}}}, {{{S::Plain, 0x8001, 0, 0, 0}}, false, 0xC000, false},
                                  16, 8, 1024, 0));
    r.powerOnBankZero = true;
  }
  {
    // Bandai FCG: register 8 the 16 kB program bank, 0-7 the 1 kB character banks.
    // The LZ93D50 takes them at 0x8000-0xFFFF (its save in a 24C02 EEPROM), the
    // FCG-1/FCG-2 at 0x6000-0x7FFF (no save).
    NesBoardRecord lz = Lz93d50(16, 5, "Bandai FCG", "Dragon Ball Z II: Gekishin Freezer!!", NesEepromChip::C24C02);
    lz.variant = "LZ93D50";
    NesBoardRecord fcg = lz;
    fcg.submapper = 4;
    fcg.variant = "FCG-1/FCG-2";
    fcg.games = "Dragon Ball: Daimaou Fukkatsu, Famicom Jump";
    fcg.prg = {{{S::Low, 0x6008, 0, 1, 0}}};
    fcg.chr = {OneKbRegisters({0x6000, 0x6001, 0x6002, 0x6003, 0x6004, 0x6005, 0x6006, 0x6007}, S::Low)};
    fcg.battery.reset();
    // With the chip unknown, the registers at 0x8000 are tried first; 0x6000 is
    // written only where those did not switch the bank.
    NesBoardRecord unknown = lz;
    unknown.submapper = 0;
    unknown.anyBoard = true;
    unknown.variant.clear();
    unknown.games = "Dragon Ball Z, Famicom Jump";
    add(unknown);
    add(fcg);
    add(lz);
  }
  {
    // Jaleco SS88006: every register four bits at a time, low nibble first.
    add(Board(18, 0, "Jaleco SS88006", "Pizza Pop!, Lord of King",
              {{{S::Plain, 0x8000, 0, 2, 0},
                {S::Plain, 0x8001, 0, 2, 0, 4},
                {S::Plain, 0x8002, 0, 2, 1},
                {S::Plain, 0x8003, 0, 2, 1, 4}}},
              {NibbleRegisters(JalecoGroup, false)}, 16, 8, 512, 256));
  }
  {
    // Namco 163: 8 kB program pages at 0xE000 / 0xE800; 0xE800 bits 6 and 7 keep
    // character pages 0xE0 and up on the ROM rather than the console's RAM. Writes to
    // the work RAM need 0xF800 at 0100 in bits 4-7 with the protect bits 0-3 clear;
    // the same port is the address of the chip's own 128 bytes of RAM (bit 7 counts
    // on after each access), read and written at 0x4800.
    NesBoardRecord& r = add(Board(19, 0, "Namco 163", "Megami Tensei II, Final Lap",
                                  {{{S::Plain, 0xE000, 0, 2, 0}, {S::Plain, 0xE800, 0, 2, 1, 0, -1, 0xC0}}},
                                  {{{S::Plain, 0xE800, 0, 0, 0xC0},
                                    {S::Plain, 0x8000, 0, 8, 0},
                                    {S::Plain, 0x8800, 0, 8, 1},
                                    {S::Plain, 0x9000, 0, 8, 2},
                                    {S::Plain, 0x9800, 0, 8, 3},
                                    {S::Plain, 0xA000, 0, 8, 4},
                                    {S::Plain, 0xA800, 0, 8, 5},
                                    {S::Plain, 0xB000, 0, 8, 6},
                                    {S::Plain, 0xB800, 0, 8, 7}}},
                                  16, 8, 512, 256));
    NesRamLayout ram;
    ram.read = {Prg(0xF800, 0x00)};
    ram.write = {Prg(0xF800, 0x40)};
    ram.off = {Prg(0xF800, 0x00)};
    r.battery = ram;
    NesBoardRecord& chip = add(Variant(r, 1, "chip RAM", "Mindseeker"));
    chip.benchSubmapper = 0;  // the same chip: its own RAM instead of the board's
    NesRamLayout inside;
    inside.name = "chip RAM";
    inside.window = 0x4800;
    inside.pageBytes = 128;
    inside.port = true;
    inside.addressPort = 0xF800;
    chip.battery = inside;
    chip.nes2Submapper = 0;
    chip.nvramCounted = false;
  }
  {
    // Action 53: 0x5000 chooses the register that writes at 0x8000 reach; the mode
    // (0x80) set to 32 kB banks of a 32 kB game, the outer bank (0x81) is the bank.
    // Its character memory is 32 kB of RAM.
    NesBoardRecord& r = add(Board(28, 0, "Action 53", "Action 53, STREEMERZ",
                                  {{{S::Low, 0x5000, 0, 0, 0x80},
                                    {S::Plain, 0x8000, 0, 0, 0x00},
                                    {S::Low, 0x5000, 0, 0, 0x81},
                                    {S::Plain, 0x8000, 0, 1, 0}}},
                                  {}, 32, 8, 8192, 8));
    r.chrRamBytes = 0x8000;
  }
  {
    // UNROM 512: bits 0-4 the 16 kB bank at 0x8000, the last fixed; bus conflicts
    // on the board that cannot be flashed, whose latch answers from 0x8000, while
    // the flashable one takes it at 0xC000-0xFFFF only: the search from 0xC000
    // writes where both take it. 32 kB of character RAM.
    NesBoardRecord& r = add(Board(30, 0, "UNROM 512", "Battle Kid 2, Study Hall",
                                  {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x1F}}}, {}, 16, 8, 512, 8));
    r.busConflicts = true;
    r.chrRamBytes = 0x8000;
    const NesBoardRecord unrom512 = r;
    add(Variant(unrom512, 1, "flashable", "Black Box Challenge"));
    add(Variant(unrom512, 2, "bus conflicts", "Study Hall"));
    add(Variant(unrom512, 3, "H/V nametables", "Mega Man II (30th Anniversary Edition)"));
    add(Variant(unrom512, 4, "LEDs", ""));
  }
  {
    // Konami VRC2/VRC4 on each wiring (the lines that carry register bits 0 and 1),
    // VRC2a dropping bank bit 0 (every value doubled).
    struct Wired {
      int mapper;
      unsigned sub;
      const char* chip;
      const char* games;
      NesWiring lines;
      int prgMaxKb, chrMaxKb;
    } wired[] = {
        {21, 1, "VRC4a", "Wai Wai World 2", {0x02, 0x04, true}, 256, 512},
        {21, 2, "VRC4c", "Ganbare Goemon Gaiden 2", {0x40, 0x80, true}, 256, 512},
        {22, 0, "VRC2a", "TwinBee 3", {0x02, 0x01, false}, 128, 128},
        {23, 1, "VRC4f", "", {0x01, 0x02, true}, 256, 512},
        {23, 2, "VRC4e", "Parodius da!", {0x04, 0x08, true}, 256, 512},
        {23, 3, "VRC2b", "Contra (Japan)", {0x01, 0x02, false}, 256, 256},
        {25, 1, "VRC4b", "Bio Miracle Bokutte Upa", {0x02, 0x01, true}, 256, 512},
        {25, 2, "VRC4d", "Teenage Mutant Ninja Turtles (Japan)", {0x08, 0x04, true}, 256, 512},
        {25, 3, "VRC2c", "Ganbare Goemon 2", {0x02, 0x01, false}, 256, 256},
    };
    for (const Wired& w : wired) {
      const bool doubled = w.mapper == 22;
      const char* name = w.mapper == 21 ? "Konami VRC4" : w.mapper == 22 ? "Konami VRC2" : "Konami VRC2/VRC4";
      NesBoardRecord r = Board(w.mapper, w.sub, name, w.games, VrcPrg(),
                               {NibbleRegisters(VrcGroup, true, doubled ? 16 : 8, doubled ? 2 : 1)}, 16, 8,
                               w.prgMaxKb, w.chrMaxKb);
      r.variant = w.chip;
      r.wiring = w.lines;
      all.push_back(r);
    }
  }
  {
    // VRC6: 16 kB program register at 0x8000; character style 0 (eight 1 kB banks)
    // through 0xB003, then 0xD000-0xD003 and 0xE000-0xE003 (A0/A1 swapped on 26).
    std::vector<NesBankStep> chr = {{S::Plain, 0xB000, 0, 0, 0, 0, 3}};
    for (int k = 0; k < 8; ++k) chr.push_back({S::Plain, k < 4 ? 0xD000u : 0xE000u, 0, 8, k, 0, k & 3});
    NesBoardRecord a = Board(24, 0, "Konami VRC6", "Akumajou Densetsu", {{{S::Plain, 0x8000, 0, 1, 0}}}, {chr}, 16,
                             8, 256, 256);
    a.variant = "VRC6a";
    a.wiring = NesWiring{0x01, 0x02, false};
    all.push_back(a);
    NesBoardRecord b = a;
    b.mapper = 26;
    b.variant = "VRC6b";
    b.games = "Madara, Esper Dream 2";
    b.wiring = NesWiring{0x02, 0x01, false};
    all.push_back(b);
  }
  // Irem G-101: program mode 0 (0x9000), 8 kB banks at 0x8000 and 0xA000; the eight
  // 1 kB character banks at 0xB000-0xB007.
  add(Board(32, 0, "Irem G-101", "Image Fight, Major League",
            {{{S::Plain, 0x9000, 0, 0, 0}, {S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0xA000, 0, 2, 1}}},
            {OneKbRegisters({0xB000, 0xB001, 0xB002, 0xB003, 0xB004, 0xB005, 0xB006, 0xB007})}, 16, 8, 256, 256));
  // Taito TC0190: 8 kB program banks at 0x8000/0x8001; 2 kB character banks (counted
  // in 2 kB) at 0x8002/0x8003, 1 kB banks at 0xA000-0xA003.
  const NesBoardRecord& tc0190 = add(Board(33, 0, "Taito TC0190", "Akira, Don Doko Don",
            {{{S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0x8001, 0, 2, 1}}},
            {{{S::Plain, 0x8002, 0, 4, 0},
              {S::Plain, 0x8003, 0, 4, 1},
              {S::Plain, 0xA000, 0, 8, 4},
              {S::Plain, 0xA001, 0, 8, 5},
              {S::Plain, 0xA002, 0, 8, 6},
              {S::Plain, 0xA003, 0, 8, 7}}},
            16, 8, 512, 256));
  {
    // Mapper 34 is two boards: NINA-001 takes its registers at 0x7FFD-0x7FFF (and has
    // 8 kB of work RAM), BNROM a latch anywhere from 0x8000, with bus conflicts. Each
    // ignores the other's write, so every bank selection makes both.
    NesBoardRecord& r = add(Board(34, 0, "BNROM / NINA-001", "Deadly Towers, Impossible Mission II",
                                  {{{S::Low, 0x7FFD, 0, 1, 0}, {S::ConflictSearch, 0, 0, 1, 0}}, true},
                                  {{{S::Low, 0x7FFE, 0, 2, 0}, {S::Low, 0x7FFF, 0, 2, 1}}}, 32, 8, 8192, 64));
    r.busConflicts = true;
    r.powerOnBankZero = true;
    r.chrRomWorkRamBytes = 0x2000;  // NINA-001
    r.anyBoard = true;
    const NesBoardRecord both = r;
    NesBoardRecord& nina = add(Variant(both, 1, "NINA-001", "Impossible Mission II"));
    nina.prg = {{{S::Low, 0x7FFD, 0, 1, 0}}};
    nina.busConflicts = false;
    nina.anyBoard = false;
    nina.prgMaxKb = 64;
    NesBoardRecord& bnrom = add(Variant(both, 2, "BNROM", "Deadly Towers"));
    bnrom.prg = {{{S::ConflictSearch, 0, 0, 1, 0}}, false, 0x8000};
    bnrom.chr = {};
    bnrom.chrRomWorkRamBytes = 0;
    bnrom.anyBoard = false;
  }
  // Irem H3001: 0x9000 bit 7 clear (0x8000 switched), 8 kB banks at 0x8000 and
  // 0xA000; the eight 1 kB character banks at 0xB000-0xB007.
  add(Board(65, 0, "Irem H3001", "Spartan X 2, Daiku no Gen San 2",
            {{{S::Plain, 0x9000, 0, 0, 0}, {S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0xA000, 0, 2, 1}}},
            {OneKbRegisters({0xB000, 0xB001, 0xB002, 0xB003, 0xB004, 0xB005, 0xB006, 0xB007})}, 16, 8, 512, 256));
  {
    // Mapper 37 (Super Mario Bros. + Tetris + Nintendo World Cup): outer bits 0-2 Q.
    // Q bit 2 is PRG and CHR A17; PRG A16 is set by bits 0-1 both set, else it is
    // the MMC3's A16 with Q bit 2: 64 kB blocks at Q = 0-2 and 3, a 128 kB one at
    // 4-6, its upper half alone at 7. 16 kB bank b is written with Q = (b >> 1) & 7
    // | 1 (1, 3, 5, 7, then round again); character bank c in the 128 kB half of bit
    // 2. The register comes up clear: the first block's top is at 0xE000.
    NesBoardRecord& r = add(Board(37, 0, "MMC3 multicart (ZZ)", "Super Mario Bros. + Tetris + Nintendo World Cup",
                                  Mmc3Outer(Mmc3Prg(), {S::Low, 0x6000, 0, 1, 0, 1, -1, 0x01, 0x07}),
                                  Mmc3Outer(Mmc3Chr(), {S::Low, 0x6000, 0, 1, 0, 2, -1, 0, 0x04}), 16, 8, 256,
                                  256));
    r.powerOnTopBank = 3;
  }
  {
    // Mapper 47 (Super Spike V'Ball + Nintendo World Cup): outer bit 0 is PRG and
    // CHR A17, two 128 kB blocks of each; clear at power-on.
    NesBoardRecord& r = add(Board(47, 0, "MMC3 multicart (QJ)", "Super Spike V'Ball + Nintendo World Cup",
                                  Mmc3Outer(Mmc3Prg(), {S::Low, 0x6000, 0, 1, 0, 3, -1, 0, 0x01}),
                                  Mmc3Outer(Mmc3Chr(), {S::Low, 0x6000, 0, 1, 0, 4, -1, 0, 0x01}), 16, 8, 256,
                                  256));
    r.powerOnTopBank = 7;
  }
  // Taito TC0690: the TC0190's bank registers; its mirroring moves to 0xE000 and an
  // interrupt counter takes 0xC000-0xC003.
  add(OnBoard(tc0190, 48, "Taito TC0690", "Don Doko Don 2, Bubble Bobble 2"));
  // Tengen RAMBO-1: the MMC3's select/data pair, R6/R7 at 0x8000/0xA000 in program
  // mode 0 and R0-R5 as the MMC3's in character mode 0 (its 1 kB mode and R8, R9, RF
  // left off).
  add(Board(64, 0, "Tengen RAMBO-1", "Klax, Shinobi", Mmc3Prg(), Mmc3Chr(), 16, 8, 256, 256));
  {
    // GxROM: program bank in bits 4-5, character bank in bits 0-1, bus conflicts.
    NesBoardRecord& r = add(Board(66, 0, "GxROM", "Dragon Power, Super Mario Bros. + Duck Hunt",
                                  {{{S::ConflictSearch, 0, 0, 16, 0}}, false, 0x8000},
                                  {{{S::ConflictSearch, 0, 0, 1, 0}}, false, 0x8000}, 32, 8, 128, 32));
    r.busConflicts = true;
    r.powerOnBankZero = true;
  }
  // Sunsoft-3: registers on A11-A14 (A11 high); the 16 kB program bank at 0xF800,
  // the four 2 kB character banks at 0x8800-0xB800.
  add(Board(67, 0, "Sunsoft-3", "Fantasy Zone II, Mito Koumon II", {{{S::Plain, 0xF800, 0, 1, 0}}},
            {{{S::Plain, 0x8800, 0, 4, 0}, {S::Plain, 0x9800, 0, 4, 1}, {S::Plain, 0xA800, 0, 4, 2},
              {S::Plain, 0xB800, 0, 4, 3}}},
            16, 8, 256, 128));
  {
    // Sunsoft-4: registers on A12-A14; 0xF000 bits 0-3 the 16 kB program bank, bit 4
    // the work RAM (reads and writes, no protect); the 2 kB character banks at
    // 0x8000-0xB000.
    NesBoardRecord& r = add(Board(68, 0, "Sunsoft-4", "After Burner, Maharaja", {{{S::Plain, 0xF000, 0, 1, 0}}},
                                  {{{S::Plain, 0x8000, 0, 4, 0}, {S::Plain, 0x9000, 0, 4, 1},
                                    {S::Plain, 0xA000, 0, 4, 2}, {S::Plain, 0xB000, 0, 4, 3}}},
                                  16, 8, 256, 256));
    NesRamLayout ram;
    ram.read = ram.write = {Prg(0xF000, 0x10)};
    ram.off = {Prg(0xF000, 0x00)};
    r.battery = ram;
  }
  {
    // Bandai 74161/7432: [PPPP CCCC], the 16 kB bank at 0x8000 (last fixed) and the
    // 8 kB character bank in one latch with bus conflicts.
    NesBoardRecord& r = add(Board(70, 0, "Bandai 74161/7432", "Family Trainer, Kamen Rider Club",
                                  {{{S::ConflictSearch, 0, 0, 16, 0}}}, {{{S::ConflictSearch, 0, 0, 1, 0}}}, 16, 8,
                                  256, 128));
    r.busConflicts = true;
  }
  {
    // Jaleco JF-17: the latch's bit 7 rising loads the program bank (16 kB at
    // 0x8000), bit 6 rising the character bank, from bits 0-3: 0 first, then the
    // bank with its load bit. Bus conflicts.
    NesBoardRecord& r =
        add(Board(72, 0, "Jaleco JF-17", "Pinball Quest, Moero!! Juudou Warriors",
                  {{{S::ConflictSearch, 0, 0, 0, 0}, {S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0x80, 0x0F}}},
                  {{{S::ConflictSearch, 0, 0, 0, 0}, {S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0x40, 0x0F}}}, 16, 8, 128,
                  128));
    r.busConflicts = true;
  }
  {
    // Irem 74161/32 with character RAM: [CCCC PPPP] in one latch with bus conflicts,
    // the 32 kB program bank in bits 0-3, the 2 kB character ROM bank at PPU 0x0000 in
    // bits 4-7; 6 kB of character RAM fill 0x0800-0x1FFF beside it.
    NesBoardRecord& r = add(Board(77, 0, "Irem 74161/32", "Napoleon Senki",
                                  {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x0F}}, false, 0x8000},
                                  {{{S::ConflictSearch, 0, 0, 16, 0}}, false, 0x8000}, 32, 2, 512, 32));
    r.busConflicts = true;
    r.powerOnBankZero = true;
    r.chrRamBesideRomBytes = 0x1800;
  }
  {
    // Mapper 78: [CCCC MPPP], the 16 kB bank at 0x8000 (last fixed) and the 8 kB
    // character bank; bit 3 the nametables, wired one-screen (Cosmo Carrier) or H/V
    // (Holy Diver). Bus conflicts.
    NesBoardRecord& r = add(Board(78, 0, "Irem/Jaleco 74161", "Holy Diver, Uchuusen - Cosmo Carrier",
                                  {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x07}}},
                                  {{{S::ConflictSearch, 0, 0, 16, 0}}}, 16, 8, 128, 128));
    r.busConflicts = true;
    r.anyBoard = true;
    const NesBoardRecord both = r;
    NesBoardRecord& cosmo = add(Variant(both, 1, "Jaleco JF-16", "Uchuusen - Cosmo Carrier"));
    cosmo.anyBoard = false;
    NesBoardRecord& diver = add(Variant(both, 3, "Irem, H/V", "Holy Diver"));
    diver.anyBoard = false;
  }
  {
    // NINA-03/NINA-06 and the HES multicart on it: the latch at 0x4100 (A8 set in
    // 0x4100-0x5FFF) below the ROM. 79: [.... PCCC]; 113: [MCPP PCCC], the fourth
    // character bit in bit 6.
    NesBoardRecord& nina = add(Board(79, 0, "NINA-03/NINA-06", "Krazy Kreatures, Blackjack",
                                     {{{S::Low, 0x4100, 0, 8, 0, 0, -1, 0, 0x08}}},
                                     {{{S::Low, 0x4100, 0, 1, 0, 0, -1, 0, 0x07}}}, 32, 8, 64, 64));
    nina.powerOnBankZero = true;
    NesBoardRecord& hes = add(Board(113, 0, "NINA-03/NINA-06 multicart", "HES 6-in-1, Mind Blower Pak",
                                    {{{S::Low, 0x4100, 0, 8, 0, 0, -1, 0, 0x38}}},
                                    {{{S::Low, 0x4100, 0, 1, 0, 0, -1, 0, 0x0F, 3, 6}}}, 32, 8, 256, 128));
    hes.powerOnBankZero = true;
  }
  {
    // Jaleco JF-13: at 0x6000-0x6FFF, [.CPP ..CC]: the 32 kB bank in bits 4-5, the
    // character bank's third bit in bit 6.
    NesBoardRecord& r = add(Board(86, 0, "Jaleco JF-13", "Moero!! Pro Yakyuu",
                                  {{{S::Low, 0x6000, 0, 16, 0, 0, -1, 0, 0x30}}},
                                  {{{S::Low, 0x6000, 0, 1, 0, 0, -1, 0, 0x07, 2, 6}}}, 32, 8, 128, 64));
    r.powerOnBankZero = true;
  }
  // Mapper 87: the 8 kB character bank at 0x6000-0x7FFF, its two bits crossed.
  add(Board(87, 0, "Jaleco/Konami CNROM-like", "Argus, City Connection, The Goonies",
            {}, {{{S::Low, 0x6000, 0, 1, 0, 0, -1, 0, 0x03, 0, 1}}}, 32, 8, 32, 32));
  {
    // Sunsoft-2 with bus conflicts, the 16 kB bank at 0x8000 in bits 4-6 (last
    // fixed). 89: the character bank in bits 0-2 and its fourth bit in bit 7. 93:
    // character RAM, on while bit 0 is set (every write keeps it set).
    NesBoardRecord& s3 = add(Board(89, 0, "Sunsoft-2 (Sunsoft-3 board)", "Tenka no Goikenban: Mito Koumon",
                                   {{{S::ConflictSearch, 0, 0, 16, 0, 0, -1, 0, 0x70}}},
                                   {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x0F, 3, 7}}}, 16, 8, 128, 128));
    s3.busConflicts = true;
    NesBoardRecord& s3r = add(Board(93, 0, "Sunsoft-2 (Sunsoft-3R board)", "Fantasy Zone, Shanghai",
                                    {{{S::ConflictSearch, 0, 0, 16, 0, 0, -1, 0x01, 0x70}}},
                                    {{{S::ConflictSearch, 0, 0, 0, 0x01}}, false, 0xC000, false}, 16, 8, 128, 8));
    s3r.busConflicts = true;
  }
  {
    // Jaleco JF-19: as JF-17 with the first bank fixed at 0x8000 and the 16 kB bank
    // (four bits) at 0xC000; bank 0 shows there at power-on.
    NesBoardRecord& r =
        add(Board(92, 0, "Jaleco JF-19", "Moero!! Pro Soccer, Moero!! Pro Yakyuu '88",
                  {{{S::ConflictSearch, 0, 0, 0, 0}, {S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0x80, 0x0F}}, false, 0x8000,
                   true, 0x4000},
                  {{{S::ConflictSearch, 0, 0, 0, 0}, {S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0x40, 0x0F}}, false, 0x8000},
                  16, 8, 256, 128));
    r.busConflicts = true;
    r.powerOnTopBank = 0;
  }
  {
    // UN1ROM: the 16 kB bank at 0x8000 in bits 2-4, bus conflicts.
    NesBoardRecord& r = add(Board(94, 0, "UN1ROM", "Senjou no Ookami",
                                  {{{S::ConflictSearch, 0, 0, 4, 0, 0, -1, 0, 0x1C}}}, {}, 16, 8, 128, 8));
    r.busConflicts = true;
  }
  {
    // Irem TAM-S1: the last bank fixed at 0x8000, the 16 kB bank at 0xC000 from
    // 0x8000-0xBFFF (bank 0 there at power-on).
    NesBoardRecord& r = add(Board(97, 0, "Irem TAM-S1", "Kaiketsu Yanchamaru",
                                  {{{S::Plain, 0x8000, 0, 1, 0, 0, -1, 0, 0x0F}}, false, 0xC000, true, 0x4000}, {}, 16,
                                  8, 256, 8));
    r.powerOnTopBank = 0;
  }
  {
    // FME-7: commands 9 and 10 (8 kB at 0x8000 and 0xA000), commands 0-7 the 1 kB
    // character pages; command 8 bits 6 (RAM instead of ROM) and 7 (RAM on).
    std::vector<NesBankStep> chr;
    for (int k = 0; k < 8; ++k) {
      chr.push_back({S::Plain, 0x8000, 0, 0, k});
      chr.push_back({S::Plain, 0xA000, 0, 8, k});
    }
    NesBoardRecord& r = add(Board(69, 0, "Sunsoft FME-7", "Gimmick!, Batman: Return of the Joker",
                                  {{{S::Plain, 0x8000, 0, 0, 9},
                                    {S::Plain, 0xA000, 0, 2, 0},
                                    {S::Plain, 0x8000, 0, 0, 10},
                                    {S::Plain, 0xA000, 0, 2, 1}}},
                                  {chr}, 16, 8, 512, 256));
    NesRamLayout ram;
    ram.read = ram.write = {Prg(0x8000, 0x08), Prg(0xA000, 0xC0)};
    ram.off = {Prg(0x8000, 0x08), Prg(0xA000, 0x00)};
    r.battery = ram;
  }
  // Camerica: the program latch answers at 0xC000-0xFFFF only.
  add(Board(71, 0, "Camerica BF909x", "Micro Machines, Fire Hawk", {{{S::Plain, 0xC000, 0, 1, 0}}}, {}, 16, 8, 256,
            8));
  // The Namco 108 boards: its program registers R6/R7 as on Namco 118 (128 kB),
  // the character lines wired their own way.
  // Namco 3446: R2-R5 are 2 kB banks at 0x0000-0x1FFF (counted in 2 kB), R0/R1 unused.
  add(Board(76, 0, "Namco 3446", "Digital Devil Story: Megami Tensei", Mmc3Prg(),
            {Namco108Chr(4, {0, 0, 0, 1, 2, 3})}, 16, 8, 128, 128));
  {
    // Namco 3433: CHR A16 is PPU A12, so R0/R1 reach the lower 64 kB at 0x0000 and
    // R2-R5 the upper 64 kB at 0x1000: 4 kB banks, the upper ones read at 0x1000.
    NesBoardRecord& r = add(Board(88, 0, "Namco 3433", "Dragon Spirit, Quinty", Mmc3Prg(),
                                  {Namco108Chr(4, {0, 2, 0, 1, 2, 3})}, 16, 4, 128, 128));
    r.chr.upperFrom = 16;
    r.chr.upperWindow = 0x1000;
    // Namco 3453: the same lines, and bit 6 of every write picks one nametable.
    add(OnBoard(r, 154, "Namco 3453", "Devil Man"));
  }
  // Namco 3425: R0/R1 bit 5 is the nametable line, not the ROM's; 32 kB of
  // character ROM.
  add(Board(95, 0, "Namco 3425", "Dragon Buster", Mmc3Prg(), Mmc3Chr(), 16, 8, 128, 32));
  {
    // TxSROM: the MMC3 with CHR A17 on the nametable line instead of the ROM
    // (128 kB); TKSROM's battery RAM as TKROM's.
    NesBoardRecord& r = add(Board(118, 0, "MMC3 (TxSROM)", "Armadillo, NES Play Action Football", Mmc3Prg(),
                                  Mmc3Chr(), 16, 8, 512, 128));
    r.battery = TkromRam();
  }
  {
    // TQROM: the MMC3 with 64 kB of character ROM and 8 kB of RAM; bank bit 6 picks
    // the RAM, so the ROM's banks are written with it clear.
    P chr = Mmc3Chr();
    for (NesBankStep& step : chr.steps) step.mask = 0x3F;
    NesBoardRecord& r = add(Board(119, 0, "MMC3 (TQROM)", "Pinbot, High Speed", Mmc3Prg(), chr, 16, 8, 128, 64));
    r.chrRamBesideRomBytes = 0x2000;
  }
  {
    // GTROM: one register at 0x5000 (and 0x7000), bits 0-3 the 32 kB bank of its
    // flash; 16 kB of character RAM.
    NesBoardRecord& r = add(Board(111, 0, "GTROM (Cheapocabra)", "Super Russian Roulette, Candelabra: Estoscerro",
                                  {{{S::Low, 0x5000, 0, 1, 0, 0, -1, 0, 0x0F}}}, {}, 32, 8, 512, 8));
    r.powerOnBankZero = true;
    r.chrRamBytes = 0x4000;
  }
  {
    // Jaleco JF-11/JF-14: [..PP CCCC] at 0x6000-0x7FFF.
    NesBoardRecord& r = add(Board(140, 0, "Jaleco JF-11/JF-14", "Bio Senshi Dan, Mississippi Satsujin Jiken",
                                  {{{S::Low, 0x6000, 0, 16, 0, 0, -1, 0, 0x30}}},
                                  {{{S::Low, 0x6000, 0, 1, 0, 0, -1, 0, 0x0F}}}, 32, 8, 128, 128));
    r.powerOnBankZero = true;
  }
  {
    // Bandai single-screen: [MPPP CCCC], bit 7 the nametable page, bus conflicts.
    NesBoardRecord& r = add(Board(152, 0, "Bandai 74161/7432 one-screen", "Arkanoid II, Pocket Zaurus",
                                  {{{S::ConflictSearch, 0, 0, 16, 0, 0, -1, 0, 0x70}}},
                                  {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x0F}}}, 16, 8, 128, 128));
    r.busConflicts = true;
  }
  {
    // Konami VRC3: the 16 kB program bank at 0xF000, 8 kB of character RAM; its work
    // RAM has no enable and no battery.
    NesBoardRecord& r =
        add(Board(73, 0, "Konami VRC3", "Salamander", {{{S::Plain, 0xF000, 0, 1, 0}}}, {}, 16, 8, 128, 8));
    r.workRamBytes = 0x2000;
  }
  // Konami VRC1: 8 kB program banks at 0x8000 and 0xA000; 4 kB character banks, the
  // one at 0x0000 from 0xE000 with its fifth bit in 0x9000 bit 1.
  add(Board(75, 0, "Konami VRC1", "Ganbare Goemon!, Tetsuwan Atom",
            {{{S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0xA000, 0, 2, 1}}},
            {{{S::Plain, 0x9000, 0, 1, 0, 3, -1, 0, 0x02}, {S::Plain, 0xE000, 0, 1, 0, 0, -1, 0, 0x0F}}}, 16, 4, 128,
            128));
  {
    // Taito X1-005: registers below the ROM; 8 kB program banks at 0x7EFA and 0x7EFC.
    // The chip's own 128 bytes of RAM at 0x7F00, on with 0x7EF8 = 0xA3 (any other
    // value turns it off). On mapper 207 the character banks' bit 7 is the
    // mirroring: 128 kB.
    NesBoardRecord r = Board(80, 0, "Taito X1-005", "Minelvaton Saga, Kyonshiizu 2",
                             {{{S::Low, 0x7EFA, 0, 2, 0}, {S::Low, 0x7EFC, 0, 2, 1}}}, {TaitoChrRegisters()}, 16, 8,
                             256, 256);
    NesRamLayout ram;
    ram.window = 0x7F00;
    ram.pageBytes = 0x80;
    ram.read = ram.write = {Low(0x7EF8, 0xA3)};
    ram.off = {Low(0x7EF8, 0x00)};
    r.battery = ram;
    r.workRamBytes = 0x80;  // the chip's, with a battery or without
    add(r);
    NesBoardRecord& m207 = add(r);
    m207.mapper = 207;
    m207.name = "Taito X1-005 (mirroring from the character banks)";
    m207.games = "Fudou Myouou Den";
    m207.chrMaxKb = 128;
  }
  {
    // Taito X1-017: 0x7EF6 = 0 (the 2 kB character banks low), the X1-005's
    // character registers, the program banks in bits 2-7 of 0x7EFA/0x7EFB. Its own
    // 5 kB of RAM at 0x6000-0x73FF in three regions, each on with its own value:
    // 0x7EF7 = 0xCA, 0x7EF8 = 0x69, 0x7EF9 = 0x84.
    std::vector<NesBankStep> chr = {{S::Low, 0x7EF6, 0, 0, 0}};
    for (const NesBankStep& step : TaitoChrRegisters()) chr.push_back(step);
    NesBoardRecord& r = add(Board(82, 0, "Taito X1-017", "SD Keiji: Blader, Kyuukyoku Harikiri Stadium",
                                  {{{S::Low, 0x7EFA, 0, 8, 0}, {S::Low, 0x7EFB, 0, 8, 4}}}, {chr}, 16, 8, 512, 256));
    NesRamLayout ram;
    ram.pageBytes = 0x1400;
    ram.read = ram.write = {Low(0x7EF7, 0xCA), Low(0x7EF8, 0x69), Low(0x7EF9, 0x84)};
    ram.off = {Low(0x7EF7, 0x00), Low(0x7EF8, 0x00), Low(0x7EF9, 0x00)};
    r.battery = ram;
    r.workRamBytes = 0x1400;
  }
  {
    // Konami VRC7: program banks at 0x8000 and 0x8000 + line, character banks at
    // 0xA000-0xD000 and + line, where the line is A3 (VRC7b) or A4 (VRC7a); the work
    // RAM on with 0xE000 bit 7.
    std::vector<NesBankStep> chr;
    for (int k = 0; k < 8; ++k) chr.push_back({S::Plain, 0xA000u + uint32_t(k / 2) * 0x1000u, 0, 8, k, 0, k & 1 ? 1 : -1});
    NesBoardRecord b = Board(85, 1, "Konami VRC7", "Tiny Toon Adventures 2",
                             {{{S::Plain, 0x8000, 0, 2, 0}, {S::Plain, 0x8000, 0, 2, 1, 0, 1}}}, {chr}, 16, 8, 512,
                             256);
    b.variant = "VRC7b";
    b.wiring = NesWiring{0x08, 0x00, false};
    NesRamLayout ram;
    ram.read = ram.write = {Prg(0xE000, 0x80)};
    ram.off = {Prg(0xE000, 0x00)};
    b.battery = ram;
    NesBoardRecord a = b;
    a.submapper = 2;
    a.variant = "VRC7a";
    a.games = "Lagrange Point";
    a.wiring = NesWiring{0x10, 0x00, false};
    // With the wiring not known the writes go out on both lines, which reaches the
    // same register on each board.
    NesBoardRecord unknown = b;
    unknown.submapper = 0;
    unknown.variant.clear();
    unknown.games = "Tiny Toon Adventures 2, Lagrange Point";
    unknown.wiring.reset();
    unknown.anyBoard = true;
    add(unknown);
    add(b);
    add(a);
  }
  {
    // Bandai LZ93D50 with 8 kB of battery RAM: the inner 16 kB bank at 0x8008, the
    // 256 kB half in bit 0 of 0x8000-0x8003 (all four alike), the RAM on with 0x800D
    // bit 5.
    NesBoardRecord& r = add(Board(153, 0, "Bandai LZ93D50 + SRAM", "Famicom Jump II: Saikyou no 7-nin",
                                  {{{S::Plain, 0x8000, 0, 1, 0, 4, -1, 0, 0x01},
                                    {S::Plain, 0x8001, 0, 1, 0, 4, -1, 0, 0x01},
                                    {S::Plain, 0x8002, 0, 1, 0, 4, -1, 0, 0x01},
                                    {S::Plain, 0x8003, 0, 1, 0, 4, -1, 0, 0x01},
                                    {S::Plain, 0x8008, 0, 1, 0, 0, -1, 0, 0x0F}}},
                                  {}, 16, 8, 512, 8));
    NesRamLayout ram;
    ram.read = ram.write = {Prg(0x800D, 0x20)};
    ram.off = {Prg(0x800D, 0x00)};
    r.battery = ram;
  }
  // Bandai LZ93D50 with a 128-byte X24C01 EEPROM: mapper 16's LZ93D50 board otherwise.
  add(Lz93d50(159, 0, "Bandai LZ93D50 + 24C01", "Dragon Ball Z: Kyoushuu! Saiya-jin, Magical Taruruuto-kun",
              NesEepromChip::X24C01));
  {
    // Mapper 180: the first bank fixed at 0x8000, the 16 kB bank at 0xC000, bus
    // conflicts; the latch clear at power-on shows bank 0 in both halves.
    NesBoardRecord& r = add(Board(180, 0, "UNROM, first bank fixed", "Crazy Climber",
                                  {{{S::ConflictSearch, 0, 0, 1, 0, 0, -1, 0, 0x07}}, false, 0x8000, true, 0x4000}, {},
                                  16, 8, 128, 8));
    r.busConflicts = true;
    r.powerOnTopBank = 0;
  }
  // Sunsoft-1: 4 kB character banks, the one at PPU 0x0000 in bits 0-2 of
  // 0x6000-0x7FFF (the one at 0x1000 reaches only the upper half).
  add(Board(184, 0, "Sunsoft-1", "Atlantis no Nazo, Wing of Madoola", {},
            {{{S::Low, 0x6000, 0, 1, 0, 0, -1, 0x70, 0x07}}}, 32, 4, 32, 32));
  {
    // Mapper 185: CNROM whose character ROM answers only while latch bits 0-1 hold
    // its chip number (submapper - 4). Each board's record writes its own number
    // through the bus-conflict search; with the board not known the probe tries
    // the four and keeps the one the character bus answers to.
    NesBoardRecord& r = add(Board(185, 0, "CNROM with chip selects", "Mighty Bomb Jack, Spy vs. Spy", {}, {}, 32, 8,
                                  32, 8));
    r.busConflicts = true;
    r.keyedChr = true;
    r.anyBoard = true;
    const struct {
      unsigned sub;
      const char* games;
    } keys[] = {{4, "Seicross"}, {5, "Mighty Bomb Jack, Spy vs. Spy"}, {6, "Sansuu 1 Nen, Othello"},
                {7, "Bird Week, B-Wings"}};
    const NesBoardRecord any = r;
    for (const auto& k : keys) {
      NesBoardRecord& keyed = add(Variant(any, k.sub, "key " + std::to_string(k.sub - 4), k.games));
      keyed.anyBoard = false;
      keyed.chr = {{{S::ConflictSearch, 0, 0, 0, int(k.sub - 4)}}, false, 0x8000, false};
    }
  }
  {
    // MMC1A: the MMC1 without the RAM's disable bit (program register bit 4 sends
    // bit 3 straight to PRG A17 instead), on SKROM and SJROM: the program register
    // alone switches 256 kB, the battery RAM is always on.
    NesBoardRecord& r = add(Board(155, 0, "MMC1A (SKROM)", "Tatakae!! Ramen Man, The Money Game",
                                  {{{S::Serial, 0xFFFF, 0, 1, 0, 0, -1, 0, 0x0F}}}, Mmc1Chr(), 16, 4, 256, 128));
    r.mmc1 = true;
    r.battery = NesRamLayout{};
  }
  {
    // Namco 118: the MMC3's bank registers without its layout bits.
    add(Board(206, 0, "Namco 118 (DxROM)", "Karnov, Dragon Spirit", Mmc3Prg(), Mmc3Chr(), 16, 8, 128, 64));
  }
  {
    // Namco 175 / 340: 8 kB program banks at 0xE000 / 0xE800 (bits 0-5; the 340's
    // mirroring in bits 6-7 of 0xE000), eight 1 kB character banks at 0x8000-0xB800.
    // The 175 has 2 kB of RAM at 0x6000 (seen four times), on while 0xC000 bit 0 is
    // set; the 340 has none.
    NesBoardRecord general =
        Board(210, 0, "Namco 175/340", "Famista '92, Wagyan Land 2",
              {{{S::Plain, 0xE000, 0, 2, 0, 0, -1, 0, 0x3F}, {S::Plain, 0xE800, 0, 2, 1, 0, -1, 0, 0x3F}}},
              {OneKbRegisters({0x8000, 0x8800, 0x9000, 0x9800, 0xA000, 0xA800, 0xB000, 0xB800})}, 16, 8, 512, 256);
    NesBoardRecord& n175 = add(Variant(general, 1, "Namco 175", "Family Circuit '91, Famista '91"));
    NesRamLayout ram;
    ram.pageBytes = 0x800;
    ram.read = ram.write = {Prg(0xC000, 0x01)};
    ram.off = {Prg(0xC000, 0x00)};
    n175.battery = ram;
    add(Variant(general, 2, "Namco 340", "Famista '92, Wagyan Land 2"));
    general.anyBoard = true;
    add(general);
  }
  {
    // Camerica BF9096: the 64 kB block at 0x8000-0xBFFF (bits 3-4), the 16 kB page at
    // 0xC000-0xFFFF; at power-on block 0's last page sits at 0xC000. The Aladdin Deck
    // Enhancer wires the block bits crossed.
    NesBoardRecord& r = add(Board(232, 0, "Camerica BF9096", "Quattro Adventure, Quattro Sports",
                                  {{{S::Plain, 0x8000, 0, 2, 0, 0, -1, 0, 0x18}, {S::Plain, 0xC000, 0, 1, 0, 0, -1, 0, 0x03}}},
                                  {}, 16, 8, 256, 8));
    r.powerOnTopBank = 3;
    NesBoardRecord& aladdin = add(Variant(r, 1, "Aladdin Deck Enhancer", "Dizzy the Adventurer"));
    aladdin.prg.steps[0].swapLow = 3;
    aladdin.prg.steps[0].swapHigh = 4;
  }
  std::vector<NesBoardRecord> sorted(std::make_move_iterator(all.begin()),
                                     std::make_move_iterator(all.end()));
  std::stable_sort(sorted.begin(), sorted.end(), [](const NesBoardRecord& a, const NesBoardRecord& b) {
    return a.mapper != b.mapper ? a.mapper < b.mapper : a.submapper < b.submapper;
  });
  return sorted;
}

// Mappers the list shows that the program cannot dump.
const std::array<NesListedMapper, 4> kUndumped = {{{6, " 6"}, {8, " 8"}, {12, "12"}, {17, "17"}}};

std::vector<NesListedMapper> MakeListed() {
  // The list's own texts, as they have always stood.
  static const std::array<NesListedMapper, 29> kTexts = {{
      {0, " 0"},   {1, " 1 "},  {2, " 2"},  {3, " 3 "},   {4, " 4"},  {5, " 5"},  {7, " 7"},  {9, " 9"},
      {10, "10"},  {11, "11"},  {13, "13"}, {15, "15"},   {16, "16"}, {18, "18"}, {19, "19"}, {21, "21"},
      {22, "22"},  {23, "23"},  {24, "24"}, {25, "25"},   {26, "26"}, {32, "32"}, {33, "33"}, {34, "34"},
      {66, "66"},  {69, "69"},  {71, "71"}, {153, "153"}, {206, "206"},
  }};
  std::vector<NesListedMapper> out(kUndumped.begin(), kUndumped.end());
  for (const NesListedMapper& m : kTexts) out.push_back(m);
  // The boards added since are listed by their number.
  static std::deque<std::string> numbers;
  for (const NesBoardRecord& r : NesBoardRecords()) {
    if (std::any_of(out.begin(), out.end(), [&](const NesListedMapper& m) { return m.number == r.mapper; })) continue;
    numbers.push_back(std::to_string(r.mapper));
    out.push_back({r.mapper, numbers.back().c_str()});
  }
  std::sort(out.begin(), out.end(), [](const NesListedMapper& a, const NesListedMapper& b) { return a.number < b.number; });
  return out;
}

std::atomic<const NesBoardRecord*> gStandIn{nullptr};

}  // namespace

NesBoardStandIn::NesBoardStandIn(NesBoardRecord record) : record_(std::move(record)) {
  gStandIn.store(&record_);
}

NesBoardStandIn::~NesBoardStandIn() {
  gStandIn.store(nullptr);
}

std::span<const NesBoardRecord> NesBoardRecords() {
  static const std::vector<NesBoardRecord> records = MakeRecords();
  return records;
}

const NesBoardRecord* NesFindBoard(int mapper, unsigned submapper) {
  if (const NesBoardRecord* standIn = gStandIn.load();
      standIn && standIn->mapper == mapper && standIn->submapper == submapper)
    return standIn;
  const NesBoardRecord* general = nullptr;
  for (const NesBoardRecord& r : NesBoardRecords()) {
    if (r.mapper != mapper) continue;
    if (r.submapper == submapper) return &r;
    if (!general) general = &r;
  }
  return general;
}

std::string NesBoardText(int mapper, unsigned submapper) {
  std::string text = "mapper " + std::to_string(mapper);
  if (const NesBoardRecord* r = NesFindBoard(mapper, submapper)) text += ", " + r->FullName();
  return text;
}

std::vector<const NesBoardRecord*> NesBoardsOf(int mapper) {
  const NesBoardRecord* standIn = gStandIn.load();
  std::vector<const NesBoardRecord*> out;
  for (const NesBoardRecord& r : NesBoardRecords()) {
    if (r.mapper != mapper) continue;
    const bool replaced = standIn && standIn->mapper == r.mapper && standIn->submapper == r.submapper;
    out.push_back(replaced ? standIn : &r);
  }
  return out;
}

std::span<const NesListedMapper> NesListedMappers() {
  static const std::vector<NesListedMapper> listed = MakeListed();
  return listed;
}

}  // namespace ostrel
