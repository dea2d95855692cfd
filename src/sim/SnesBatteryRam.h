#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::sim {

// The battery-backed static RAM chip of a SNES cartridge (a 6264 / 62256 class
// SRAM kept alive by a coin cell). It holds its bytes while the cartridge is out,
// so on the bench it is loaded from a save file and written back to it.
class SnesBatteryRam {
 public:
  SnesBatteryRam() = default;
  explicit SnesBatteryRam(size_t size, uint8_t fill = 0x00) : bytes_(size, fill) {}

  size_t Size() const { return bytes_.size(); }
  uint8_t Read(size_t offset) const;
  void Write(size_t offset, uint8_t value);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

  // A cell whose bit is held at one level whatever is written (a worn chip).
  void SetStuckBit(size_t offset, int bit, bool level);

  // The save file: loaded now (a missing file leaves the RAM as it is; any size
  // but the RAM's, plus perhaps a clock footer, is refused), written back by
  // Persist (beside the old one first, then renamed over it) when the RAM changed.
  bool Load(const std::string& path, std::string& error);
  bool Persist(std::string& error);
  const std::string& SavePath() const { return savePath_; }

 private:
  struct Stuck {
    size_t offset;
    uint8_t mask;
    uint8_t level;
  };
  uint8_t Apply(size_t offset, uint8_t value) const;

  std::vector<uint8_t> bytes_;
  std::vector<Stuck> stuck_;
  std::string savePath_;
  std::vector<uint8_t> footer_;                   // kept behind the RAM
  std::optional<std::vector<uint8_t>> persisted_;  // what the file holds now
};

}  // namespace ostrel::sim
