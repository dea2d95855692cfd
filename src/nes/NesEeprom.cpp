#include "nes/NesEeprom.h"

#include <vector>

#include "nes/NesBus.h"
#include "nes/NesContacts.h"
#include "text/Format.h"

namespace ostrel {

namespace {

// Cells a page write takes: aligned, they never cross a page of either chip.
constexpr uint32_t kGroup = 4;
// The 24C02's device address (A2-A0 tied low on the board), to write and to read.
constexpr uint8_t kDeviceWrite = 0xA0, kDeviceRead = 0xA1;

class NesEepromAccess final : public BatteryRamAccess {
 public:
  explicit NesEepromAccess(const NesRamLayout& layout)
      : layout_(layout), lines_(layout.lines), x24c01_(layout.eeprom == NesEepromChip::X24C01) {}

  uint32_t Size() const override { return layout_.pageBytes; }
  void EnableRead() override { Settle(); }
  void EnableWrite() override { Settle(); }
  void Disable() override {
    Settle();
    // The last page's write cycle runs out before the lines come to rest.
    if (cycle_ && Begin(x24c01_ ? uint8_t(0) : kDeviceWrite)) Stop();
    Rest();
  }
  uint8_t Read(uint32_t offset) override {
    Flush();
    if (reading_ && offset == next_) {
      SendBit(false);  // the board's acknowledge: the next cell follows
    } else {
      EndRead();
      if (!Open(offset, true)) return 0xFF;  // nothing answers: the line floats high
    }
    reading_ = true;
    next_ = (offset + 1) % Size();
    return ReceiveByte();
  }
  // The same eight reads of the data bit, with the read enable off: what the data
  // line shows while the chip's SDA is not on it.
  uint8_t ReadDeselected(uint32_t offset) override {
    (void)offset;
    Flush();
    EndRead();
    Idle();
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<uint8_t>(byte << 1 | (DataBit() ? 1 : 0));
    return byte;
  }
  void Write(uint32_t offset, uint8_t value) override {
    EndRead();
    if (!pending_.empty() && (offset != groupStart_ + pending_.size() || offset / kGroup != groupStart_ / kGroup))
      Flush();
    if (pending_.empty()) groupStart_ = offset;
    pending_.push_back(value);
    if ((offset + 1) % kGroup == 0) Flush();
  }
  void Reselect() override {
    Flush();
    EndRead();
  }
  std::string Where(uint32_t offset) const override { return Format("EEPROM cell 0x%02X", offset); }
  EdgeSignal OffsetBit(int bit) const override {
    return {Format("EEPROM word address bit %d", bit),
            Format("sent on the EEPROM's SDA line (register 0x%04X)", lines_.control)};
  }
  // The chip shows its SDA at 0x6000-0x7FFF, decoded from CPU A13, A14 and M2 with
  // /ROMSEL high.
  std::vector<EdgeSignal> SelectLines() const override {
    return {NesCpuAddressLine(14), NesCpuAddressLine(13), {"M2", "pin 38"}, {"/ROMSEL", "pin 50"}};
  }

 private:
  // The register with the lines as given: SCL, the board's SDA (let go while the
  // read enable is on).
  void Put(bool scl, bool sda, bool release) {
    const uint8_t value = static_cast<uint8_t>((scl ? lines_.scl : 0) | (sda || release ? lines_.sda : 0) |
                                               (release ? lines_.readEnable : 0));
    if (known_ && value == value_) return;
    NesWritePrg(lines_.control, value);
    value_ = value;
    known_ = true;
    scl_ = scl;
    sda_ = sda || release;
    release_ = release;
  }
  bool DataBit() {
    NesSelectWorkRead();
    return (NesReadWork(layout_.window) & lines_.dataIn) != 0;
  }

  // The lines from wherever they stand to SCL and SDA low (the power-up state: SDA
  // never rises under a high SCL on the way, so no STOP commits a page half sent),
  // then a START and a STOP: the chip waits in standby.
  void Settle() {
    Flush();
    EndRead();
    if (!known_) {
      Put(false, false, false);
      Start();
      Stop();
    }
  }
  // Back to the power-up state from the bus at rest: SCL down, then SDA.
  void Rest() {
    Put(false, sda_, false);
    Put(false, false, false);
    idle_ = false;
  }
  // Bus at rest: SCL and SDA high, nothing pending.
  void Idle() {
    if (!idle_) Stop();
  }

  void Start() {
    if (!(scl_ && sda_ && !release_)) {
      if (scl_) Put(false, sda_, release_);
      Put(false, true, false);
      Put(true, true, false);
    }
    Put(true, false, false);  // SDA falls under a high SCL
    Put(false, false, false);
    idle_ = false;
  }
  void Stop() {
    if (scl_) Put(false, sda_, release_);
    Put(false, false, false);
    Put(true, false, false);
    Put(true, true, false);  // SDA rises under a high SCL
    idle_ = true;
  }
  void SendBit(bool bit) {
    Put(false, bit, false);
    Put(true, bit, false);
    Put(false, bit, false);
  }
  bool ReceiveBit() {
    Put(false, true, true);
    Put(true, true, true);
    const bool bit = DataBit();
    Put(false, true, true);
    return bit;
  }
  // A byte out, most significant bit first; true when the chip acknowledged it.
  bool SendByte(uint8_t byte) {
    for (int i = 7; i >= 0; --i) SendBit((byte >> i) & 1);
    return !ReceiveBit();
  }
  uint8_t ReceiveByte() {
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<uint8_t>(byte << 1 | (ReceiveBit() ? 1 : 0));
    return byte;
  }
  // A START and the command's first byte, again until the chip acknowledges while a
  // write cycle may run; false (after a STOP) when it does not.
  bool Begin(uint8_t first) {
    const int tries = cycle_ ? kNesEepromPolls : 1;
    cycle_ = false;
    for (int i = 0; i < tries; ++i) {
      Start();
      if (SendByte(first)) return true;
    }
    Stop();
    return false;
  }
  // A command on cell `offset`: the X24C01's address byte with R/W, or the 24C02's
  // device address and word address (and for a read a START and the read's device
  // address). False when the chip did not acknowledge.
  bool Open(uint32_t offset, bool read) {
    bool ok = false;
    if (x24c01_) {
      ok = Begin(static_cast<uint8_t>((offset & 0x7F) << 1 | (read ? 1 : 0)));
    } else {
      ok = Begin(kDeviceWrite) && SendByte(static_cast<uint8_t>(offset));
      if (ok && read) {
        Start();
        ok = SendByte(kDeviceRead);
      }
    }
    if (!ok && !idle_) Stop();
    return ok;
  }
  // The sequential read ends: no acknowledge for the last byte, and the STOP.
  void EndRead() {
    if (!reading_) return;
    SendBit(true);
    Stop();
    reading_ = false;
  }
  // The group of cells written: one page write, its write cycle started by the STOP.
  void Flush() {
    if (pending_.empty()) return;
    if (Open(groupStart_, false)) {
      for (uint8_t value : pending_)
        if (!SendByte(value)) break;
      Stop();
      cycle_ = true;
    }
    pending_.clear();
  }

  const NesRamLayout& layout_;
  NesSerialLines lines_;
  bool x24c01_;
  bool known_ = false;  // the register's value is known (written by this access)
  uint8_t value_ = 0;
  bool scl_ = false, sda_ = false, release_ = false;
  bool idle_ = false;     // after a STOP: SCL and SDA high
  bool reading_ = false;  // a sequential read runs; the chip has the byte of `next_` ready
  uint32_t next_ = 0;
  std::vector<uint8_t> pending_;  // cells written, not yet sent
  uint32_t groupStart_ = 0;
  bool cycle_ = false;  // a write cycle may still run
};

}  // namespace

std::unique_ptr<BatteryRamAccess> MakeNesEepromAccess(const NesRamLayout& layout) {
  return std::make_unique<NesEepromAccess>(layout);
}

}  // namespace ostrel
