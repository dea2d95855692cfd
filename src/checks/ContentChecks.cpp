#include "checks/ContentChecks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel {

namespace {

constexpr int kLowBits = 12;  // offset bits inside one block

// The 28 pairs of data bits, and for each byte the pairs it tells apart.
struct PairTable {
  std::array<std::pair<int, int>, 28> pairs{};
  std::array<uint32_t, 256> differ{};
};

const PairTable& Pairs() {
  static const PairTable table = [] {
    PairTable t;
    int n = 0;
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b) t.pairs[size_t(n++)] = {a, b};
    for (int v = 0; v < 256; ++v)
      for (size_t p = 0; p < t.pairs.size(); ++p)
        if (((v >> t.pairs[p].first) ^ (v >> t.pairs[p].second)) & 1) t.differ[size_t(v)] |= 1u << p;
    return t;
  }();
  return table;
}

uint64_t BlockHash(const uint8_t* block, size_t size) {
  const auto n = static_cast<uInt>(size);
  return uint64_t{crc32(0, block, n)} << 32 | adler32(1, block, n);
}

// Whether bit k of the offset is mirrored inside one block of `size` bytes; false in
// `compared` when the block holds no pair for it.
bool MirroredInBlock(const uint8_t* block, size_t size, int k, bool& compared) {
  const size_t half = size_t{1} << k;
  compared = false;
  for (size_t base = 0; base + half < size; base += 2 * half) {
    const size_t run = std::min(half, size - base - half);
    compared = true;
    if (std::memcmp(block + base, block + base + half, run) != 0) return false;
  }
  return true;
}

}  // namespace

SampledLines JudgeSampledLines(const std::vector<uint8_t>& sample, int least) {
  SampledLines out;
  ImageChecks checks;
  int telling = 0;
  for (uint8_t b : sample) {
    if (b == 0x00 || b == 0xFF) continue;
    checks.Add(&b, 1);
    ++telling;
  }
  checks.Finish();
  if (telling < least) return out;
  out.judged = true;
  out.constant = checks.ConstantBits();
  out.value = checks.ConstantValue();
  out.equal = checks.EqualPairs();
  return out;
}

void ImageChecks::Add(const uint8_t* data, size_t size) {
  // Whole blocks straight from the caller's buffer; only the remains are copied.
  while (size > 0) {
    if (pending_.empty() && size >= kBlock) {
      Block(data, kBlock);
      data += kBlock;
      size -= kBlock;
      continue;
    }
    const size_t take = std::min(size, kBlock - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    size -= take;
    if (pending_.size() == kBlock) {
      Block(pending_.data(), kBlock);
      pending_.clear();
    }
  }
}

void ImageChecks::Block(const uint8_t* block, size_t size) {
  size_ += size;
  const PairTable& pairs = Pairs();
  uint8_t a = and_, o = or_;
  uint32_t differ = pairsDiffer_;
  bool one = true;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t v = block[i];
    a &= v;
    o |= v;
    differ |= pairs.differ[v];
    one = one && v == block[0];
  }
  and_ = a;
  or_ = o;
  pairsDiffer_ = differ;
  // A real image rules out every low bit in its first block; only a faulty one keeps
  // the comparisons going.
  for (int k = 0; k < kLowBits; ++k) {
    const uint32_t bit = 1u << k;
    if (!(lowMirrored_ & bit)) continue;
    bool compared = false;
    if (!MirroredInBlock(block, size, k, compared)) lowMirrored_ &= ~bit;
    if (compared) lowCompared_ |= bit;
  }
  if (size == kBlock) {
    hashes_.push_back(BlockHash(block, size));
    oneValue_.push_back(one ? int16_t{block[0]} : int16_t{-1});
  } else {
    shortTail_ = true;
    tailValue_ = one ? block[0] : -1;
  }
}

void ImageChecks::Finish() {
  if (pending_.empty()) return;
  Block(pending_.data(), pending_.size());
  pending_.clear();
}

uint8_t ImageChecks::ConstantBits() const {
  if (size_ == 0) return 0;
  return static_cast<uint8_t>(and_ | ~or_);
}

std::vector<std::pair<int, int>> ImageChecks::EqualPairs() const {
  std::vector<std::pair<int, int>> equal;
  if (size_ == 0) return equal;
  const uint8_t constant = ConstantBits();
  const PairTable& pairs = Pairs();
  for (size_t p = 0; p < pairs.pairs.size(); ++p) {
    const auto [a, b] = pairs.pairs[p];
    if ((pairsDiffer_ >> p) & 1) continue;
    if (((constant >> a) & 1) || ((constant >> b) & 1)) continue;
    equal.push_back({a, b});
  }
  return equal;
}

uint32_t ImageChecks::MirroredBits() const {
  uint32_t mirrored = lowMirrored_ & lowCompared_;
  // Block by block only over whole blocks: a short tail would leave pairs unseen.
  if (shortTail_ && size_ > kBlock) return mirrored;
  const size_t blocks = hashes_.size();
  for (int k = kLowBits; k < 32; ++k) {
    const size_t m = size_t{1} << (k - kLowBits);
    if (m >= blocks) break;
    bool equal = true;
    for (size_t j = 0; j < blocks && equal; ++j)
      if (!(j & m) && (j | m) < blocks) equal = hashes_[j] == hashes_[j | m];
    if (equal) mirrored |= 1u << k;
  }
  return mirrored;
}

bool ImageChecks::OneValue(uint64_t offset, uint64_t size, uint8_t& value) const {
  if (size == 0 || offset + size > size_) return false;
  if (shortTail_ && hashes_.empty()) {
    if (tailValue_ < 0 || offset != 0) return false;
    value = static_cast<uint8_t>(tailValue_);
    return true;
  }
  // A range that runs to the end of an image ending in a short block takes that
  // block's value in too.
  const bool toTail = shortTail_ && offset + size == size_;
  if (offset % kBlock != 0 || (size % kBlock != 0 && !toTail)) return false;
  const size_t first = offset / kBlock, last = (offset + size) / kBlock;
  if (last > oneValue_.size()) return false;
  const int16_t v = first < last ? oneValue_[first] : int16_t(tailValue_);
  if (v < 0 || (toTail && tailValue_ != v)) return false;
  for (size_t j = first; j < last; ++j)
    if (oneValue_[j] != v) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace ostrel
