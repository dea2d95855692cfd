#pragma once
// The words the card's two 8255s take on their control registers, named once for the bus
// code of every system, the Quick Test, the Debug System and the bench's 8255.
//
// Bit 7 set: a mode set. Bits 6-5 (port A and port C upper) and bit 2 (port B and port C
// lower) choose the mode, always 0 on this card; bits 4, 3, 1 and 0 make port A, port C upper,
// port B and port C lower inputs (clear: outputs). A mode set clears every output latch.
// Bit 7 clear: a port C bit set/reset word; bits 3-1 name the line, bit 0 is its new level.
#include <cstdint>

namespace ostrel::ppi {

// --- Mode set.
inline constexpr uint8_t kModeSet = 0x80;
inline constexpr uint8_t kPortAInput = 0x10;
inline constexpr uint8_t kPortCUpperInput = 0x08;
inline constexpr uint8_t kPortBInput = 0x02;
inline constexpr uint8_t kPortCLowerInput = 0x01;

// --- Port C bit set/reset.
inline constexpr uint8_t kBitLineMask = 0x0E;
inline constexpr int kBitLineShift = 1;
inline constexpr uint8_t kBitLevel = 0x01;
constexpr uint8_t BitSet(int line) {
  return static_cast<uint8_t>((line << kBitLineShift) | kBitLevel);
}
constexpr uint8_t BitReset(int line) {
  return static_cast<uint8_t>(line << kBitLineShift);
}

// --- The mode-0 words in use, named by the direction of A, B and C (upper, lower).
inline constexpr uint8_t kModeAllOut = kModeSet;
inline constexpr uint8_t kModeAOutBOutCUpperIn = kModeSet | kPortCUpperInput;
inline constexpr uint8_t kModeAOutBOutCIn = kModeSet | kPortCUpperInput | kPortCLowerInput;
inline constexpr uint8_t kModeAOutBInCUpperIn = kModeSet | kPortCUpperInput | kPortBInput;
inline constexpr uint8_t kModeAInBOutCOut = kModeSet | kPortAInput;
inline constexpr uint8_t kModeAInBOutCLowerIn = kModeSet | kPortAInput | kPortCLowerInput;
inline constexpr uint8_t kModeAInBInCOut = kModeSet | kPortAInput | kPortBInput;
inline constexpr uint8_t kModeAInBInCLowerIn = kModeSet | kPortAInput | kPortBInput | kPortCLowerInput;
inline constexpr uint8_t kModeAInBOutCIn = kModeSet | kPortAInput | kPortCUpperInput | kPortCLowerInput;
// Every port an input: the chip after reset.
inline constexpr uint8_t kModeAllIn =
    kModeSet | kPortAInput | kPortCUpperInput | kPortBInput | kPortCLowerInput;

static_assert(kModeAOutBOutCIn == 0x89 && kModeAOutBInCUpperIn == 0x8A && kModeAInBInCOut == 0x92 && kModeAInBInCLowerIn == 0x93 &&
              kModeAInBOutCIn == 0x99 && kModeAllIn == 0x9B);
static_assert(BitSet(3) == 0x07 && BitReset(4) == 0x08);

}  // namespace ostrel::ppi
