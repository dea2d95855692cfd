#include "sim/SnesBatteryRam.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/SaveFile.h"
#include "files/JobFile.h"

namespace ostrel::sim {

uint8_t SnesBatteryRam::Apply(size_t offset, uint8_t value) const {
  for (const Stuck& s : stuck_) {
    if (s.offset == offset) value = static_cast<uint8_t>((value & ~s.mask) | (s.level & s.mask));
  }
  return value;
}

uint8_t SnesBatteryRam::Read(size_t offset) const {
  return offset < bytes_.size() ? Apply(offset, bytes_[offset]) : 0xFF;
}

void SnesBatteryRam::Write(size_t offset, uint8_t value) {
  if (offset < bytes_.size()) bytes_[offset] = value;
}

void SnesBatteryRam::SetStuckBit(size_t offset, int bit, bool level) {
  const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
  stuck_.push_back({offset, mask, static_cast<uint8_t>(level ? mask : 0)});
}

bool SnesBatteryRam::Load(const std::string& path, std::string& error) {
  SaveFileImage save;
  if (!ReadSaveFile(path, bytes_.size(), save, error)) return false;
  savePath_ = path;
  footer_ = std::move(save.footer);
  if (save.existed) {
    bytes_ = std::move(save.ram);
    persisted_ = bytes_;
  }
  return true;
}

bool SnesBatteryRam::Persist(std::string& error) {
  if (savePath_.empty() || bytes_.empty()) return true;
  if (persisted_ && *persisted_ == bytes_) return true;  // unchanged: the file stays as it is
  // Written beside the old save and renamed over it (through a symlink, keeping the
  // mode), so a failed write leaves the old save whole instead of a half-written one;
  // a footer read with the save stays behind the RAM.
  std::vector<uint8_t> bytes = bytes_;
  bytes.insert(bytes.end(), footer_.begin(), footer_.end());
  std::string why;
  if (!WriteFileReplacing(savePath_, bytes.data(), bytes.size(), why)) {
    error = "cannot write save file " + savePath_ + ": " + why;
    return false;
  }
  persisted_ = bytes_;
  return true;
}

}  // namespace ostrel::sim
