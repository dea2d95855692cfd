#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::sim {

struct BusAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const BusAccess&) const = default;
};

// Records every port access in order. Thread-safe.
class BusTrace {
 public:
  void Record(bool write, uint16_t port, uint8_t value);
  std::vector<BusAccess> Accesses() const;
  std::vector<BusAccess> Writes() const;
  size_t Size() const;
  void Clear();
  // One access a line, as the --trace file has it (card/PortTrace.h): "W 0x303 0x92".
  static std::string Line(const BusAccess& access);
  std::string Text() const;

 private:
  mutable std::mutex mutex_;
  std::vector<BusAccess> accesses_;
};

// Shorthands for tests: W(0x303, 0x92), R(0x302, 0x5A).
inline BusAccess W(uint16_t port, uint8_t value) { return {true, port, value}; }
inline BusAccess R(uint16_t port, uint8_t value) { return {false, port, value}; }

}  // namespace ostrel::sim
