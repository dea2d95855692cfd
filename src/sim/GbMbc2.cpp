#include "sim/GbMbc2.h"

namespace ostrel::sim {

std::optional<uint8_t> GbMbc2::ReadRam(uint16_t address) const {
  if (!ramEnabled_) return std::nullopt;
  return static_cast<uint8_t>(0xF0 | ram_[address & (kCells - 1)]);
}

bool GbMbc2::WriteRam(uint16_t address, uint8_t value) {
  if (!ramEnabled_) return false;
  StoreRam(address & (kCells - 1), value & 0x0F);  // only four data lines reach a cell
  return true;
}

bool GbMbc2::LatchRegister(uint16_t address, uint8_t value) {
  if (address >= 0x4000) return false;
  if (address & 0x0100) {
    romBank_ = value & 0x0F;
    if (romBank_ == 0) romBank_ = 1;
  } else {
    ramEnabled_ = (value & 0x0F) == 0x0A;
  }
  return true;
}

namespace {

// The RAM is the chip's own: the header's RAM size code plays no part.
std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t, const GbBenchType& type, std::string&) {
  return std::make_unique<GbMbc2>(std::move(rom), type.battery);
}

[[maybe_unused]] const bool kRegistered =
    RegisterGbBenchBoard({"MBC2", {{0x05}, {0x06, false, true}}, 0, false, "", {{"mbc2", 0x06, 128, 0, 256, 0}}, Make});

}  // namespace

std::vector<uint8_t> GbMbc2::RamImage() const {
  std::vector<uint8_t> image(ram_);
  for (uint8_t& cell : image) cell |= 0xF0;
  return image;
}

void GbMbc2::LoadRamImage(const std::vector<uint8_t>& image) {
  for (size_t i = 0; i < image.size() && i < kCells; ++i) StoreRam(i, image[i] & 0x0F);
}

}  // namespace ostrel::sim
