#pragma once
// The card's nine registers, as offsets from its base port.
namespace ostrel {

enum Register : int {
  PPI_A_PORT_A = 0,
  PPI_A_PORT_B = 1,
  PPI_A_PORT_C = 2,
  PPI_A_CONTROL = 3,
  PPI_B_PORT_A = 4,
  PPI_B_PORT_B = 5,
  PPI_B_PORT_C = 6,
  PPI_B_CONTROL = 7,
  OUTPUT_BUFFER = 8,
};

inline constexpr int kRegisterCount = 9;

// "PPI_A_PORT_A" etc.; nullptr for an offset outside 0..8.
const char* RegisterName(int offset);
// Offset of a register name, or -1.
int RegisterByName(const char* name);

}  // namespace ostrel
