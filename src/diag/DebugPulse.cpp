#include "diag/DebugPulse.h"

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"

namespace ostrel {

namespace {

// Mode-set flag plus one "input" bit per direction choice (mode 0 for both groups).
using ppi::kModeSet;
constexpr uint8_t kAInBit = ppi::kPortAInput;
constexpr uint8_t kCHighInBit = ppi::kPortCUpperInput;
constexpr uint8_t kBInBit = ppi::kPortBInput;
constexpr uint8_t kCLowInBit = ppi::kPortCLowerInput;

// What one tick does on the port C register for the two halves' directions.
enum class PortCAction {
  ReadWhole,         // both In
  ReadHighWriteLow,  // high In, low Out
  WriteHighReadLow,  // high Out, low In
  WriteWhole,        // both Out
};
// Indexed [C high In][C low In].
constexpr PortCAction kPortCActions[2][2] = {
    {PortCAction::WriteWhole, PortCAction::WriteHighReadLow},
    {PortCAction::ReadHighWriteLow, PortCAction::ReadWhole},
};

uint8_t Byte(unsigned value) {
  return static_cast<uint8_t>(value & 0xFF);
}

void PulsePort(int reg, bool in, unsigned& value) {
  if (in) {
    value = static_cast<unsigned>(CardRead(reg));
  } else {
    CardWrite(reg, Byte(value));
  }
}

void PulsePortC(int reg, const PortDirections& directions, PortValues& values) {
  switch (kPortCActions[directions.cHighIn][directions.cLowIn]) {
    case PortCAction::ReadWhole: values.c = static_cast<unsigned>(CardRead(reg)); break;
    case PortCAction::ReadHighWriteLow:
      values.cHigh = (static_cast<unsigned>(CardRead(reg)) & 0xF0) >> 4;
      CardWrite(reg, Byte(values.cLow));
      break;
    case PortCAction::WriteHighReadLow:
      CardWrite(reg, Byte(values.cHigh << 4));
      values.cLow = static_cast<unsigned>(CardRead(reg)) & 0x0F;
      break;
    case PortCAction::WriteWhole: CardWrite(reg, Byte(values.c)); break;
  }
}

}  // namespace

uint8_t PortControlWord(const PortDirections& directions) {
  uint8_t word = kModeSet;
  if (directions.aIn) word |= kAInBit;
  if (directions.cHighIn) word |= kCHighInBit;
  if (directions.bIn) word |= kBInBit;
  if (directions.cLowIn) word |= kCLowInBit;
  return word;
}

void PulsePortGroup(const PortGroupRegisters& registers, const PortDirections& directions,
                    PortValues& values) {
  CardWrite(registers.control, PortControlWord(directions));
  PulsePort(registers.portA, directions.aIn, values.a);
  PulsePort(registers.portB, directions.bIn, values.b);
  PulsePortC(registers.portC, directions, values);
}

void PulseCard(const PortDirections& firstDirections, PortValues& firstValues,
               const PortDirections& secondDirections, PortValues& secondValues, unsigned outputValue) {
  PulsePortGroup(kFirstPpiRegisters, firstDirections, firstValues);
  PulsePortGroup(kSecondPpiRegisters, secondDirections, secondValues);
  CardWrite(OUTPUT_BUFFER, Byte(outputValue));
}

}  // namespace ostrel
