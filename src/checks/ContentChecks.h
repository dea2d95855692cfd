#pragma once
// What no real ROM shows and a line fault always does: a data bit with one value in
// every byte, two data bits that never differ, an address bit whose two halves hold
// the same bytes, a bank of one value. The image is fed block by block on its way to
// the file; what is kept is a few bytes for each 4 kB of it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ostrel {

// Data lines judged on a small sample of a ROM (a presence check's): a bit with one
// value, or two bits that agree, in every sampled byte that is not padding (0x00 or
// 0xFF), once at least `least` such bytes were seen. Nothing is claimed on fewer.
struct SampledLines {
  bool judged = false;
  uint8_t constant = 0, value = 0;
  std::vector<std::pair<int, int>> equal;
};
SampledLines JudgeSampledLines(const std::vector<uint8_t>& sample, int least = 32);

class ImageChecks {
 public:
  static constexpr size_t kBlock = 4096;

  // The next bytes of the image, in order, in pieces of any size.
  void Add(const uint8_t* data, size_t size);
  void Add(const std::vector<uint8_t>& bytes) { Add(bytes.data(), bytes.size()); }
  // After the last bytes: the answers below count from here.
  void Finish();

  uint64_t Size() const { return size_; }
  // Data bits that have one value in every byte, and that value.
  uint8_t ConstantBits() const;
  uint8_t ConstantValue() const { return and_; }
  // Pairs of data bits (low bit first), neither of them constant, that are equal in
  // every byte.
  std::vector<std::pair<int, int>> EqualPairs() const;
  // Offset bits k for which every byte with bit k set equals the byte with it clear
  // (at least one such pair inside the image). Bits from 12 up are compared block by
  // block (CRC-32 and Adler-32 of each 4 kB block); on an image past 4 kB that is not
  // whole blocks they are not claimed.
  uint32_t MirroredBits() const;
  // Whether [offset, offset + size) holds one value in every byte (whole blocks, or
  // an image of one short block); the value in `value`.
  bool OneValue(uint64_t offset, uint64_t size, uint8_t& value) const;
  // The whole image holds one value.
  bool AllOneValue(uint8_t& value) const { return OneValue(0, size_, value); }

 private:
  void Block(const uint8_t* block, size_t size);

  uint64_t size_ = 0;
  uint8_t and_ = 0xFF, or_ = 0x00;
  uint32_t pairsDiffer_ = 0;  // bit p set: pair p differed in some byte
  // Bits below 12: still equal in every block so far; and which of them any block
  // had a pair for.
  uint32_t lowMirrored_ = 0xFFF, lowCompared_ = 0;
  std::vector<uint64_t> hashes_;   // one per whole block
  std::vector<int16_t> oneValue_;  // per whole block: its value, or -1
  std::vector<uint8_t> pending_;   // a block being gathered
  int tailValue_ = -1;             // the short last block's one value, or -1
  bool shortTail_ = false;         // the image ends in a short block
};

}  // namespace ostrel
