#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"
#include "snes/SnesAnalyze.h"

namespace ostrel {

// The largest ROM size code of any SNES cartridge (8 MB); a bigger code is a
// misread header, and dumping it would run for hours into a huge file.
inline constexpr int kSnesMaxRomSizeCode = 13;
// The dump reads the ROM in 512 kB chunks.
inline constexpr uint32_t kSnesChunkBytes = 0x80000;

// Cartridge address of the byte at image offset `offset`: HiROM straight through,
// LoROM the lower 32 kB of each 64 kB bank, bank after bank. LoROM boards leave A15
// unconnected to the ROM, so each bank's upper half holds the same 32 kB; in banks
// 0x70-0x7F (and their mirrors 0xF0-0xFF) the lower half may be static RAM, so
// there the upper half is read. Otherwise the top of a 4 MB ROM would be dumped as
// the battery save.
uint32_t SnesRomAddress(uint32_t offset, bool hiRom);
// The same for every map. ExHiROM images hold the ROM as the preservation sets
// store it: the 4 MB of banks 0xC0-0xFF first, then banks 0x40-0x7F, so image
// offset 0x40FFC0 is the header at 0x00FFC0.
uint32_t SnesRomAddress(uint32_t offset, SnesMap map);

// A ROM of two chips fills the header's power-of-two size by repeating its
// smaller upper chip (a half or a quarter of the window's upper half). The upper
// half goes through this on its way to the file: each 4 kB block is compared (by
// its CRC-32 and Adler-32) with the blocks a quarter and a half of the half
// before it, and only blocks that may still be repeats are held back, so a
// one-chip ROM is written as it comes. A half of one byte value is filler, not a
// chip, and is written whole.
class SnesUpperHalf {
 public:
  using Sink = std::function<bool(const uint8_t*, size_t)>;  // false: the write failed
  SnesUpperHalf(size_t half, Sink sink);
  // The next bytes of the upper half, a multiple of 4 kB.
  bool Add(const uint8_t* data, size_t size);
  // After the whole half: writes what is still held of the image and gives the
  // real size of the upper chip.
  bool Finish(size_t& chip);

 private:
  static constexpr size_t kBlock = 4096;
  static uint64_t BlockHash(const uint8_t* block);
  bool Flush();

  size_t half_;
  Sink sink_;
  std::vector<uint64_t> hashes_;
  std::vector<uint8_t> pending_;  // held blocks, from pendingFrom_ on
  size_t pendingFrom_ = 0;
  bool quarterRepeats_ = true;
  bool halfRepeats_ = true;
  bool oneValue_ = true;
  uint8_t first_ = 0;
};

// The upper chip's size for a whole upper half (the bytes it writes), as above.
size_t SnesUpperChipBytes(const std::vector<uint8_t>& upperHalf);

// Analyses, then reads the whole ROM into `image` chunk by chunk with progress
// dots and compares the sum with the header's checksum. Closes the file at the
// end. Reads as `verify` asks. False after a reported failure.
bool SnesDumpRom(OperationHost& dialog, JobFile& image, VerifyRequest verify);

// Operation 2: the image file name from field 1301 (".smc" completed), created,
// then the dump. Its opening asks before an existing file is replaced.
bool SnesSaveOpening(JobContext& ctx);
Job SnesSaveJob(VerifyRequest verify);

}  // namespace ostrel
