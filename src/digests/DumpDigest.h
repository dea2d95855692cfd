#pragma once
// Size, CRC32, MD5, SHA-1 and SHA-256 of what a job writes, taken from the bytes
// on their way to the file: nothing is read back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/JobFile.h"

namespace ostrel {

struct DigestResult {
  uint64_t size = 0;
  uint32_t crc32 = 0;
  std::array<uint8_t, 16> md5{};
  std::array<uint8_t, 20> sha1{};
  std::array<uint8_t, 32> sha256{};
};

// Lower-case hexadecimal, two digits a byte.
std::string HexText(const uint8_t* data, size_t size);
template <size_t N>
std::string HexText(const std::array<uint8_t, N>& bytes) {
  return HexText(bytes.data(), N);
}

// One running digest. The first `skip` bytes fed to it are left out (an iNES header
// and trainer ahead of the ROM).
class DumpDigest {
 public:
  explicit DumpDigest(uint64_t skip = 0);
  ~DumpDigest();
  DumpDigest(const DumpDigest&) = delete;
  DumpDigest& operator=(const DumpDigest&) = delete;

  void Update(const uint8_t* data, size_t size);
  // The digests of everything fed so far; feeding may go on afterwards.
  DigestResult Result() const;

 private:
  struct Contexts;
  uint64_t skip_;
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
  std::unique_ptr<Contexts> ctx_;
};

// Watches a job's file while it lives: every byte written from now on goes into the
// file's digest and, when `romOffset` > 0, into a second one that starts after that
// many bytes. Bytes are gathered into blocks, so a byte-by-byte dump pays for a copy
// and not for five digest calls a byte. Full blocks are digested on a thread of the
// watch's own while the job goes on reading the card (on the job's thread when no
// thread can be had); File() and Rom() wait for the blocks handed over.
class DumpWatch final : public JobFileObserver {
 public:
  explicit DumpWatch(JobFile& file, uint64_t romOffset = 0);
  ~DumpWatch() override;
  DumpWatch(const DumpWatch&) = delete;
  DumpWatch& operator=(const DumpWatch&) = delete;

  void Written(const uint8_t* data, size_t size) override;

  uint64_t RomOffset() const { return romOffset_; }
  DigestResult File();
  // The ROM after the leading bytes; the same as File() when there are none.
  DigestResult Rom();

 private:
  struct Pipeline;
  void HandOver();
  void Digest(const std::vector<uint8_t>& block);
  void Finish();
  JobFile& file_;
  uint64_t romOffset_;
  DumpDigest whole_;
  DumpDigest rom_;
  std::vector<uint8_t> pending_;
  std::unique_ptr<Pipeline> pipe_;
};

}  // namespace ostrel
