#include "sim/GbRomOnly.h"

namespace ostrel::sim {

namespace {

// The ROM's outputs are the only pins; a write strobe changes nothing.
std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t, const GbBenchType&, std::string&) {
  return std::make_unique<GbRomOnly>(std::move(rom));
}

[[maybe_unused]] const bool kRegistered =
    RegisterGbBenchBoard({"ROM only", {{0x00}}, 0, false, "", {{"rom", 0x00, 32, 0, 32, 0}}, Make});

}  // namespace

}  // namespace ostrel::sim
