#pragma once
// Whether a cartridge answers at all, and whether its reads settle late. An empty slot
// leaves the data lines to the pull-ups, and so does a cartridge whose chip is not
// selected: a cartridge that is there drives at least some of the sampled addresses
// with another byte than the one seen with its chip deselected. Each address is read
// right after the address lines moved and again in place; a contact that settles
// slowly shows as first reads that keep giving the byte of the address before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

struct PresenceProbe {
  std::vector<uint32_t> addresses;
  // A read at `address` with the cartridge selected: the address lines move first.
  std::function<uint8_t(uint32_t address)> selected;
  // The same read once more, in place.
  std::function<uint8_t()> again;
  // A read at the same address with the cartridge's chip deselected.
  std::function<uint8_t()> deselected;
  uint8_t dataMask = 0xFF;  // the bits the chip drives (an MBC2's RAM: four)
};

struct PresenceResult {
  int samples = 0;
  int answered = 0;   // samples whose byte differs from the deselected one
  int slow = 0;       // first reads that differed from the read in place
  int telling = 0;    // samples whose byte differs from the one sampled before (where a late read shows)
  std::vector<uint8_t> bytes;  // the reads in place, in address order
  uint8_t floating = 0xFF;     // what the deselected reads gave (the last of them)
  bool floatingSame = true;    // every deselected read gave that one value

  bool Answers() const { return answered > 0; }
  // Most first reads late: a flicker cannot do that, a slow line does.
  bool Slow() const { return telling >= 8 && slow * 4 >= telling * 3; }
};

PresenceResult ProbePresence(const PresenceProbe& probe);

// `count` addresses spread evenly over [first, first + size), the last `tail` bytes of
// the range included one by one (an NES board's vectors, a header's last bytes).
std::vector<uint32_t> SpreadAddresses(uint32_t first, uint32_t size, int count, int tail = 0);

// The line a job ends with when nothing answers: "No cartridge answers on the NES
// extension (empty slot, or dirty contacts?)".
std::string NoCartridgeLine(const char* extension);
// The Note a slow contact gets: the first reads were late at `slow` of `samples` addresses.
std::string SlowReadsLine(int slow, int samples);

}  // namespace ostrel
