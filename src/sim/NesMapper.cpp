// The catalogue of NES boards the bench can hold, by iNES mapper number.
#include "sim/NesMapper.h"

#include <array>

namespace ostrel::sim {

namespace {

struct BoardEntry {
  int number;
  const char* name;
  std::unique_ptr<NesMapper> (*make)(const NesBoardSize&);
  uint32_t chrRamBytes = 0x2000;
};

const std::array<BoardEntry, 28> kBoards = {{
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
    {32, "Irem G-101", MakeIremG101},
    {33, "Taito TC0190", MakeTaitoTc0190},
    {34, "BNROM / NINA-001", MakeBnromOrNina001},
    {66, "GxROM", MakeGxrom},
    {69, "Sunsoft FME-7", MakeFme7},
    {71, "Camerica BF909x", MakeCamerica},
    {206, "Namco 118 (DxROM)", MakeNamco118},
}};

const BoardEntry* Find(int number) {
  for (const BoardEntry& e : kBoards)
    if (e.number == number) return &e;
  return nullptr;
}

}  // namespace

std::unique_ptr<NesMapper> MakeNesMapper(int number, const NesBoardSize& size) {
  const BoardEntry* e = Find(number);
  return e ? e->make(size) : nullptr;
}

bool NesMapperKnown(int number) {
  return Find(number) != nullptr;
}

std::string NesMapperBoardName(int number, unsigned submapper) {
  const BoardEntry* e = Find(number);
  if (e && e->make == MakeVrc2Vrc4) return Vrc2Vrc4BoardName(number, submapper);
  return e ? e->name : "";
}

uint32_t NesBoardChrRamBytes(int number) {
  const BoardEntry* e = Find(number);
  return e ? e->chrRamBytes : 0x2000;
}

}  // namespace ostrel::sim
