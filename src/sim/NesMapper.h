#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::sim {

// The sizes a board's banking logic needs to wrap its bank numbers.
struct NesBoardSize {
  uint32_t prgBytes = 0;  // program ROM, a multiple of 16 kB
  uint32_t chrBytes = 0;  // character ROM or RAM, a multiple of 8 kB
  int mapper = 0;         // for boards that come in several wirings
  unsigned submapper = 0;
};

// The banking logic of one NES board: where a CPU address (0x8000..0xFFFF) lands
// in program ROM, where a picture address (0x0000..0x1FFF) lands in character
// memory, and what a register write does. The cartridge feeds it only writes the
// board's own latch edge takes.
class NesMapper {
 public:
  // Which edge of the extension's lines clocks the board's registers.
  enum class Latch {
    CpuClockFall,  // mapper chips sample on the falling CPU clock during a write
    SelectRise,    // discrete latches (74161: clock on /ROMSEL, /LOAD on R/W) load
                   // when the select rises while R/W still stands low
  };

  virtual ~NesMapper() = default;
  virtual uint32_t PrgOffset(uint16_t cpuAddress) const = 0;
  virtual uint32_t ChrOffset(uint16_t ppuAddress) const = 0;
  virtual void Write(uint16_t cpuAddress, uint8_t value) = 0;
  virtual Latch LatchEdge() const = 0;
  // The program ROM keeps driving the data bus during a write: the latch sees the
  // written value ANDed with the ROM byte at that address.
  virtual bool BusConflicts() const { return false; }
  // False for a board without any register (a write goes nowhere).
  virtual bool HasRegisters() const { return true; }
  // False while the board holds its character RAM's write enable off.
  virtual bool ChrWritable() const { return true; }
};

// Makes the board of an iNES mapper number; nullptr for one the bench does not have.
std::unique_ptr<NesMapper> MakeNesMapper(int number, const NesBoardSize& size);
bool NesMapperKnown(int number);
std::string NesMapperBoardName(int number, unsigned submapper = 0);
// The character RAM a board of this mapper carries when it has no character ROM.
uint32_t NesBoardChrRamBytes(int number);

// The boards, one per file.
std::unique_ptr<NesMapper> MakeNrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc1(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeUxrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeCnrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc3(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeAxrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeColorDreams(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeCprom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMulticart100(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeBandaiFcg(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSs88006(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeVrc2Vrc4(const NesBoardSize& size);
std::string Vrc2Vrc4BoardName(int mapper, unsigned submapper);
std::unique_ptr<NesMapper> MakeVrc6(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIremG101(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTaitoTc0190(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeGxrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeCamerica(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco118(const NesBoardSize& size);

// Bank arithmetic shared by the boards: bank `bank` of `bankBytes` plus the offset
// inside it, wrapped to the memory the way unconnected high bank bits wrap.
inline uint32_t NesBankOffset(uint32_t bank, uint32_t bankBytes, uint32_t within, uint32_t total) {
  if (total == 0) return 0;
  return (bank * bankBytes + within) % total;
}

}  // namespace ostrel::sim
