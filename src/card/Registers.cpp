#include "card/Registers.h"

#include <cstring>

namespace ostrel {

namespace {
constexpr const char* kNames[kRegisterCount] = {
    "PPI_A_PORT_A", "PPI_A_PORT_B", "PPI_A_PORT_C",  "PPI_A_CONTROL", "PPI_B_PORT_A",
    "PPI_B_PORT_B", "PPI_B_PORT_C", "PPI_B_CONTROL", "OUTPUT_BUFFER",
};
}  // namespace

const char* RegisterName(int offset) {
  return offset >= 0 && offset < kRegisterCount ? kNames[offset] : nullptr;
}

int RegisterByName(const char* name) {
  for (int i = 0; i < kRegisterCount; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i;
  return -1;
}

}  // namespace ostrel
