#pragma once
#include <cstdint>

#include "diag/PortGroup.h"

namespace ostrel {

// The 8255 mode-0 control word for the chosen directions: 0x80, plus 0x10 for A
// In, 0x08 for C high In, 0x02 for B In, 0x01 for C low In.
uint8_t PortControlWord(const PortDirections& directions);

// Applies one 8255's directions and output values to the card and reads its
// input ports back into `values`: control word, then A, B and C (by halves).
void PulsePortGroup(const PortGroupRegisters& registers, const PortDirections& directions,
                    PortValues& values);

// One tick of the Debug System: the first 8255, the second 8255, then the output
// latch gets `outputValue`.
void PulseCard(const PortDirections& firstDirections, PortValues& firstValues,
               const PortDirections& secondDirections, PortValues& secondValues, unsigned outputValue);

}  // namespace ostrel
