#include "gb/GbRtc.h"

#include <ctime>
#include <mutex>

#include "gb/GbBus.h"
#include "text/Format.h"

namespace ostrel {

namespace {

constexpr uint16_t kLatchAddress = 0x6000;
constexpr uint16_t kClockWindow = 0xA000;
constexpr uint8_t kRegisterMasks[] = {0x3F, 0x3F, 0x1F, 0xFF, 0xC1};
constexpr size_t kControl = 4;

std::mutex& SourceMutex() {
  static std::mutex m;
  return m;
}
std::function<int64_t()>& Source() {
  static std::function<int64_t()> source;
  return source;
}

void PutWord(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Word(const std::vector<uint8_t>& in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
  return value;
}

int Day(const GbClockRegisters& r) {
  return (r[kControl] & 0x01) << 8 | r[3];
}

}  // namespace

int64_t GbUnixTime() {
  std::lock_guard lock(SourceMutex());
  if (Source()) return Source()();
  return static_cast<int64_t>(std::time(nullptr));
}

void SetGbUnixTimeSourceForTesting(std::function<int64_t()> source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

std::vector<uint8_t> GbEncodeClockFooter(const GbClockFooter& footer) {
  std::vector<uint8_t> out;
  out.reserve(kGbClockFooterSize);
  for (uint8_t r : footer.current) PutWord(out, r, 4);
  for (uint8_t r : footer.latched) PutWord(out, r, 4);
  PutWord(out, static_cast<uint64_t>(footer.savedAt), 8);
  return out;
}

std::optional<GbClockFooter> GbDecodeClockFooter(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kGbClockFooterSize && bytes.size() != kGbOldClockFooterSize) return std::nullopt;
  GbClockFooter footer;
  for (size_t i = 0; i < 5; ++i) {
    footer.current[i] = static_cast<uint8_t>(Word(bytes, 4 * i, 4));
    footer.latched[i] = static_cast<uint8_t>(Word(bytes, 20 + 4 * i, 4));
  }
  const bool wide = bytes.size() == kGbClockFooterSize;
  const uint64_t time = Word(bytes, 40, wide ? 8 : 4);
  footer.savedAt = wide ? static_cast<int64_t>(time) : static_cast<int64_t>(static_cast<uint32_t>(time));
  return footer;
}

GbClockRegisters GbMaskClock(const GbClockRegisters& regs) {
  GbClockRegisters out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = regs[i] & kRegisterMasks[i];
  return out;
}

GbClockRegisters GbAdvanceClock(const GbClockRegisters& in, int64_t seconds) {
  GbClockRegisters r = GbMaskClock(in);
  if (seconds <= 0 || (r[kControl] & kGbClockHalt)) return r;
  int64_t total = r[0] + int64_t{r[1]} * 60 + int64_t{r[2]} * 3600 + seconds;
  r[0] = static_cast<uint8_t>(total % 60);
  total /= 60;
  r[1] = static_cast<uint8_t>(total % 60);
  total /= 60;
  r[2] = static_cast<uint8_t>(total % 24);
  int64_t day = Day(r) + total / 24;
  uint8_t control = r[kControl];
  if (day > 0x1FF) control |= kGbClockCarry;
  day &= 0x1FF;
  r[3] = static_cast<uint8_t>(day);
  r[kControl] = static_cast<uint8_t>((control & ~0x01) | (day >> 8));
  return r;
}

std::string GbClockText(const GbClockRegisters& r) {
  std::string text = Format("day %d, %02d:%02d:%02d", Day(r), r[2], r[1], r[0]);
  if (r[kControl] & kGbClockHalt) text += ", halted";
  if (r[kControl] & kGbClockCarry) text += ", day counter overflowed";
  return text;
}

GbClockRegisters GbReadClock() {
  GbWriteByte(0x00, kLatchAddress);
  GbWriteByte(0x01, kLatchAddress);
  GbClockRegisters regs{};
  for (size_t i = 0; i < regs.size(); ++i) {
    GbSelectBank(kGbFirstClockRegister + static_cast<int>(i), GbBankKind::RamBank);
    regs[i] = static_cast<uint8_t>(GbReadRamByte(kClockWindow));
  }
  GbSelectBank(0, GbBankKind::RamBank);
  return GbMaskClock(regs);
}

void GbWriteClock(const GbClockRegisters& in) {
  const GbClockRegisters regs = GbMaskClock(in);
  // Halted while it is set, so no register carries into the next meanwhile.
  GbSelectBank(kGbFirstClockRegister + static_cast<int>(kControl), GbBankKind::RamBank);
  GbWriteRamByte(regs[kControl] | kGbClockHalt, kClockWindow);
  for (size_t i = 0; i < kControl; ++i) {
    GbSelectBank(kGbFirstClockRegister + static_cast<int>(i), GbBankKind::RamBank);
    GbWriteRamByte(regs[i], kClockWindow);
  }
  GbSelectBank(kGbFirstClockRegister + static_cast<int>(kControl), GbBankKind::RamBank);
  GbWriteRamByte(regs[kControl], kClockWindow);
  GbSelectBank(0, GbBankKind::RamBank);
}

}  // namespace ostrel
