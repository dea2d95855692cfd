#include "nes/NesContacts.h"

#include <array>

#include "text/Format.h"

namespace ostrel {

namespace {

// Pins of the 72-pin connector (the NES front-loader's numbering).
constexpr std::array<int, 15> kCpuAddressPins = {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 39, 40, 41};
constexpr std::array<int, 8> kCpuDataPins = {49, 48, 47, 46, 45, 44, 43, 42};
constexpr std::array<int, 14> kPpuAddressPins = {29, 28, 27, 26, 25, 24, 23, 59, 60, 61, 63, 62, 64, 65};
constexpr std::array<int, 8> kPpuDataPins = {30, 31, 32, 33, 69, 68, 67, 66};

EdgeSignal Pin(const char* bus, char kind, int n, int pin) {
  return {Format("%s %c%d", bus, kind, n), Format("pin %d", pin)};
}

}  // namespace

CartridgeEdge NesEdge() {
  CartridgeEdge edge;
  edge.connector = "72-pin edge";
  edge.data = [](int bus, int bit) {
    const int b = bit & 7;
    return bus == 1 ? Pin("PPU", 'D', b, kPpuDataPins[size_t(b)]) : Pin("CPU", 'D', b, kCpuDataPins[size_t(b)]);
  };
  edge.dataBus = {"CPU D0-D7 (pins 49-42 of the 72-pin edge)", "PPU D0-D7 (pins 30-33 and 66-69 of the 72-pin edge)"};
  return edge;
}

EdgeSignal NesCpuAddressLine(int n) {
  if (n < 0 || n >= int(kCpuAddressPins.size())) return {Format("CPU A%d", n), {}};
  return Pin("CPU", 'A', n, kCpuAddressPins[size_t(n)]);
}

EdgeSignal NesPpuAddressLine(int n) {
  if (n < 0 || n >= int(kPpuAddressPins.size())) return {Format("PPU A%d", n), {}};
  return Pin("PPU", 'A', n, kPpuAddressPins[size_t(n)]);
}

// The mapper's registers take a bank number over the data lines in a write cycle,
// chosen by the high address lines (and A0 on many chips).
constexpr const char* kBankRegisters =
    "the mapper takes it over CPU D0-D7 (pins 49-42) and R/W (pin 14), its registers chosen by CPU A0 and "
    "A12-A14 (pins 13, 39-41)";

EdgeSignal NesPrgOffsetBit(int bit, int windowBits) {
  if (bit < windowBits) return NesCpuAddressLine(bit);
  return {Format("PRG bank bit %d", bit - windowBits), kBankRegisters};
}

EdgeSignal NesChrOffsetBit(int bit, int windowBits) {
  if (bit < windowBits) return NesPpuAddressLine(bit);
  return {Format("CHR bank bit %d", bit - windowBits), kBankRegisters};
}

}  // namespace ostrel
