#pragma once
// The serial EEPROM a Bandai LZ93D50 board keeps its save in (a 24C02 on mapper 16,
// an X24C01 on mapper 159), as battery RAM: every cell read and written over the
// chip's two lines, which the board brings out on a register's bits (SCL, SDA and a
// read enable that lets SDA go) and a bit of a read at 0x6000 (SDA as it stands).
//
// The register is written one line at a time, so the chip never sees SCL and SDA
// move together: a bit goes out as SDA set with SCL low, SCL up, SCL down; a bit
// comes in with SDA let go, SCL up, the read, SCL down. Bytes go most significant
// bit first, each followed by the acknowledge clock. A command after a write opens
// with acknowledge polling: the START and the first byte again until the chip
// acknowledges (it does not while its write cycle runs), at most kNesEepromPolls
// times; any other command is tried once (a chip that does not answer reads as the
// line floats, high). Reads of consecutive cells run on as one sequential read (the board
// acknowledges each byte); writes go four cells at a time, aligned (a page of the
// X24C01, half a page of a 24C02), each group one page write.
#include <memory>

#include "nes/NesBoards.h"
#include "batteryram/BatteryRam.h"

namespace ostrel {

// Tries of acknowledge polling before a command gives up: more than a 10 ms write
// cycle takes at the card's pace.
inline constexpr int kNesEepromPolls = 100;

// The EEPROM of `layout` (its `eeprom` set).
std::unique_ptr<BatteryRamAccess> MakeNesEepromAccess(const NesRamLayout& layout);

}  // namespace ostrel
