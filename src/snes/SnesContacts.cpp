#include "snes/SnesContacts.h"

#include "text/Format.h"

namespace ostrel {

namespace {

// A0-A11 run down from pin 17 on the front row, A12-A23 up from pin 37 on the back;
// D0-D3 are pins 19-22 and D4-D7 pins 50-53.
int AddressPin(int n) {
  return n < 12 ? 17 - n : 25 + n;
}
int DataPin(int n) {
  return n < 4 ? 19 + n : 46 + n;
}

}  // namespace

CartridgeEdge SnesEdge() {
  CartridgeEdge edge;
  edge.connector = "62-pin edge";
  edge.data = [](int, int bit) { return EdgeSignal{Format("D%d", bit & 7), Format("pin %d", DataPin(bit & 7))}; };
  edge.dataBus = {"D0-D7 (pins 19-22 and 50-53 of the 62-pin edge)", "D0-D7 (pins 19-22 and 50-53 of the 62-pin edge)"};
  return edge;
}

EdgeSignal SnesAddressLine(int n) {
  return {Format("A%d", n), n >= 0 && n < 24 ? Format("pin %d", AddressPin(n)) : std::string()};
}

EdgeSignal SnesRomOffsetBit(int bit, SnesMap map) {
  switch (map) {
    case SnesMap::HiRom: return SnesAddressLine(bit);
    // The image's 4 MB halves are A23 (inverted on the board as the ROM's A22).
    case SnesMap::ExHiRom: return SnesAddressLine(bit < 22 ? bit : 23);
    case SnesMap::LoRom: break;
  }
  // LoROM leaves A15 out: 32 kB a bank.
  return SnesAddressLine(bit < 15 ? bit : bit + 1);
}

EdgeSignal SnesRamOffsetBit(int bit, int windowBits) {
  return SnesAddressLine(bit < windowBits ? bit : bit + 16 - windowBits);
}

}  // namespace ostrel
