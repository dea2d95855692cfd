#pragma once
// One record per NES board the program dumps: what it is called and where it is
// found, how its banks are switched and how far they reach, whether its latch has
// bus conflicts, its battery RAM and how to reach it, and what a NES 2.0 header says
// of it. The mapper list, the bank selection, the size checks, the battery-RAM
// operations and the header writer all read these records; a board is added by
// adding its record (and its bench board, which a test pairs with it).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nes/NesBus.h"

namespace ostrel {

// How a bank selection writes one value. The value written for bank b is
// (((valuePerBank * b + valueAdd) >> shift) & mask) | valueOr, to address
// + addressPerBank * b; a wired step adds the address lines that carry register
// number `wiredReg` on the board's wiring. A board that wires two data lines to
// its latch crossed has the value's bits `swapLow` and `swapHigh` exchanged last.
enum class NesStepKind {
  Plain,           // one program write cycle (0x8000-0xFFFF)
  Serial,          // MMC1's five-write serial port
  ConflictSearch,  // the value written where the ROM holds the same byte
  Low,             // one write below the ROM (the select high)
  ChrLatch,        // a character read that trips a tile latch at `address`
};
struct NesBankStep {
  NesStepKind kind;
  uint32_t address;
  int addressPerBank = 0;
  int valuePerBank = 0;
  int valueAdd = 0;
  int shift = 0;
  int wiredReg = -1;
  int valueOr = 0;
  int mask = 0xFF;
  int swapLow = -1, swapHigh = -1;
};
struct NesBankPlan {
  std::vector<NesBankStep> steps;
  // ConflictSearch: a board of the mapper with character ROM takes the bank by
  // another register without the latch (NINA-001 beside BNROM), so a search that
  // finds nothing is no failure there.
  bool searchOptionalWithChrRom = false;
  // ConflictSearch: the first address searched (boards that switch the whole
  // 32 kB window keep their bank tables anywhere in it).
  uint32_t searchFrom = 0xC000;
  // False for a plan that only readies the memory (no bank is switched).
  bool switches = true;
  // Where the bank selected shows: its offset in the memory's window (0x4000 on the
  // boards that switch 0xC000-0xFFFF and keep a fixed bank below it). Banks
  // `upperFrom` to 2 upperFrom - 1 (and so on round, past the reach) show at
  // `upperWindow` instead (Namco 3433: CHR A16 follows PPU A12, so the upper 64 kB
  // is seen at 0x1000-0x1FFF only); upperFrom 0: every bank at `window`.
  uint32_t window = 0;
  int upperFrom = 0;
  uint32_t upperWindow = 0;
};

// A register write of a battery-RAM sequence.
enum class NesCycle { Program, Low, Serial };
struct NesRegWrite {
  NesCycle cycle;
  uint32_t address;
  uint8_t value;
};

// A two-wire serial EEPROM the board keeps its save in instead of a RAM (the Bandai
// LZ93D50's): Xicor's X24C01 (no device address; the word address and R/W in one
// byte) or a 24C02 (device address 0xA0, an eight-bit word address).
enum class NesEepromChip { None, X24C01, C24C02 };
// The EEPROM's lines as the board brings them out: the bits of the register at
// `control` that drive SCL and SDA, and the read enable that lets SDA go and shows
// it in bit `dataIn` of a read at the layout's window.
struct NesSerialLines {
  uint32_t control = 0;
  uint8_t scl = 0, sda = 0, readEnable = 0, dataIn = 0;
};

// The battery RAM as the board shows it: in pages of `pageBytes` at `window`, page
// k shown by `pages[k]` (a single unpaged RAM has one empty entry), made readable
// (write-protected where the board can), writable and off by the sequences. A RAM
// reached through an address and a data port (the Namco 163's chip RAM) has `port`
// set: the address port at `addressPort`, the data at `window`. A serial EEPROM has
// `eeprom` set: its `pageBytes` are the chip's, read and written bit by bit through
// `lines` (no sequences).
struct NesRamLayout {
  const char* name = "battery RAM";
  uint32_t window = 0x6000;
  uint32_t pageBytes = 0x2000;
  std::vector<std::vector<NesRegWrite>> pages{{}};
  std::vector<NesRegWrite> read, write, off;
  bool port = false;
  uint32_t addressPort = 0;
  // The pages are the candidates of the largest board of the record: which are there
  // is found on the cartridge (MMC5's one or two chips of 8 or 32 kB).
  bool discoverPages = false;
  NesEepromChip eeprom = NesEepromChip::None;
  NesSerialLines lines;

  uint32_t Bytes() const { return uint32_t(pages.size()) * pageBytes; }
};

// Register-select lines of a VRC board: the address lines that carry register bits
// 0 and 1.
struct NesWiring {
  uint16_t bit0 = 0, bit1 = 0;
  bool vrc4 = false;
};

struct NesBoardRecord {
  int mapper = 0;
  unsigned submapper = 0;   // the NES 2.0 submapper this board is (0: the mapper's usual board)
  std::string name;         // "MMC1 (SxROM)"
  std::string variant;      // "SOROM"; empty for the mapper's general record
  std::string games;        // well-known games on the board
  NesBankPlan prg, chr;
  int prgBankKb = 16, chrBankKb = 8;  // what one selection shows from address 0
  int prgMaxKb = 0, chrMaxKb = 0;     // how far the registers reach; 0: not bounded
  bool busConflicts = false;          // the latch sees the ROM's byte too
  bool powerOnBankZero = false;       // 0xC000-0xFFFF shows bank 0 at power-on
  // The 16 kB bank 0xC000-0xFFFF shows at power-on where it is not the last one (nor,
  // with powerOnBankZero, the upper half of the first 32 kB): a fixed bank low, or
  // the last page of an outer bank register's first block where that register
  // comes up clear; -1: as those say.
  int powerOnTopBank = -1;
  // Its character ROM answers only while the latch holds the board's key (mapper
  // 185's protection): the mapper's boards are its keys, each record's character
  // plan writing its own, and the probe finds the one the cartridge answers to.
  bool keyedChr = false;
  // An MMC1 of any revision: its control register is set before anything is read,
  // and a 16 kB image's halves are compared as on an unbanked board.
  bool mmc1 = false;
  std::optional<NesWiring> wiring;
  std::optional<NesRamLayout> battery;  // the battery RAM the program reaches
  uint32_t volatileRamBytes = 0;        // work RAM without a battery (NES 2.0 PRG-RAM)
  uint32_t workRamBytes = 0;            // work RAM every such board has: battery-backed or not
  uint32_t chrRomWorkRamBytes = 0;      // work RAM of the boards of the mapper with character ROM
  uint32_t chrRamBytes = 0x2000;        // character RAM where the board has no ROM
  uint32_t chrRamBesideRomBytes = 0;    // character RAM beside the ROM (TQROM), never dumped
  uint32_t nvramBytes = 0;              // battery-backed memory a NES 2.0 header counts (0: the RAM's)
  // The bench board it pairs with: its own (mapper, submapper), or for a record of
  // "board not known" any of the mapper's (`anyBoard`), or another submapper's board
  // of which it reaches another memory (`benchSubmapper`).
  bool anyBoard = false;
  int benchSubmapper = -1;
  // What a NES 2.0 header says of it: its submapper there (-1: its own; the MMC1
  // boards and the Namco 163's chip RAM are told by the RAM fields, not by one), and
  // whether its battery RAM is counted in the RAM fields (the Namco 163's chip RAM is
  // the battery flag alone).
  int nes2Submapper = -1;
  bool nvramCounted = true;

  // "MMC1 (SxROM), SOROM"
  std::string FullName() const { return variant.empty() ? name : name + ", " + variant; }
};

// Every record, by mapper then submapper.
std::span<const NesBoardRecord> NesBoardRecords();
// The record of (mapper, submapper): that board, else the mapper's general record,
// else nullptr for a mapper the program does not dump.
const NesBoardRecord* NesFindBoard(int mapper, unsigned submapper = 0);
// The records of one mapper, its general record first.
std::vector<const NesBoardRecord*> NesBoardsOf(int mapper);
// The board as a summary names it: "mapper 4, MMC3 (TxROM)" ("mapper 300" alone for a
// mapper without a record).
std::string NesBoardText(int mapper, unsigned submapper);

// While one lives, `record` stands in for the record of its (mapper, submapper): a
// test shows that what a record says is what makes its board's dump right.
class NesBoardStandIn {
 public:
  explicit NesBoardStandIn(NesBoardRecord record);
  ~NesBoardStandIn();
  NesBoardStandIn(const NesBoardStandIn&) = delete;
  NesBoardStandIn& operator=(const NesBoardStandIn&) = delete;

 private:
  NesBoardRecord record_;
};

// The mapper list of the NES dialog: every mapper of the records, and the few listed
// that the program cannot dump, in number order.
struct NesListedMapper {
  int number;
  const char* itemText;  // the list's text (" 1 ", "206", ...)
};
std::span<const NesListedMapper> NesListedMappers();

}  // namespace ostrel
