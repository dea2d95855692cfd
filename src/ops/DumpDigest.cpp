#include "ops/DumpDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace ostrel {

namespace {

constexpr size_t kBlock = 64 * 1024;

struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdFree>;

// libcrypto sets itself up on first use; under memory pressure that can fail, and a
// digest started after a failed set-up would use half-made locks. Check it first.
void EnsureCryptoReady() {
  static const bool ready = OPENSSL_init_crypto(0, nullptr) == 1;
  if (!ready) throw std::runtime_error("The digests could not be set up (libcrypto failed to start).");
}

MdContext NewContext(const EVP_MD* md) {
  EnsureCryptoReady();
  MdContext c(EVP_MD_CTX_new());
  if (!c || EVP_DigestInit_ex(c.get(), md, nullptr) != 1) throw std::runtime_error("digest unavailable");
  return c;
}

template <size_t N>
void FinishCopy(EVP_MD_CTX* running, std::array<uint8_t, N>& out) {
  // A copy is finished so the running digest can take more bytes.
  MdContext copy(EVP_MD_CTX_new());
  unsigned int length = 0;
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), running) != 1 ||
      EVP_DigestFinal_ex(copy.get(), out.data(), &length) != 1 || length != N)
    throw std::runtime_error("digest failed");
}

}  // namespace

std::string HexText(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 0xF]);
  }
  return text;
}

struct DumpDigest::Contexts {
  MdContext md5 = NewContext(EVP_md5());
  MdContext sha1 = NewContext(EVP_sha1());
  MdContext sha256 = NewContext(EVP_sha256());
};

DumpDigest::DumpDigest(uint64_t skip) : skip_(skip), crc_(uint32_t(crc32(0L, Z_NULL, 0))), ctx_(new Contexts) {}

DumpDigest::~DumpDigest() = default;

void DumpDigest::Update(const uint8_t* data, size_t size) {
  if (skip_ > 0) {
    const size_t dropped = size_t(std::min<uint64_t>(skip_, size));
    skip_ -= dropped;
    data += dropped;
    size -= dropped;
  }
  if (size == 0) return;
  size_ += size;
  for (size_t done = 0; done < size;) {
    const size_t n = std::min<size_t>(size - done, UINT_MAX);
    crc_ = uint32_t(crc32(crc_, data + done, uInt(n)));
    done += n;
  }
  if (EVP_DigestUpdate(ctx_->md5.get(), data, size) != 1 || EVP_DigestUpdate(ctx_->sha1.get(), data, size) != 1 ||
      EVP_DigestUpdate(ctx_->sha256.get(), data, size) != 1)
    throw std::runtime_error("digest failed");
}

DigestResult DumpDigest::Result() const {
  DigestResult r;
  r.size = size_;
  r.crc32 = crc_;
  FinishCopy(ctx_->md5.get(), r.md5);
  FinishCopy(ctx_->sha1.get(), r.sha1);
  FinishCopy(ctx_->sha256.get(), r.sha256);
  return r;
}

DumpWatch::DumpWatch(JobFile& file, uint64_t romOffset) : file_(file), romOffset_(romOffset), rom_(romOffset) {
  pending_.reserve(kBlock);
  file_.SetObserver(this);
}

DumpWatch::~DumpWatch() { file_.SetObserver(nullptr); }

void DumpWatch::Written(const uint8_t* data, size_t size) {
  if (pending_.size() + size > kBlock) Drain();
  if (size >= kBlock) {
    whole_.Update(data, size);
    if (romOffset_ > 0) rom_.Update(data, size);
    return;
  }
  pending_.insert(pending_.end(), data, data + size);
}

void DumpWatch::Drain() {
  if (pending_.empty()) return;
  whole_.Update(pending_.data(), pending_.size());
  if (romOffset_ > 0) rom_.Update(pending_.data(), pending_.size());
  pending_.clear();
}

DigestResult DumpWatch::File() {
  Drain();
  return whole_.Result();
}

DigestResult DumpWatch::Rom() {
  Drain();
  return romOffset_ > 0 ? rom_.Result() : whole_.Result();
}

}  // namespace ostrel
