#include "sim/SnesBatteryRam.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ops/JobFile.h"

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
  savePath_ = path;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT) return true;  // a fresh save: created when the bench goes away
    error = "cannot open save file " + path + ": " + std::strerror(errno);
    return false;
  }
  const size_t got = std::fread(bytes_.data(), 1, bytes_.size(), f);
  const bool bad = std::ferror(f);
  std::fclose(f);
  (void)got;
  if (bad) {
    error = "cannot read save file " + path;
    return false;
  }
  return true;
}

bool SnesBatteryRam::Persist(std::string& error) const {
  if (savePath_.empty() || bytes_.empty()) return true;
  // Written beside the old save and renamed over it (through a symlink, keeping the
  // mode), so a failed write leaves the old save whole instead of a half-written one.
  std::string why;
  if (!WriteFileReplacing(savePath_, bytes_.data(), bytes_.size(), why)) {
    error = "cannot write save file " + savePath_ + ": " + why;
    return false;
  }
  return true;
}

}  // namespace ostrel::sim
