#include "checks/Presence.h"

#include "text/Format.h"

namespace ostrel {

PresenceResult ProbePresence(const PresenceProbe& probe) {
  PresenceResult r;
  bool first = true;
  for (uint32_t address : probe.addresses) {
    const uint8_t moved = probe.selected(address) & probe.dataMask;
    const uint8_t inPlace = probe.again() & probe.dataMask;
    const uint8_t off = probe.deselected() & probe.dataMask;
    ++r.samples;
    if (!r.bytes.empty() && r.bytes.back() != inPlace) ++r.telling;
    if (moved != inPlace) ++r.slow;
    if (inPlace != off) ++r.answered;
    if (!first && off != r.floating) r.floatingSame = false;
    r.floating = off;
    first = false;
    r.bytes.push_back(inPlace);
  }
  return r;
}

std::vector<uint32_t> SpreadAddresses(uint32_t first, uint32_t size, int count, int tail) {
  std::vector<uint32_t> out;
  if (size == 0 || count <= 0) return out;
  const uint32_t body = size > uint32_t(tail) ? size - uint32_t(tail) : 0;
  if (body <= uint32_t(count)) {
    for (uint32_t a = 0; a < body; ++a) out.push_back(first + a);
  } else {
    // Evenly spread, each moved by its own odd amount inside its stretch, so the low
    // address lines move too and no sample falls in step with a pattern in the data.
    const uint32_t gap = body / uint32_t(count);
    for (int i = 0; i < count; ++i) {
      const uint32_t jitter = uint32_t((uint64_t(i) * 2654435761u) >> 7) % gap;
      out.push_back(first + uint32_t(uint64_t(i) * body / uint32_t(count)) + jitter);
    }
  }
  for (uint32_t t = body; t < size; ++t) out.push_back(first + t);
  return out;
}

std::string NoCartridgeLine(const char* extension) {
  return Format("No cartridge answers on the %s extension (empty slot, or dirty contacts?)\r\n", extension);
}

std::string SlowReadsLine(int slow, int samples) {
  return Format("Reads right after an address change gave the byte of the address before at %d of %d sampled "
                "addresses (a slow line or a weak contact): every byte is read twice in place and the second read "
                "kept.",
                slow, samples);
}

}  // namespace ostrel
