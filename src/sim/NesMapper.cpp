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

const std::array<BoardEntry, 6> kBoards = {{
    {0, "NROM", MakeNrom},
    {1, "MMC1 (SxROM)", MakeMmc1},
    {2, "UxROM", MakeUxrom},
    {3, "CNROM", MakeCnrom},
    {4, "MMC3 (TxROM)", MakeMmc3},
    {7, "AxROM", MakeAxrom},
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
