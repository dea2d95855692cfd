#include "gb/GbContacts.h"

#include "text/Format.h"

namespace ostrel {

namespace {

// Pin 1 is VCC, 2 the clock, 3 /WR, 4 /RD, 5 /CS; A0-A15 are 6-21, D0-D7 22-29.
constexpr int kFirstAddressPin = 6;
constexpr int kFirstDataPin = 22;
constexpr int kRomBankBits = 14;
constexpr const char* kBankRegister =
    "the bank controller takes it over D0-D7 (pins 22-29) and /WR (pin 3), its registers chosen by A13-A15 "
    "(pins 19-21)";

}  // namespace

CartridgeEdge GbEdge() {
  CartridgeEdge edge;
  edge.connector = "32-pin edge";
  edge.data = [](int, int bit) { return EdgeSignal{Format("D%d", bit & 7), Format("pin %d", kFirstDataPin + (bit & 7))}; };
  edge.dataBus = {"D0-D7 (pins 22-29 of the 32-pin edge)", "D0-D7 (pins 22-29 of the 32-pin edge)"};
  return edge;
}

EdgeSignal GbAddressLine(int n) {
  return {Format("A%d", n), n >= 0 && n < 16 ? Format("pin %d", kFirstAddressPin + n) : std::string()};
}

EdgeSignal GbRomOffsetBit(int bit) {
  if (bit < kRomBankBits) return GbAddressLine(bit);
  // Bank 0 is read at 0x0000 and every other bank at 0x4000: an open A14 shows bank
  // 0 everywhere, the same as a bank register that never takes a bit.
  if (bit == kRomBankBits) return {"ROM bank bit 0", std::string("A14 (pin 20), or ") + kBankRegister};
  return {Format("ROM bank bit %d", bit - kRomBankBits), kBankRegister};
}

EdgeSignal GbRamOffsetBit(int bit, int windowBits) {
  if (bit < windowBits) return GbAddressLine(bit);
  return {Format("RAM bank bit %d", bit - windowBits), kBankRegister};
}

}  // namespace ostrel
