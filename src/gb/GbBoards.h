#pragma once
// How each board family reaches its ROM banks, and the MBC1 multicart check. The
// ROM dump selects each bank through these and reads it where they say.
#include <string>

#include "gb/GbAnalysis.h"

namespace ostrel {

inline constexpr uint16_t kGbRomBankHighAddress = 0x3000;  // MBC5: the ninth bank bit
// The MBC1 multicart wiring: 4 low bank bits, and the 2-bit register above them.
inline constexpr int kGbMulticartBanks = 64;
inline constexpr int kGbMulticartSecondGame = 0x10;

struct GbRomPlan {
  GbBoard board = GbBoard::Unknown;
  bool multicart = false;
  bool upperBits = false;  // MBC1 over 512 kB: bank bits 5 and 6 through 0x4000
};

// Selects ROM bank `bank` on the board and returns the first address of the window
// that shows it (0x0000 for bank 0 and for the MBC1's banks 0x20, 0x40 and 0x60,
// which only banking mode 1 shows there; 0x4000 otherwise).
int GbSelectRomBank(const GbRomPlan& plan, int bank);
// Registers back to their power-on values after a dump that moved them (MBC1 over
// 512 kB and the multicart: upper bits 0, banking mode 0).
void GbResetRomBanking(const GbRomPlan& plan);
// An MBC1 of up to 1 MB: whether bank 0x10 opens with a second game's header (the
// boot logo, a right header checksum, and not a mirror of bank 0's header). Bank
// 0x10 is shown at 0x0000 in banking mode 1; the registers are reset afterwards.
// `title` gets the second game's name.
bool GbDetectMulticart(std::string& title);

}  // namespace ostrel
