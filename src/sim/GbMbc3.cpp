#include "sim/GbMbc3.h"

#include <ctime>

namespace ostrel::sim {

namespace {

constexpr uint8_t kHaltBit = 0x40;
constexpr uint8_t kCarryBit = 0x80;

uint8_t* Register(GbClock& c, int index) {
  uint8_t* regs[] = {&c.seconds, &c.minutes, &c.hours, &c.dayLow, &c.dayHigh};
  return index >= 0 && index < 5 ? regs[index] : nullptr;
}

constexpr uint8_t kRegisterMasks[] = {0x3F, 0x3F, 0x1F, 0xFF, 0xC1};

}  // namespace

GbMbc3::GbMbc3(std::vector<uint8_t> rom, size_t ramSize, bool battery, bool hasClock, bool mbc30)
    : GbCartridge(std::move(rom), ramSize, battery),
      hasClock_(hasClock),
      mbc30_(mbc30),
      now_([] { return static_cast<int64_t>(std::time(nullptr)); }) {
  last_ = now_();
}

void GbMbc3::SetTimeSource(std::function<int64_t()> now) {
  Advance();
  now_ = std::move(now);
  last_ = now_();
}

// One second of the counter chain. A register set past its range counts on to its
// bit width and wraps to 0 without carrying, as the chip's counters do.
void GbMbc3::Tick(GbClock& c) {
  c.seconds = (c.seconds + 1) & 0x3F;
  if (c.seconds != 60) return;
  c.seconds = 0;
  c.minutes = (c.minutes + 1) & 0x3F;
  if (c.minutes != 60) return;
  c.minutes = 0;
  c.hours = (c.hours + 1) & 0x1F;
  if (c.hours != 24) return;
  c.hours = 0;
  int day = (c.dayHigh & 0x01) << 8 | c.dayLow;
  day = (day + 1) & 0x1FF;
  if (day == 0) c.dayHigh |= kCarryBit;
  c.dayLow = static_cast<uint8_t>(day);
  c.dayHigh = static_cast<uint8_t>((c.dayHigh & ~0x01) | (day >> 8));
}

void GbMbc3::Advance() const {
  if (!hasClock_) return;
  const int64_t now = now_();
  int64_t elapsed = now - last_;
  last_ = now;
  if (elapsed <= 0 || (running_.dayHigh & kHaltBit)) return;
  // Out-of-range registers first go one second at a time until they are back in range.
  while (elapsed > 0 && (running_.seconds >= 60 || running_.minutes >= 60 || running_.hours >= 24)) {
    Tick(running_);
    --elapsed;
  }
  int64_t total = running_.seconds + running_.minutes * 60 + running_.hours * 3600 + elapsed;
  running_.seconds = static_cast<uint8_t>(total % 60);
  total /= 60;
  running_.minutes = static_cast<uint8_t>(total % 60);
  total /= 60;
  running_.hours = static_cast<uint8_t>(total % 24);
  int64_t day = ((running_.dayHigh & 0x01) << 8 | running_.dayLow) + total / 24;
  if (day > 0x1FF) running_.dayHigh |= kCarryBit;
  day &= 0x1FF;
  running_.dayLow = static_cast<uint8_t>(day);
  running_.dayHigh = static_cast<uint8_t>((running_.dayHigh & ~0x01) | (day >> 8));
}

GbClock GbMbc3::Running() const {
  Advance();
  return running_;
}

void GbMbc3::SetRunning(const GbClock& clock) {
  Advance();
  running_ = clock;
}

long GbMbc3::RamIndex(uint16_t address) const {
  if (!ramEnabled_ || ram_.empty() || select_ > (mbc30_ ? 0x07 : 0x03)) return -1;
  return static_cast<long>((size_t{select_} * 0x2000 + (address - 0xA000u)) % ram_.size());
}

std::optional<uint8_t> GbMbc3::ReadRam(uint16_t address) const {
  if (hasClock_ && ramEnabled_ && select_ >= 0x08 && select_ <= 0x0C) {
    GbClock copy = latched_;
    return *Register(copy, select_ - 0x08);
  }
  const long index = RamIndex(address);
  if (index < 0) return std::nullopt;
  return ram_[static_cast<size_t>(index)];
}

bool GbMbc3::WriteRam(uint16_t address, uint8_t value) {
  if (hasClock_ && ramEnabled_ && select_ >= 0x08 && select_ <= 0x0C) {
    Advance();
    const int index = select_ - 0x08;
    const uint8_t masked = value & kRegisterMasks[index];
    const bool wasHalted = running_.dayHigh & kHaltBit;
    *Register(running_, index) = masked;
    *Register(latched_, index) = masked;
    if (wasHalted && !(running_.dayHigh & kHaltBit)) last_ = now_();  // starts counting from here
    return true;
  }
  const long index = RamIndex(address);
  if (index < 0) return false;
  StoreRam(static_cast<size_t>(index), value);
  return true;
}

bool GbMbc3::LatchRegister(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: ramEnabled_ = (value & 0x0F) == 0x0A; return true;
    case 1:
      romBank_ = value & (mbc30_ ? 0xFF : 0x7F);
      if (romBank_ == 0) romBank_ = 1;
      return true;
    case 2: select_ = value & 0x0F; return true;
    case 3:
      if (hasClock_ && lastLatchWrite_ == 0x00 && value == 0x01) {
        Advance();
        latched_ = running_;
      }
      lastLatchWrite_ = value;
      return true;
    default: return false;
  }
}

// The footer: the five running registers, then the five latched ones, each as a
// 32-bit little-endian word, then the UNIX time as a 64-bit (or, in the older
// form, 32-bit) little-endian word.
std::vector<uint8_t> GbMbc3::ClockFooter(int64_t now) const {
  std::vector<uint8_t> footer;
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) footer.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  GbClock running = Running();
  GbClock latched = latched_;
  for (int i = 0; i < 5; ++i) put(*Register(running, i), 4);
  for (int i = 0; i < 5; ++i) put(*Register(latched, i), 4);
  put(static_cast<uint64_t>(now), 8);
  return footer;
}

bool GbMbc3::LoadClockFooter(const std::vector<uint8_t>& footer, int64_t now) {
  if (footer.size() != 48 && footer.size() != 44) return false;
  auto word = [&](size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t{footer[at + i]} << (8 * i);
    return value;
  };
  GbClock running, latched;
  for (int i = 0; i < 5; ++i) {
    *Register(running, i) = static_cast<uint8_t>(word(4 * i, 4) & kRegisterMasks[i]);
    *Register(latched, i) = static_cast<uint8_t>(word(20 + 4 * i, 4) & kRegisterMasks[i]);
  }
  const int64_t saved = static_cast<int64_t>(word(40, footer.size() == 48 ? 8 : 4));
  running_ = running;
  latched_ = latched;
  // The battery kept the clock running while the file lay on the disk.
  last_ = saved < now ? saved : now;
  const auto keep = now_;
  now_ = [now] { return now; };
  Advance();
  now_ = keep;
  last_ = now_();
  return true;
}

namespace {

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type, std::string&) {
  return std::make_unique<GbMbc3>(std::move(rom), ramBytes, type.battery, type.extra);
}

std::unique_ptr<GbCartridge> Make30(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type,
                                    std::string&) {
  return std::make_unique<GbMbc3>(std::move(rom), ramBytes, type.battery, type.extra, true);
}

// Both chips are sold under the same types; an image larger than the MBC3 reaches
// gets the MBC30.
const std::vector<GbBenchType> kTypes = {
    {0x0F, false, true, true}, {0x10, true, true, true}, {0x11}, {0x12, true}, {0x13, true, true}};

[[maybe_unused]] const bool kRegistered = RegisterGbBenchBoard({"MBC3",
                                                                kTypes,
                                                                32 * 1024,
                                                                false,
                                                                "an MBC3 reaches at most 32 kB of RAM",
                                                                {{"mbc3", 0x13, 512, 32, 2048, 32},
                                                                 {"mbc3rtc", 0x10, 512, 32, 2048, 32}},
                                                                Make,
                                                                2048 * 1024});
[[maybe_unused]] const bool kRegistered30 =
    RegisterGbBenchBoard({"MBC30", kTypes, 64 * 1024, false, "an MBC30 reaches at most 64 kB of RAM",
                          {{"mbc30", 0x10, 4096, 64, 4096, 64}}, Make30, 4096 * 1024});

}  // namespace

}  // namespace ostrel::sim
