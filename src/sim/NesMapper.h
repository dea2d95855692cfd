#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::sim {

// What a board is made of: the sizes its banking logic wraps its bank numbers to,
// and what tells the wirings of one mapper apart.
struct NesBoardSize {
  uint32_t prgBytes = 0;  // program ROM, a multiple of 16 kB
  uint32_t chrBytes = 0;  // character ROM or RAM, a multiple of 8 kB
  int mapper = 0;         // for boards that come in several wirings
  unsigned submapper = 0;
  uint32_t prgRamBytes = 0;  // battery-backed work RAM (0: none)
  bool chrRam = false;       // the character memory is a RAM
  uint32_t prgVolatileBytes = 0;  // work RAM without a battery (0: none)
  bool battery = false;           // the battery keeps what the board has to keep
  bool nes2 = false;              // the submapper was given (a NES 2.0 header)
  bool vertical = false;          // the header's mirroring bits (flags 6 bits 0 and 3), which
  bool fourScreen = false;        // some boards read as their solder pads
};

// The board's work RAM as one address space: the battery-backed chips first
// (prgRamBytes, in the order of the save file), then the volatile chip.
inline uint32_t NesWorkRamBytes(const NesBoardSize& size) {
  return size.prgRamBytes + size.prgVolatileBytes;
}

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

  static constexpr int32_t kNoRam = -2;
  // A read the board answers with 0x00 instead of a RAM cell (MMC6: the half of
  // its RAM that is not enabled while the other one is).
  static constexpr int32_t kReadsZero = -3;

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
  // A write cycle below the program ROM (CPU 0x4020..0x7FFF: the select stays
  // high), taken on the falling CPU clock. True when one of the board's registers
  // took it.
  virtual bool WriteLow(uint16_t cpuAddress, uint8_t value) {
    (void)cpuAddress;
    (void)value;
    return false;
  }
  // A picture-bus read of `ppuAddress` (0x0000..0x1FFF) has ended: the boards
  // with tile latches watch these.
  virtual void ChrFetched(uint16_t ppuAddress) { (void)ppuAddress; }
  // False where the board routes a picture address to the console's own RAM
  // instead of its character memory.
  virtual bool ChrDriven(uint16_t ppuAddress) const {
    (void)ppuAddress;
    return true;
  }
  // Where CPU address 0x6000..0x7FFF lands in the work RAM (NesWorkRamBytes'
  // space), -1 while the board keeps the RAM off (for a write: also while it
  // protects it), kReadsZero for a read the board answers with zero.
  virtual int32_t PrgRamOffset(uint16_t cpuAddress, bool write) const {
    (void)cpuAddress;
    (void)write;
    return -1;
  }
  // Program windows a board can fill with work RAM instead of ROM: the RAM offset
  // for CPU address 0x8000..0xFFFF, -1 where ROM answers, kNoRam where the window
  // is the RAM's but the board carries none (nothing answers).
  virtual int32_t PrgWindowRam(uint16_t cpuAddress) const {
    (void)cpuAddress;
    return -1;
  }
  // A read cycle below the program ROM (the select high, the clock high) that one
  // of the board's chips answers itself, not its work RAM: the byte it drives.
  virtual std::optional<uint8_t> ReadLow(uint16_t cpuAddress) const {
    (void)cpuAddress;
    return std::nullopt;
  }
  // The data lines ReadLow drives; the others float.
  virtual uint8_t ReadLowMask(uint16_t cpuAddress) const {
    (void)cpuAddress;
    return 0xFF;
  }
  // The battery-kept memory (NesBoardSize::prgRamBytes, in the save file's order)
  // for a board whose own chip keeps it instead of a RAM at 0x6000 (a serial
  // EEPROM): handed over once, after the board is made, and kept by its owner.
  virtual void KeepNonvolatile(std::vector<uint8_t>& cells) { (void)cells; }
  // The clock fell at the end of a read cycle below the program ROM at
  // `cpuAddress` (chips that step an address pointer on their reads watch these).
  virtual void ReadLowEnded(uint16_t cpuAddress) { (void)cpuAddress; }
  // RAM inside the mapper chip itself (Namco 163: 128 bytes), empty without.
  virtual std::vector<uint8_t>* ChipRam() { return nullptr; }
  // Character RAM the board carries beside its character ROM (TQROM: 8 kB):
  // ChrOffset reaches it past the ROM's end.
  virtual uint32_t ChrRamBesideRom() const { return 0; }
};

// Makes the board of an iNES mapper number, the wiring chosen by
// NesBoardSubmapper; nullptr for a mapper the bench does not have.
std::unique_ptr<NesMapper> MakeNesMapper(int number, const NesBoardSize& size);
bool NesMapperKnown(int number);
// The board name of a mapper's wiring; a submapper the bench has no wiring for
// names the one that submapper 0 gets.
std::string NesMapperBoardName(int number, unsigned submapper = 0);
// The character RAM a board of this mapper carries when it has no character ROM.
uint32_t NesBoardChrRamBytes(int number);
// The serial EEPROM the board NesBoardSubmapper picks for `size` can carry: its
// bytes (the LZ93D50 board's 24C02 256, mapper 159's 24C01 128), 0 for a board
// without one.
uint32_t NesBoardEepromBytes(const NesBoardSize& size);
// Which of the mapper's wirings a cartridge is: the submapper where one was given
// and the bench has that wiring, else what the memories say (MMC1: 512 kB of
// program ROM is SUROM, 32 kB of battery RAM SXROM, 8 + 8 kB SOROM; mapper 34:
// character RAM is BNROM), else the wiring that stands for submapper 0.
unsigned NesBoardSubmapper(const NesBoardSize& size);
// The same for a board maker, which knows its own mapper number.
inline unsigned NesBoardSubmapper(int mapper, NesBoardSize size) {
  size.mapper = mapper;
  return NesBoardSubmapper(size);
}

// Every board the bench can hold: mapper, the submapper that names the wiring,
// and the board's name.
struct NesBenchBoard {
  int mapper;
  unsigned submapper;
  std::string name;
};
std::vector<NesBenchBoard> NesBenchBoards();

// The work RAM inside the mapper chip of the board NesBoardSubmapper picks for
// `size` (the MMC6's 1 kB, a Taito X1-005's 128 bytes, an X1-017's 5 kB): its size
// whatever a header says, 0 where the RAM is a chip of its own (or none).
uint32_t NesChipWorkRamBytes(const NesBoardSize& size);

// Whether the board NesBoardSubmapper picks for `size` was made with the work RAM
// `size` gives it (prgRamBytes with a battery, prgVolatileBytes without) and with
// its character memory; false with `why` (a sentence naming what it takes).
bool NesBoardTakes(const NesBoardSize& size, std::string& why);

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
std::unique_ptr<NesMapper> MakeBandaiSram(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSs88006(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeVrc2Vrc4(const NesBoardSize& size);
std::string Vrc2Vrc4BoardName(int mapper, unsigned submapper);
std::unique_ptr<NesMapper> MakeVrc6(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIremG101(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTaitoTc0190(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeGxrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeCamerica(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco118(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc5(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc2(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc4(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco163(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeBnromOrNina001(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeFme7(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeUnrom512(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeAction53(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeBandai74161(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeJaleco7417(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIrem74161(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIremJaleco78(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNina0306(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeJalecoJf13(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeJaleco87(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSunsoft2(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeUn1rom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIremTamS1(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeGtrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeJalecoJf11(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeUnromFixedLow(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSunsoft1(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeCnromKeyed(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeQuattro(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc3Zz(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc3Qj(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTaitoTc0690(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeRambo1(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco3446(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco3433(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco3425(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTxsrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTqrom(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco3453(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeMmc1A(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeNamco175Or340(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeIremH3001(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSunsoft3(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeSunsoft4(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeVrc3(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeVrc1(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTaitoX1005(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeTaitoX1017(const NesBoardSize& size);
std::unique_ptr<NesMapper> MakeVrc7(const NesBoardSize& size);

// Bank arithmetic shared by the boards: bank `bank` of `bankBytes` plus the offset
// inside it, wrapped to the memory the way unconnected high bank bits wrap.
inline uint32_t NesBankOffset(uint32_t bank, uint32_t bankBytes, uint32_t within, uint32_t total) {
  if (total == 0) return 0;
  return (bank * bankBytes + within) % total;
}

// The program window of many chips: 16 kB bank `bank` at 0x8000 and the ROM's last
// 16 kB at 0xC000.
inline uint32_t NesBankThenLast16k(uint16_t cpu, uint32_t bank, uint32_t prgBytes) {
  return NesBankOffset((cpu & 0x4000) ? prgBytes / 0x4000 - 1 : bank, 0x4000, cpu & 0x3FFFu, prgBytes);
}

// The same in 8 kB: banks at 0x8000, 0xA000 and 0xC000, the ROM's last 8 kB at 0xE000.
inline uint32_t NesBanksThenLast8k(uint16_t cpu, uint32_t b8000, uint32_t bA000, uint32_t bC000, uint32_t prgBytes) {
  const uint32_t slot = (cpu >> 13) & 3;
  const uint32_t bank = slot == 0 ? b8000 : slot == 1 ? bA000 : slot == 2 ? bC000 : prgBytes / 0x2000 - 1;
  return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, prgBytes);
}

// Eight 1 kB character banks: where picture address `ppu` lands.
inline uint32_t NesChr1kOffset(uint16_t ppu, uint32_t bank1k, uint32_t chrBytes) {
  return NesBankOffset(bank1k, 0x400, ppu & 0x3FFu, chrBytes);
}

// The character layout of the MMC3 and the chips modelled on its registers (the
// Namco 108, the Taito X1-005 and X1-017): two 2 kB banks (registers 0 and 1, in
// 1 kB units with bit 0 ignored) in the first 4 kB, four 1 kB banks (registers 2-5)
// in the second; `a` the picture address after any swap of the halves, `regs` from
// register 0.
inline uint32_t NesChr2k1kBank(uint32_t a, std::span<const uint8_t> regs) {
  const uint32_t k = (a >> 10) & 7;
  return k < 4 ? (regs[k >> 1] & 0xFEu) | (k & 1u) : regs[k - 2];
}

// Work RAM offset `within` wrapped to the RAM, or -1 without RAM.
inline int32_t NesRamOffset(uint32_t within, uint32_t total) {
  return total == 0 ? -1 : static_cast<int32_t>(within % total);
}

// The one 8 kB RAM chip most boards carry at 0x6000-0x7FFF, battery-backed or not:
// address lines A0-A12 reach it.
inline int32_t NesSingleRamOffset(uint16_t cpuAddress, const NesBoardSize& size) {
  return NesRamOffset(cpuAddress & 0x1FFFu, NesWorkRamBytes(size));
}

// A board whose one register is a byte latched whole (`reg_`, clear at power-on),
// the board over it only its bank arithmetic on it. A latch on the program writes
// (the discrete boards' 74161s and 74377s) loads on every write to 0x8000-0xFFFF as
// the select rises, with the ROM's byte on the bus as well where the board has bus
// conflicts; a register below the ROM loads on the falling clock from the writes
// whose address lines `lines` read `match`, and no program write reaches it.
class NesLatchBoard : public NesMapper {
 public:
  struct LowDecode {
    uint16_t lines, match;
  };
  NesLatchBoard(const NesBoardSize& size, bool busConflicts) : size_(size), busConflicts_(busConflicts) {}
  NesLatchBoard(const NesBoardSize& size, LowDecode low) : size_(size), low_(low) {}
  void Write(uint16_t, uint8_t value) override {
    if (!low_) reg_ = value;
  }
  bool WriteLow(uint16_t cpuAddress, uint8_t value) override {
    if (!low_ || (cpuAddress & low_->lines) != low_->match) return false;
    reg_ = value;
    return true;
  }
  Latch LatchEdge() const override { return low_ ? Latch::CpuClockFall : Latch::SelectRise; }
  bool BusConflicts() const override { return busConflicts_; }

 protected:
  // Where `cpu` lands with 32 kB bank `bank` in the whole program window, and `ppu`
  // with 8 kB bank `bank` in the whole character window.
  uint32_t Prg32k(uint32_t bank, uint16_t cpu) const {
    return NesBankOffset(bank, 0x8000, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t Chr8k(uint32_t bank, uint16_t ppu) const {
    return NesBankOffset(bank, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }

  NesBoardSize size_;
  uint8_t reg_ = 0;

 private:
  bool busConflicts_ = false;
  std::optional<LowDecode> low_;
};

}  // namespace ostrel::sim
