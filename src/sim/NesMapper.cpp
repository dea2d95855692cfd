// The catalogue of NES boards the bench can hold, by iNES mapper number.
#include "sim/NesMapper.h"

#include <array>

namespace ostrel::sim {

namespace {

struct BoardEntry {
  int number;
  const char* name;
  std::unique_ptr<NesMapper> (*make)(const NesBoardSize&);
};

const std::array<BoardEntry, 12> kBoards = {{
    {0, "NROM", MakeNrom},
    {1, "MMC1 (SxROM)", MakeMmc1},
    {2, "UxROM", MakeUxrom},
    {3, "CNROM", MakeCnrom},
    {4, "MMC3 (TxROM)", MakeMmc3},
    {7, "AxROM", MakeAxrom},
    {5, "MMC5 (ExROM)", MakeMmc5},
    {9, "MMC2 (PxROM)", MakeMmc2},
    {10, "MMC4 (FxROM)", MakeMmc4},
    {19, "Namco 163", MakeNamco163},
    {34, "BNROM / NINA-001", MakeBnromOrNina001},
    {69, "Sunsoft FME-7", MakeFme7},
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

std::string NesMapperBoardName(int number) {
  const BoardEntry* e = Find(number);
  return e ? e->name : "";
}

}  // namespace ostrel::sim
