#include "sim/SerialEeprom.h"

namespace ostrel::sim {

SerialEeprom::SerialEeprom(Chip chip, std::vector<uint8_t>& cells)
    : chip_(chip), cells_(cells), page_(PageBytes(), 0), loaded_(PageBytes(), false) {}

void SerialEeprom::Lines(bool scl, bool boardSda) {
  if (boardSda != boardSda_) {
    const bool before = Sda();
    boardSda_ = boardSda;
    const bool after = Sda();
    // The chip moves its own output only while SCL is low, so a change of the level
    // under a high SCL is the board's: a START or a STOP.
    if (scl_ && before != after) {
      if (after)
        Stop();
      else
        Start();
    }
  }
  if (scl != scl_) {
    scl_ = scl;
    if (scl)
      ClockRises();
    else
      ClockFalls();
  }
}

void SerialEeprom::Start() {
  if (Busy()) return;
  stage_ = Stage::Address;
  clock_ = 0;
  shift_ = 0;
  out_ = true;
  loaded_.assign(PageBytes(), false);
}

void SerialEeprom::Stop() {
  if (Busy()) return;
  // The STOP's own clock is the first of a byte that never came: one bit at most.
  bool any = false;
  for (bool cell : loaded_) any = any || cell;
  if (stage_ == Stage::Data && clock_ <= 1 && any) {
    const uint32_t base = address_ & ~(PageBytes() - 1);
    for (uint32_t i = 0; i < PageBytes(); ++i)
      if (loaded_[i]) cells_[(base + i) % Size()] = page_[i];
    busy_ = kWriteCycleClocks;
  }
  loaded_.assign(PageBytes(), false);
  stage_ = Stage::Standby;
  clock_ = 0;
  out_ = true;
}

void SerialEeprom::ClockRises() {
  if (Busy()) {
    --busy_;
    return;
  }
  if (stage_ == Stage::Standby) return;
  ++clock_;
  if (clock_ <= 8) {
    if (stage_ == Stage::Send) {
      // The board samples the bit; with the byte out, the counter moves on.
      if (clock_ == 8) address_ = (address_ + 1) % Size();
      return;
    }
    shift_ = static_cast<uint8_t>(shift_ << 1 | (Sda() ? 1 : 0));
    if (clock_ == 8) acknowledge_ = Take(shift_);
    return;
  }
  if (clock_ == 9 && stage_ == Stage::Send) next_ = Sda() ? Stage::Standby : Stage::Send;
}

void SerialEeprom::ClockFalls() {
  if (Busy() || stage_ == Stage::Standby) {
    out_ = true;
    return;
  }
  if (clock_ == 0) return;  // the fall that follows a START
  if (clock_ < 8) {
    if (stage_ == Stage::Send) out_ = (shift_ >> (7 - clock_)) & 1;
    return;
  }
  if (clock_ == 8) {
    // The acknowledge clock: the chip pulls SDA low for a byte it takes, and lets it
    // go for the board's answer to a byte it sent.
    out_ = stage_ == Stage::Send ? true : !acknowledge_;
    return;
  }
  // The acknowledge clock is over.
  clock_ = 0;
  out_ = true;
  if (stage_ != Stage::Send && !acknowledge_) {
    stage_ = Stage::Standby;
    return;
  }
  stage_ = next_;
  shift_ = 0;
  if (stage_ == Stage::Send) {
    shift_ = cells_[address_ % Size()];
    out_ = (shift_ & 0x80) != 0;
  }
}

bool SerialEeprom::Take(uint8_t byte) {
  const uint32_t page = PageBytes();
  switch (stage_) {
    case Stage::Address:
      if (chip_ == Chip::X24C01) {
        address_ = byte >> 1;
        next_ = (byte & 1) ? Stage::Send : Stage::Data;
        return true;
      }
      if ((byte & 0xFE) != 0xA0) {
        next_ = Stage::Standby;
        return false;
      }
      next_ = (byte & 1) ? Stage::Send : Stage::Word;
      return true;
    case Stage::Word:
      address_ = byte % Size();
      next_ = Stage::Data;
      return true;
    case Stage::Data:
      page_[address_ % page] = byte;
      loaded_[address_ % page] = true;
      address_ = (address_ & ~(page - 1)) | ((address_ + 1) & (page - 1));
      next_ = Stage::Data;
      return true;
    case Stage::Standby:
    case Stage::Send: break;
  }
  return false;
}

}  // namespace ostrel::sim
