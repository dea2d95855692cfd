// The catalogue of NES boards the bench can hold, by iNES mapper number, and the
// wirings a mapper number comes in: which one a cartridge is, what the board is
// called and what memories it was made with.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

struct BoardEntry {
  int number;
  const char* name;
  std::unique_ptr<NesMapper> (*make)(const NesBoardSize&);
  uint32_t chrRamBytes = 0x2000;
};

const BoardEntry kBoards[] = {
    {0, "NROM", MakeNrom},
    {1, "MMC1 (SxROM)", MakeMmc1},
    {2, "UxROM", MakeUxrom},
    {3, "CNROM", MakeCnrom},
    {4, "MMC3 (TxROM)", MakeMmc3},
    {5, "MMC5 (ExROM)", MakeMmc5},
    {7, "AxROM", MakeAxrom},
    {9, "MMC2 (PxROM)", MakeMmc2},
    {10, "MMC4 (FxROM)", MakeMmc4},
    {11, "Color Dreams", MakeColorDreams},
    {13, "CPROM", MakeCprom, 0x4000},
    {15, "100-in-1 (K-1029)", MakeMulticart100},
    {16, "Bandai FCG (LZ93D50)", MakeBandaiFcg},
    {18, "Jaleco SS88006", MakeSs88006},
    {19, "Namco 163", MakeNamco163},
    {21, "Konami VRC4", MakeVrc2Vrc4},
    {22, "Konami VRC2", MakeVrc2Vrc4},
    {23, "Konami VRC2/VRC4", MakeVrc2Vrc4},
    {24, "Konami VRC6a", MakeVrc6},
    {25, "Konami VRC2/VRC4", MakeVrc2Vrc4},
    {26, "Konami VRC6b", MakeVrc6},
    {28, "Action 53", MakeAction53, 0x8000},
    {30, "UNROM 512", MakeUnrom512, 0x8000},
    {32, "Irem G-101", MakeIremG101},
    {33, "Taito TC0190", MakeTaitoTc0190},
    {34, "BNROM / NINA-001", MakeBnromOrNina001},
    {37, "MMC3 multicart (ZZ)", MakeMmc3Zz},
    {47, "MMC3 multicart (QJ)", MakeMmc3Qj},
    {48, "Taito TC0690", MakeTaitoTc0690},
    {64, "Tengen RAMBO-1", MakeRambo1},
    {65, "Irem H3001", MakeIremH3001},
    {66, "GxROM", MakeGxrom},
    {67, "Sunsoft-3", MakeSunsoft3},
    {68, "Sunsoft-4", MakeSunsoft4},
    {69, "Sunsoft FME-7", MakeFme7},
    {70, "Bandai 74161/7432", MakeBandai74161},
    {71, "Camerica BF909x", MakeCamerica},
    {72, "Jaleco JF-17", MakeJaleco7417},
    {73, "Konami VRC3", MakeVrc3},
    {75, "Konami VRC1", MakeVrc1},
    {76, "Namco 3446", MakeNamco3446},
    {77, "Irem 74161/32 with character RAM", MakeIrem74161},
    {78, "Irem/Jaleco 74161 (mapper 78)", MakeIremJaleco78},
    {79, "NINA-03/NINA-06", MakeNina0306},
    {80, "Taito X1-005", MakeTaitoX1005},
    {82, "Taito X1-017", MakeTaitoX1017},
    {85, "Konami VRC7", MakeVrc7},
    {86, "Jaleco JF-13", MakeJalecoJf13},
    {87, "Jaleco/Konami (mapper 87)", MakeJaleco87},
    {88, "Namco 3433", MakeNamco3433},
    {89, "Sunsoft-2 (Sunsoft-3 board)", MakeSunsoft2},
    {92, "Jaleco JF-19", MakeJaleco7417},
    {93, "Sunsoft-2 (Sunsoft-3R board)", MakeSunsoft2},
    {94, "UN1ROM", MakeUn1rom},
    {95, "Namco 3425", MakeNamco3425},
    {97, "Irem TAM-S1", MakeIremTamS1},
    {111, "GTROM", MakeGtrom, 0x4000},
    {113, "NINA-03/NINA-06 multicart", MakeNina0306},
    {118, "MMC3 (TxSROM)", MakeTxsrom},
    {119, "MMC3 (TQROM)", MakeTqrom},
    {140, "Jaleco JF-11/JF-14", MakeJalecoJf11},
    {152, "Bandai 74161/7432 one-screen", MakeBandai74161},
    {153, "Bandai FCG (LZ93D50 with SRAM)", MakeBandaiSram},
    {154, "Namco 3453", MakeNamco3453},
    {155, "MMC1A (SKROM)", MakeMmc1A},
    {159, "Bandai FCG (LZ93D50 with 24C01)", MakeBandaiFcg},
    {180, "UNROM, first bank fixed", MakeUnromFixedLow},
    {184, "Sunsoft-1", MakeSunsoft1},
    {185, "CNROM with chip selects", MakeCnromKeyed},
    {206, "Namco 118 (DxROM)", MakeNamco118},
    {207, "Taito X1-005 (mirroring from the character banks)", MakeTaitoX1005},
    {210, "Namco 175/340", MakeNamco175Or340},
    {232, "Camerica BF9096 (Quattro)", MakeQuattro},
};

const BoardEntry* Find(int number) {
  for (const BoardEntry& e : kBoards)
    if (e.number == number) return &e;
  return nullptr;
}

// The work RAM a wiring was made with.
enum class Ram {
  None,      // nothing at 0x6000-0x7FFF
  Single8k,  // one 8 kB chip, battery-backed or not
  Single2k,  // one 2 kB chip (Namco 175), battery-backed or not
  Mmc6,      // the chip's own 1 kB
  Sorom,     // two 8 kB chips, the second one battery-backed
  Sxrom,     // one 32 kB chip
  Mmc5,      // up to two chips of 8 or 32 kB
  Eeprom256,  // a 24C02 serial EEPROM beside the chip, not at 0x6000
  Eeprom128,  // an X24C01
  X1005,     // the Taito X1-005's own 128 bytes
  X1017,     // the Taito X1-017's own 5 kB
};

// A mapper's wirings where it has more than one, or where the bench checks what a
// demo cartridge of it is made of. Mappers not listed have one board, named by the
// catalogue, submapper 0.
struct Wiring {
  int mapper;
  unsigned submapper;
  const char* name;  // nullptr: the catalogue's
  Ram ram;
  bool ramRequired;
  bool chrRamOnly;
  uint32_t minPrgKb, maxPrgKb;  // 0: no limit the bench checks
  bool chrRomOnly = false;      // the character ROM is part of the board
};

constexpr Wiring kWirings[] = {
    {1, 0, "MMC1 (SxROM)", Ram::Single8k, false, false, 0, 256},
    {1, 1, "MMC1 (SUROM)", Ram::Single8k, true, true, 512, 512},
    {1, 2, "MMC1 (SOROM)", Ram::Sorom, true, true, 0, 256},
    {1, 4, "MMC1 (SXROM)", Ram::Sxrom, true, true, 0, 512},
    {4, 0, "MMC3 (TxROM)", Ram::Single8k, false, false, 0, 0},
    {4, 1, "MMC6 (HKROM)", Ram::Mmc6, true, false, 0, 512},
    {5, 0, nullptr, Ram::Mmc5, false, false, 0, 0},
    {7, 0, "AxROM (AOROM)", Ram::None, false, false, 0, 256},
    {7, 1, "AxROM (ANROM)", Ram::None, false, false, 0, 256},
    {7, 2, "AxROM (AMROM)", Ram::None, false, false, 0, 256},
    {10, 0, nullptr, Ram::Single8k, false, false, 0, 0},
    {16, 4, "Bandai FCG-1/FCG-2", Ram::None, false, false, 0, 256},
    {16, 5, "Bandai FCG (LZ93D50)", Ram::Eeprom256, false, false, 0, 256},
    {19, 0, nullptr, Ram::Single8k, false, false, 0, 0},
    {21, 1, nullptr, Ram::None, false, false, 0, 0},
    {21, 2, nullptr, Ram::None, false, false, 0, 0},
    {23, 1, nullptr, Ram::None, false, false, 0, 0},
    {23, 2, nullptr, Ram::None, false, false, 0, 0},
    {23, 3, nullptr, Ram::None, false, false, 0, 0},
    {25, 1, nullptr, Ram::None, false, false, 0, 0},
    {25, 2, nullptr, Ram::None, false, false, 0, 0},
    {25, 3, nullptr, Ram::None, false, false, 0, 0},
    {30, 0, "UNROM 512", Ram::None, false, true, 0, 512},
    {30, 1, "UNROM 512 (flashable)", Ram::None, false, true, 0, 512},
    {30, 2, "UNROM 512 (bus conflicts)", Ram::None, false, true, 0, 512},
    {30, 3, "UNROM 512 (H/V nametables)", Ram::None, false, true, 0, 512},
    {30, 4, "UNROM 512 (LEDs)", Ram::None, false, true, 0, 512},
    {34, 1, "NINA-001", Ram::Single8k, false, false, 0, 0},
    {34, 2, "BNROM", Ram::None, false, false, 0, 0},
    {68, 0, nullptr, Ram::Single8k, false, false, 0, 0},
    {69, 0, nullptr, Ram::Single8k, false, false, 0, 0},
    {73, 0, nullptr, Ram::Single8k, false, false, 0, 0},
    {78, 1, "Jaleco JF-16 (Cosmo Carrier)", Ram::None, false, false, 0, 128},
    {78, 3, "Irem 74161 (Holy Diver)", Ram::None, false, false, 0, 128},
    {80, 0, nullptr, Ram::X1005, false, false, 0, 0},
    {82, 0, nullptr, Ram::X1017, false, false, 0, 0},
    {85, 1, "Konami VRC7b", Ram::Single8k, false, false, 0, 0},
    {85, 2, "Konami VRC7a", Ram::Single8k, false, false, 0, 0},
    {118, 0, nullptr, Ram::Single8k, false, false, 0, 512},
    {119, 0, nullptr, Ram::None, false, false, 0, 128, true},
    {153, 0, nullptr, Ram::Single8k, true, true, 0, 512},
    {155, 0, nullptr, Ram::Single8k, false, false, 0, 256},
    {159, 0, nullptr, Ram::Eeprom128, true, false, 0, 256},
    {185, 4, "CNROM with chip selects (key 0)", Ram::None, false, false, 0, 32},
    {185, 5, "CNROM with chip selects (key 1)", Ram::None, false, false, 0, 32},
    {185, 6, "CNROM with chip selects (key 2)", Ram::None, false, false, 0, 32},
    {185, 7, "CNROM with chip selects (key 3)", Ram::None, false, false, 0, 32},
    {207, 0, nullptr, Ram::X1005, false, false, 0, 0},
    {210, 1, "Namco 175", Ram::Single2k, false, false, 0, 0},
    {210, 2, "Namco 340", Ram::None, false, false, 0, 0},
    {232, 0, "Camerica BF9096 (Quattro)", Ram::None, false, true, 0, 256},
    {232, 1, "Camerica BF9096 (Aladdin Deck Enhancer)", Ram::None, false, true, 0, 256},
};

const Wiring* FindWiring(int mapper, unsigned submapper) {
  for (const Wiring& w : kWirings)
    if (w.mapper == mapper && w.submapper == submapper) return &w;
  return nullptr;
}

bool HasWiring(int mapper, unsigned submapper) {
  return FindWiring(mapper, submapper) != nullptr;
}

// The submapper that stands for submapper 0 (and for submappers the bench has no
// wiring of).
unsigned DefaultSubmapper(int mapper) {
  switch (mapper) {
    case 16: return 5;  // the LZ93D50 board the bench has always held
    case 21:
    case 23:
    case 25: return 1;  // the mapper's first wiring
    case 78: return 1;   // Cosmo Carrier's straight wiring
    case 185: return 5;  // the Mighty Bomb Jack chip
    default: return 0;
  }
}

std::string KbText(uint32_t bytes) {
  return std::to_string(bytes / 1024) + " kB";
}

}  // namespace

std::unique_ptr<NesMapper> MakeNesMapper(int number, const NesBoardSize& size) {
  const BoardEntry* e = Find(number);
  return e ? e->make(size) : nullptr;
}

bool NesMapperKnown(int number) {
  return Find(number) != nullptr;
}

unsigned NesBoardSubmapper(const NesBoardSize& size) {
  const int m = size.mapper;
  const unsigned sub = size.submapper;
  switch (m) {
    case 1:
      // The SUROM, SOROM and SXROM submappers say no more than the memories do.
      if (sub == 1 || sub == 2 || sub == 4) return sub;
      if (!size.chrRam) return 0;
      if (NesWorkRamBytes(size) == 0x8000) return 4;
      if (size.prgRamBytes == 0x2000 && size.prgVolatileBytes == 0x2000) return 2;
      if (size.prgBytes == 0x80000) return 1;
      return 0;
    case 7:
      if (sub == 1 || sub == 2) return sub;
      // An iNES 1.0 file says nothing of the board's write path: the bench holds the
      // board it always has, the ANROM kind.
      return size.nes2 ? 0 : 1;
    case 34:
      if (sub == 1 || sub == 2) return sub;
      return size.chrRam ? 2 : 1;
    case 85:
      // The VRC7a board (A4) carries character RAM, the VRC7b board (A3) ROM.
      if (sub == 1 || sub == 2) return sub;
      return size.chrRam ? 2 : 1;
    case 210:
      // Only the Namco 175 carries work RAM.
      if (sub == 1 || sub == 2) return sub;
      return NesWorkRamBytes(size) ? 1 : 2;
    default:
      if (HasWiring(m, sub)) return sub;
      return DefaultSubmapper(m);
  }
}

std::string NesMapperBoardName(int number, unsigned submapper) {
  const BoardEntry* e = Find(number);
  if (!e) return "";
  if (e->make == MakeVrc2Vrc4) return Vrc2Vrc4BoardName(number, submapper);
  const Wiring* w = FindWiring(number, submapper);
  if (!w) w = FindWiring(number, DefaultSubmapper(number));
  return w && w->name ? w->name : e->name;
}

uint32_t NesBoardChrRamBytes(int number) {
  const BoardEntry* e = Find(number);
  return e ? e->chrRamBytes : 0x2000;
}

uint32_t NesBoardEepromBytes(const NesBoardSize& size) {
  const Wiring* w = FindWiring(size.mapper, NesBoardSubmapper(size));
  const Ram ram = w ? w->ram : Ram::None;
  return ram == Ram::Eeprom256 ? 256 : ram == Ram::Eeprom128 ? 128 : 0;
}

std::vector<NesBenchBoard> NesBenchBoards() {
  std::vector<NesBenchBoard> out;
  for (const BoardEntry& e : kBoards) {
    bool listed = false;
    for (const Wiring& w : kWirings) {
      if (w.mapper != e.number) continue;
      out.push_back({e.number, w.submapper, NesMapperBoardName(e.number, w.submapper)});
      listed = true;
    }
    if (!listed) out.push_back({e.number, 0, NesMapperBoardName(e.number, 0)});
  }
  return out;
}

uint32_t NesChipWorkRamBytes(const NesBoardSize& size) {
  const Wiring* w = FindWiring(size.mapper, NesBoardSubmapper(size));
  switch (w ? w->ram : Ram::None) {
    case Ram::Mmc6: return 0x400;
    case Ram::X1005: return 0x80;
    case Ram::X1017: return 0x1400;
    default: return 0;
  }
}

bool NesBoardTakes(const NesBoardSize& size, std::string& why) {
  const unsigned sub = NesBoardSubmapper(size);
  const Wiring* w = FindWiring(size.mapper, sub);
  const std::string board = "mapper " + std::to_string(size.mapper) + " (" +
                            NesMapperBoardName(size.mapper, sub) + ")";
  const Ram ram = w ? w->ram : Ram::None;
  const uint32_t b = size.prgRamBytes, v = size.prgVolatileBytes;
  if (w && w->chrRamOnly && !size.chrRam) {
    why = board + " carries 8 kB of character RAM (chr=ram)";
    return false;
  }
  if (w && w->chrRomOnly && size.chrRam) {
    why = board + " carries character ROM beside its RAM (chr=KB)";
    return false;
  }
  const uint32_t prgKb = size.prgBytes / 1024;
  if (w && ((w->minPrgKb && prgKb < w->minPrgKb) || (w->maxPrgKb && prgKb > w->maxPrgKb))) {
    why = board + (w->minPrgKb == w->maxPrgKb
                       ? " carries " + std::to_string(w->maxPrgKb) + " kB of program ROM"
                       : " reaches at most " + std::to_string(w->maxPrgKb) + " kB of program ROM");
    if (size.mapper == 1 && prgKb > 256) why += " (512 kB is SUROM's or SXROM's, with chr=ram)";
    return false;
  }
  const auto single = [&](uint32_t bytes) {
    return (b == bytes && v == 0) || (b == 0 && v == bytes) || (!w->ramRequired && b == 0 && v == 0);
  };
  const auto mmc5Chip = [](uint32_t bytes) { return bytes == 0x2000 || bytes == 0x8000; };
  const auto mmc5Total = [](uint32_t bytes) {
    return bytes == 0 || bytes == 0x2000 || bytes == 0x4000 || bytes == 0x8000 || bytes == 0x10000;
  };
  switch (ram) {
    case Ram::None:
      if (b == 0 && v == 0) return true;
      why = board + " has no work RAM";
      return false;
    case Ram::Single8k:
      if (single(0x2000)) return true;
      why = board + " carries one 8 kB RAM (wram=8 with a battery, ram=8 without)";
      if (size.mapper == 1) why += "; SOROM is ram=8,wram=8 and SXROM wram=32, both with chr=ram";
      return false;
    case Ram::Single2k:
      if (single(0x800)) return true;
      why = board + " carries one 2 kB RAM (wram=2 with a battery, ram=2 without)";
      return false;
    case Ram::Mmc6:
      if (single(0x400)) return true;
      why = board + " carries the chip's own 1 kB RAM (wram=1 with a battery, ram=1 without)";
      return false;
    case Ram::X1005:
    case Ram::X1017:
      if (single(NesChipWorkRamBytes(size))) return true;
      why = board + " keeps its " + (ram == Ram::X1005 ? "128 bytes" : "5 kB") +
            " of work RAM inside the chip (on a battery as the demo has it, wram=0 without one)";
      return false;
    case Ram::Sorom:
      if (b == 0x2000 && v == 0x2000) return true;
      why = board + " carries two 8 kB RAMs, the second one battery-backed (ram=8,wram=8)";
      return false;
    case Ram::Sxrom:
      if (single(0x8000)) return true;
      why = board + " carries one 32 kB RAM (wram=32 with a battery, ram=32 without)";
      return false;
    case Ram::Mmc5:
      if (b && v ? mmc5Chip(b) && mmc5Chip(v) : mmc5Total(b + v)) return true;
      why = board + " carries 8, 16, 32 or 64 kB of work RAM in one or two chips (wram= or ram=), or a " +
            "battery-backed chip and a volatile one of 8 or 32 kB each, not " + KbText(b) + " + " + KbText(v);
      return false;
    case Ram::Eeprom256:
    case Ram::Eeprom128: {
      const uint32_t chip = ram == Ram::Eeprom256 ? 256 : 128;
      if (v == 0 && (b == chip || (!w->ramRequired && b == 0))) return true;
      why = board + " keeps its save in a " + std::to_string(chip) + "-byte serial EEPROM" +
            (w->ramRequired ? "" : " or none (wram=0)") + ", no work RAM";
      return false;
    }
  }
  return true;
}

}  // namespace ostrel::sim
