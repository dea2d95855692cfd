// iNES 1.0: "NES" 0x1A, program size in 16 kB units, character size in 8 kB
// units (0 = the board has 8 kB of RAM), flags 6 (mirroring, battery, trainer,
// four-screen, mapper low nibble), flags 7 (mapper high nibble), then the
// optional 512-byte trainer, the program ROM and the character ROM.
// NES 2.0 keeps that and marks itself with flags 7 bits 2-3 = 2: byte 8 holds
// mapper bits 8-11 (low nibble) and the submapper (high nibble), byte 9 the high
// nibbles of the program and character sizes (0xF: byte 4 or 5 is an exponent
// and a multiplier instead), byte 10 the work RAM without a battery (low nibble)
// and with one (high nibble), byte 11 the same for character RAM, each a shift
// count: 64 << count bytes, 0 for none.
#include "sim/NesImage.h"

#include <algorithm>

#include "files/InputFile.h"
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

// A NES 2.0 RAM size nibble.
uint32_t ShiftSize(unsigned count) {
  return count == 0 ? 0 : uint32_t{64} << count;
}
// The nibble for a RAM size: the smallest that holds it.
uint8_t SizeShift(uint32_t bytes) {
  if (bytes == 0) return 0;
  uint8_t count = 1;
  while (count < 15 && (uint32_t{64} << count) < bytes) ++count;
  return count;
}

// A NES 2.0 ROM size: `units` of `unit` bytes from the low byte and the high
// nibble, or 2^E x (2M + 1) bytes when the nibble is 0xF. False when it does not fit.
bool RomSize(uint8_t low, unsigned high, size_t unit, size_t& bytes) {
  if (high != 0x0F) {
    bytes = ((size_t{high} << 8) | low) * unit;
    return true;
  }
  const unsigned exponent = low >> 2, multiplier = low & 3;
  if (exponent > 30) return false;
  bytes = (size_t{1} << exponent) * (multiplier * 2 + 1);
  return true;
}

}  // namespace

bool ParseINes(const std::vector<uint8_t>& bytes, NesImage& image, std::string& error) {
  if (bytes.size() < 16 || bytes[0] != 'N' || bytes[1] != 'E' || bytes[2] != 'S' || bytes[3] != 0x1A) {
    error = "not an iNES image";
    return false;
  }
  NesImage out;
  uint8_t f6 = bytes[6], f7 = bytes[7];
  out.nes2 = (f7 & 0x0C) == 0x08;
  if (bytes.size() > (out.nes2 ? kNes2MaxFileBytes : kINesMaxFileBytes)) {
    error = out.nes2 ? "larger than any NES 2.0 image the bench takes" : "larger than any iNES 1.0 image";
    return false;
  }
  out.vertical = f6 & 1;
  out.battery = f6 & 2;
  out.fourScreen = f6 & 8;
  size_t prgBytes = size_t{bytes[4]} * 0x4000, chrBytes = size_t{bytes[5]} * 0x2000;
  if (out.nes2) {
    out.mapper = (f6 >> 4) | (f7 & 0xF0) | ((bytes[8] & 0x0F) << 8);
    out.submapper = bytes[8] >> 4;
    if (!RomSize(bytes[4], bytes[9] & 0x0F, 0x4000, prgBytes) ||
        !RomSize(bytes[5], bytes[9] >> 4, 0x2000, chrBytes)) {
      error = "the header gives a ROM size past any file";
      return false;
    }
    if (prgBytes % 0x4000 || chrBytes % 0x2000) {
      error = "the bench's boards take program ROM in 16 kB units and character ROM in 8 kB units";
      return false;
    }
    out.prgVolatileBytes = ShiftSize(bytes[10] & 0x0F);
    out.prgRamBytes = ShiftSize(bytes[10] >> 4);
    out.chrRamBytes = ShiftSize(bytes[11] & 0x0F);
    out.chrNvramBytes = ShiftSize(bytes[11] >> 4);
  } else {
    // Old dumping tools left text in bytes 12-15; their flags 7 is not to be trusted.
    bool tail = bytes[12] || bytes[13] || bytes[14] || bytes[15];
    out.mapper = (f6 >> 4) | (tail ? 0 : (f7 & 0xF0));
  }
  size_t at = 16;
  if (f6 & 4) {
    if (bytes.size() < at + 512) {
      error = "the trainer is cut short";
      return false;
    }
    out.trainer.assign(bytes.begin() + at, bytes.begin() + at + 512);
    at += 512;
  }
  if (prgBytes == 0) {
    error = "the image holds no program ROM";
    return false;
  }
  if (bytes.size() < at + prgBytes + chrBytes) {
    error = "the image is shorter than its header says";
    return false;
  }
  out.prg.assign(bytes.begin() + at, bytes.begin() + at + prgBytes);
  at += prgBytes;
  out.chr.assign(bytes.begin() + at, bytes.begin() + at + chrBytes);
  if (!out.nes2) {
    out.chrRamBytes = chrBytes ? 0 : NesBoardChrRamBytes(out.mapper);
    out.prgRamBytes = out.battery ? 0x2000 : 0;
  } else if (chrBytes == 0 && out.chrRamBytes == 0 && out.chrNvramBytes == 0) {
    out.chrRamBytes = NesBoardChrRamBytes(out.mapper);  // a header that leaves it out
  }
  if (!NesMapperKnown(out.mapper)) {
    error = "mapper " + std::to_string(out.mapper) + " is not on the bench";
    return false;
  }
  image = std::move(out);
  return true;
}

bool LoadINesFile(const std::string& path, NesImage& image, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadInputFile(path, kNes2MaxFileBytes, bytes, why)) {
    error = "the NES image " + path + " " + why;
    return false;
  }
  if (!ParseINes(bytes, image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<uint8_t> INesBytes(const NesImage& image) {
  std::vector<uint8_t> out(16, 0);
  out.reserve(16 + image.trainer.size() + image.prg.size() + image.chr.size());
  const size_t prgUnits = image.prg.size() / 0x4000, chrUnits = image.chr.size() / 0x2000;
  out[0] = 'N';
  out[1] = 'E';
  out[2] = 'S';
  out[3] = 0x1A;
  out[4] = static_cast<uint8_t>(prgUnits);
  out[5] = static_cast<uint8_t>(chrUnits);
  out[6] = static_cast<uint8_t>(((image.mapper & 0x0F) << 4) | (image.fourScreen ? 8 : 0) |
                                (image.trainer.empty() ? 0 : 4) | (image.battery ? 2 : 0) |
                                (image.vertical ? 1 : 0));
  out[7] = static_cast<uint8_t>(image.mapper & 0xF0);
  if (image.nes2) {
    out[7] = static_cast<uint8_t>(out[7] | 0x08);
    out[8] = static_cast<uint8_t>(((image.mapper >> 8) & 0x0F) | ((image.submapper & 0x0F) << 4));
    out[9] = static_cast<uint8_t>(((prgUnits >> 8) & 0x0F) | (((chrUnits >> 8) & 0x0F) << 4));
    out[10] = static_cast<uint8_t>(SizeShift(image.prgVolatileBytes) | (SizeShift(image.prgRamBytes) << 4));
    out[11] = static_cast<uint8_t>(SizeShift(image.chrRamBytes) | (SizeShift(image.chrNvramBytes) << 4));
  }
  out.insert(out.end(), image.trainer.begin(), image.trainer.end());
  out.insert(out.end(), image.prg.begin(), image.prg.end());
  out.insert(out.end(), image.chr.begin(), image.chr.end());
  return out;
}

namespace {

struct DemoSize {
  int mapper;
  unsigned submapper;
  int prgKb, chrKb;
  uint32_t batteryBytes = 0, volatileBytes = 0;  // the work RAM the wiring was made with
};
// Small but banked: several banks of each kind the board switches. The wirings
// that reach further show all of it: SUROM, SXROM and mapper 153 their 512 kB.
constexpr DemoSize kDemoSizes[] = {
    {0, 0, 32, 8},    {1, 0, 128, 32},  {2, 0, 128, 0},   {3, 0, 32, 32},   {4, 0, 128, 64},  {5, 0, 128, 128},
    {7, 0, 128, 0},   {9, 0, 128, 128}, {10, 0, 128, 64}, {11, 0, 64, 32},  {13, 0, 32, 0},   {15, 0, 128, 0},
    {16, 0, 128, 64}, {18, 0, 128, 64}, {19, 0, 128, 128}, {21, 0, 128, 64}, {22, 0, 128, 64}, {23, 0, 128, 64},
    {24, 0, 128, 64}, {25, 0, 128, 64}, {26, 0, 128, 64}, {32, 0, 128, 64}, {33, 0, 128, 64}, {34, 0, 128, 0},
    {66, 0, 64, 16},  {69, 0, 128, 128}, {71, 0, 128, 0}, {206, 0, 64, 32},
    {1, 1, 512, 0, 0x2000},           // SUROM
    {1, 2, 256, 0, 0x2000, 0x2000},   // SOROM
    {1, 4, 512, 0, 0x8000},           // SXROM
    {4, 1, 128, 64, 0x400},           // MMC6
    {16, 5, 128, 64, 0x100},          // LZ93D50 with its 24C02
    {153, 0, 512, 0, 0x2000},
    {159, 0, 128, 64, 0x80},          // LZ93D50 with its X24C01
    {28, 0, 256, 0},  {30, 0, 256, 0},  {70, 0, 128, 64}, {72, 0, 128, 64},  {78, 0, 128, 64},  {79, 0, 64, 32},
    {86, 0, 128, 64}, {87, 0, 32, 32},  {89, 0, 128, 64}, {92, 0, 256, 64},  {93, 0, 128, 0},   {94, 0, 128, 0},
    {97, 0, 128, 8},  {111, 0, 256, 0}, {113, 0, 128, 64}, {140, 0, 128, 64}, {152, 0, 128, 64}, {180, 0, 128, 0},
    {184, 0, 32, 32}, {185, 0, 32, 8},  {232, 0, 256, 0}, {77, 0, 128, 16},
    {37, 0, 256, 256},  {47, 0, 256, 256},  {48, 0, 128, 64},   {64, 0, 128, 64},   {76, 0, 128, 64},
    {88, 0, 128, 128},  {95, 0, 128, 32},   {118, 0, 128, 64},  {119, 0, 128, 64},  {154, 0, 128, 128},
    {155, 0, 256, 64, 0x2000},              // battery RAM always on
    {210, 0, 128, 128}, {210, 1, 128, 128, 0x800},  // Namco 175 with its 2 kB
    {210, 2, 128, 128},
    {65, 0, 128, 128}, {67, 0, 128, 128}, {68, 0, 128, 128}, {73, 0, 128, 0}, {75, 0, 128, 128}, {85, 0, 128, 128},
    {80, 0, 128, 128, 0x80},    // the X1-005's own RAM, on a battery
    {82, 0, 128, 128, 0x1400},  // the X1-017's own RAM, on a battery
    {207, 0, 128, 128, 0x80},
};

const DemoSize* FindDemo(int mapper, unsigned submapper) {
  const DemoSize* plain = nullptr;
  for (const DemoSize& d : kDemoSizes) {
    if (d.mapper != mapper) continue;
    if (d.submapper == submapper) return &d;
    if (d.submapper == 0) plain = &d;
  }
  return plain;
}

// Boards whose latch switches the whole 32 kB window: the bank table has to be in
// every bank, wherever the program put it. AMROM and AOROM (mapper 7) are among
// them; mapper 7 keeps the table in the last 16 kB as well.
bool Switches32k(int mapper) {
  return mapper == 7 || mapper == 11 || mapper == 66 || mapper == 77;
}

// Boards that switch the whole 32 kB window may come up in any bank after a reset,
// so their games keep a reset stub at the top of every 32 kB bank; boards whose
// character lines switch 256 kB halves (SUROM, SXROM, mapper 153) keep one at the
// top of each half; the others keep theirs at the top of the ROM, where the fixed
// bank (or the only one) sits.
bool StubInEveryBank(int mapper) {
  return mapper == 7 || mapper == 11 || mapper == 15 || mapper == 34 || mapper == 66 || mapper == 77 || mapper == 79 ||
         mapper == 86 || mapper == 111 || mapper == 113 || mapper == 140;
}
// Boards that fix their FIRST 16 kB bank and switch 0xC000-0xFFFF come up with bank
// 0 in both halves: their games keep a stub at the top of every 16 kB bank, and
// those with bus conflicts the bank table in the fixed bank 0.
bool FixedLow(int mapper) {
  return mapper == 92 || mapper == 97 || mapper == 180;
}
bool StubInEveryHalf(int mapper) {
  return mapper == 1 || mapper == 153;
}
// The multicarts come up in their first game's block and keep a stub at the top of
// each: the Quattro's and mapper 37's 64 kB, mapper 47's 128 kB; 0 for the other
// boards.
size_t OuterBlockBytes(int mapper) {
  return mapper == 232 || mapper == 37 ? 0x10000 : mapper == 47 ? 0x20000 : 0;
}
// How far apart the board's reset stubs sit: one at the end of each such stretch.
size_t StubSpan(int mapper, size_t prgBytes) {
  size_t span = prgBytes;
  if (StubInEveryBank(mapper)) span = 0x8000;
  if (FixedLow(mapper)) span = 0x4000;
  if (StubInEveryHalf(mapper)) span = 0x40000;
  if (OuterBlockBytes(mapper)) span = OuterBlockBytes(mapper);
  return std::min(span, prgBytes);
}

// The high bytes of the NMI, reset and IRQ vectors, counted back from the end of the
// stretch that ends at 0xFFFF.
constexpr size_t kVectorHighBytes[] = {5, 3, 1};

// xorshift32: every byte differs from bank to bank, so no two banks sum alike.
void Fill(std::vector<uint8_t>& bytes, uint32_t seed) {
  uint32_t x = seed | 1;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 11);
  }
}

void PutBankTable(std::vector<uint8_t>& prg, size_t at) {
  for (int i = 0; i < 256 && at + size_t(i) < prg.size(); ++i) prg[at + size_t(i)] = static_cast<uint8_t>(i);
}

}  // namespace

NesImage MakeNesDemo(int mapper, int prgKb, int chrKb, unsigned submapper) {
  const DemoSize* d = FindDemo(mapper, submapper);
  if (d) {
    if (prgKb <= 0) prgKb = d->prgKb;
    if (chrKb < 0) chrKb = d->chrKb;
  }
  if (prgKb <= 0) prgKb = 32;
  if (chrKb < 0) chrKb = 8;
  NesImage image;
  image.mapper = mapper;
  image.submapper = submapper;
  image.nes2 = submapper != 0;
  image.prg.resize(size_t(prgKb) * 1024);
  Fill(image.prg, 0x9E3779B9u + uint32_t(mapper));
  // The vectors lead into the ROM at 0x8000-0xFFFF. The bank tables below sit at the
  // banks' start, clear of them.
  const size_t stub = StubSpan(mapper, image.prg.size());
  for (size_t end = stub; end <= image.prg.size(); end += stub)
    for (size_t high : kVectorHighBytes) image.prg[end - high] |= 0x80;
  if (Switches32k(mapper))
    for (size_t bank = 0; bank + 0x8000 <= image.prg.size(); bank += 0x8000) PutBankTable(image.prg, bank + 0x100);
  if (FixedLow(mapper))
    PutBankTable(image.prg, 0x100);
  else if (!Switches32k(mapper) || mapper == 7)
    PutBankTable(image.prg, image.prg.size() >= 0x4000 ? image.prg.size() - 0x4000 : 0);
  if (chrKb > 0) {
    image.chr.resize(size_t(chrKb) * 1024);
    Fill(image.chr, 0x85EBCA6Bu + uint32_t(mapper));
  } else {
    image.chrRamBytes = NesBoardChrRamBytes(mapper);
  }
  if (d && d->submapper == submapper) {
    image.prgRamBytes = d->batteryBytes;
    image.prgVolatileBytes = d->volatileBytes;
    image.battery = d->batteryBytes > 0;
  }
  return image;
}

}  // namespace ostrel::sim
