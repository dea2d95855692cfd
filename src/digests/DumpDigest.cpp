#include "digests/DumpDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// The digest thread and the blocks on their way to it. At most kInFlight full blocks
// wait, so a thread that falls behind holds the job back instead of its memory growing.
struct DumpWatch::Pipeline {
  static constexpr size_t kInFlight = 2;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> full;
  std::vector<std::vector<uint8_t>> spare;  // digested blocks, for the next ones
  bool busy = false;                        // a block is being digested
  bool quit = false;
  std::exception_ptr failure;  // what a digest threw, for File() or Rom()
  std::thread thread;
};

DumpWatch::DumpWatch(JobFile& file, uint64_t romOffset) : file_(file), romOffset_(romOffset), rom_(romOffset) {
  pending_.reserve(kBlock);
  file_.SetObserver(this);
}

DumpWatch::~DumpWatch() {
  file_.SetObserver(nullptr);
  if (pipe_ && pipe_->thread.joinable()) {
    {
      std::lock_guard lock(pipe_->mutex);
      pipe_->quit = true;  // the block in hand is finished, the rest dropped
    }
    pipe_->changed.notify_all();
    pipe_->thread.join();
  }
}

void DumpWatch::Digest(const std::vector<uint8_t>& block) {
  whole_.Update(block.data(), block.size());
  if (romOffset_ > 0) rom_.Update(block.data(), block.size());
}

void DumpWatch::Written(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t n = std::min(size, kBlock - pending_.size());
    pending_.insert(pending_.end(), data, data + n);
    data += n;
    size -= n;
    if (pending_.size() == kBlock) HandOver();
  }
}

void DumpWatch::HandOver() {
  if (!pipe_) {
    auto pipe = std::make_unique<Pipeline>();
    Pipeline* p = pipe.get();
    try {
      p->thread = std::thread([this, p] {
        std::unique_lock lock(p->mutex);
        for (;;) {
          p->changed.wait(lock, [p] { return p->quit || !p->full.empty(); });
          if (p->quit) return;
          std::vector<uint8_t> block = std::move(p->full.front());
          p->full.pop_front();
          p->busy = true;
          lock.unlock();
          std::exception_ptr failure;
          try {
            if (!p->failure) Digest(block);
          } catch (...) {
            failure = std::current_exception();
          }
          block.clear();
          lock.lock();
          if (failure) p->failure = failure;
          p->spare.push_back(std::move(block));
          p->busy = false;
          p->changed.notify_all();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had (little memory): the job's thread digests its blocks.
    }
    pipe_ = std::move(pipe);
  }
  if (!pipe_->thread.joinable()) {
    Digest(pending_);
    pending_.clear();
    return;
  }
  std::vector<uint8_t> next;
  {
    std::unique_lock lock(pipe_->mutex);
    Pipeline* p = pipe_.get();
    p->changed.wait(lock, [p] { return p->full.size() < Pipeline::kInFlight; });
    p->full.push_back(std::move(pending_));
    if (!p->spare.empty()) {
      next = std::move(p->spare.back());
      p->spare.pop_back();
    }
  }
  pipe_->changed.notify_all();
  pending_ = std::move(next);
  pending_.clear();
  pending_.reserve(kBlock);
}

// Every block handed over is digested, and so is what is still gathered here.
void DumpWatch::Finish() {
  if (pipe_ && pipe_->thread.joinable()) {
    std::exception_ptr failure;
    {
      std::unique_lock lock(pipe_->mutex);
      Pipeline* p = pipe_.get();
      p->changed.wait(lock, [p] { return p->full.empty() && !p->busy; });
      failure = p->failure;
    }
    if (failure) std::rethrow_exception(failure);
  }
  if (pending_.empty()) return;
  Digest(pending_);
  pending_.clear();
}

DigestResult DumpWatch::File() {
  Finish();
  return whole_.Result();
}

DigestResult DumpWatch::Rom() {
  Finish();
  return romOffset_ > 0 ? rom_.Result() : whole_.Result();
}

}  // namespace ostrel
