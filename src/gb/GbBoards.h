#pragma once
// One record per Game Boy board the program knows: the cartridge types (header byte
// 0x0147) it is sold under, their names and what each carries (battery, clock,
// rumble motor), what its battery keeps, how its ROM banks are selected (its bank
// plan) and how far its registers reach, why the adapter cannot serve it (the boards
// it refuses), and the bench board that models it. The analysis, the dump, the
// battery-RAM operations and the clock read these records and nothing else of the
// boards; a board is added by adding its record (and its bench board, which a test
// pairs with it).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

// What a board's battery keeps. Mbc1Ram: bytes banked through the MBC1's RAM bank
// register (banking mode 1 for more than one bank); Mbc2Ram: the MBC2's 512 cells of
// four bits; BankedRam: bytes banked through the RAM bank register of any later
// board (or one unbanked window), an MBC3's clock included.
enum class GbSaveRamKind { NoSaveRam, Mbc1Ram, Mbc2Ram, BankedRam };

// One cartridge type of a board.
struct GbCartridgeType {
  int code;
  const char* name;      // "ROM+MBC5+RAM+BATTERY"
  bool battery = false;  // its RAM (or clock) is kept: a save
  bool clock = false;    // an MBC3 real-time clock
  bool rumble = false;   // a motor on bit 3 of the RAM bank register
};

// How ROM bank b is shown: its low `lowBits` bits go to the ROM bank register at
// 0x2100 and the bits above them to `highRegister` (0: none), once the ROM is larger
// than `highPastKb`. With `zeroLowInModeOne` (the MBC1) a bank whose low bits are 0
// cannot be shown at 0x4000 (the chip turns 0 into 1): banking mode 1 shows it at
// 0x0000, the bits above through the high register.
struct GbBankPlan {
  int lowBits = 8;
  uint16_t highRegister = 0;
  int highPastKb = 0;
  bool zeroLowInModeOne = false;
};

// A board wired for several games: recognised by a second game's header (the boot
// logo, a right header checksum, not bank 0's header again) at the start of bank
// `secondGame`, looked for on boards of up to `largestKb`; read as `banks` banks
// with its own bank plan.
struct GbMulticart {
  const char* name;  // "MBC1 multicart"
  GbBankPlan plan;
  int banks = 0;
  int secondGame = 0;
  int largestKb = 0;
};

struct GbBoardRecord {
  const char* name = nullptr;  // "MBC5", as the lines name the board
  std::vector<GbCartridgeType> types{};
  GbSaveRamKind saveKind = GbSaveRamKind::NoSaveRam;  // what the battery of its battery types keeps
  GbBankPlan rom{};
  int maxRomKb = 0;          // how far its ROM bank registers reach
  int maxRamKb = 0;          // how far its RAM bank register reaches (0: none)
  int rumbleMaxRamKb = 0;    // the same where the motor takes a bank bit
  bool ramBanked = true;     // the RAM bank register is written before each bank
  std::optional<GbMulticart> multicart{};
  const char* refusal = nullptr;  // why the adapter cannot serve the board
  const char* bench = nullptr;    // the bench board that models it (its ChipName)
  // A larger chip sold under the types of the board named here, which the header
  // cannot tell apart from it (the MBC30 of an MBC3): taken for a header whose ROM
  // or RAM size is past that board's reach and within its own.
  const char* largerOf = nullptr;
};

// Every record.
std::span<const GbBoardRecord> GbBoardRecords();
// The board and the type of cartridge type `code`; nullptr for a code no record
// lists.
const GbBoardRecord* GbFindBoard(int code);
const GbCartridgeType* GbFindType(int code);
// The board a header describes: that of its cartridge type, or the larger chip sold
// under the same type when the header's sizes (in kB; nullopt: not known) ask for
// it. nullptr for a code no record lists.
const GbBoardRecord* GbFindBoard(int code, std::optional<int> romKb, std::optional<int> ramKb);

// Lookups by cartridge type; a code no record lists gives "UNKNOWN", NoSaveRam, no
// clock and no refusal.
const char* GbCartridgeTypeName(int code);
GbSaveRamKind GbSaveRamKindOf(int code);
// Why the adapter cannot serve the type's board; nullptr for the others.
const char* GbRefusalOf(int code);
// The type carries an MBC3 real-time clock.
bool GbHasClock(int code);
// The most RAM the type's board reaches, in kB (0: none); on `board` when given
// (the type's larger chip).
int GbBoardMaxRamKb(int code, const GbBoardRecord* board = nullptr);

// The bank plan a dump of `romKb` follows on `board` (its multicart wiring's with
// `multicart`).
struct GbRomPlan {
  GbBankPlan banks;
  bool high = false;  // the bits above the low ones are written too
};
GbRomPlan GbRomPlanFor(const GbBoardRecord& board, int romKb, bool multicart = false);

// Selects ROM bank `bank` on the board and returns the first address of the window
// that shows it (0x0000 for bank 0 and for the banks only banking mode 1 shows
// there; 0x4000 otherwise).
int GbSelectRomBank(const GbRomPlan& plan, int bank);
// Registers back to their power-on values after a dump that moved them (banking
// mode 1 and the high register: 0).
void GbResetRomBanking(const GbRomPlan& plan);
// Whether `multicart`'s second game opens its bank (shown at 0x0000 in banking mode
// 1; the registers are reset afterwards). `title` gets the second game's name.
bool GbDetectMulticart(const GbMulticart& multicart, std::string& title);

}  // namespace ostrel
