#include "ops/JobFile.h"

#include "ops/Stop.h"

namespace ostrel {

JobFile::~JobFile() { Close(); }

bool JobFile::Open(const std::string& path, const char* mode) {
  StopPoint();
  std::FILE* f = std::fopen(path.c_str(), mode);
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = f;
  failed_ = false;
  observer_ = nullptr;
  return f != nullptr;
}

bool JobFile::IsOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

// The slot's mutex is the one lock of a byte moved: the stream's own lock is
// skipped (the _unlocked calls), since nothing reaches the stream except under it.

bool JobFile::WriteByte(uint8_t value) {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_ || fputc_unlocked(value, file_) == EOF) failed_ = true;
  if (!failed_ && observer_) observer_->Written(&value, 1);
  return !failed_;
}

bool JobFile::Write(const void* data, size_t size) {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_ || fwrite_unlocked(data, 1, size, file_) != size) failed_ = true;
  if (!failed_ && observer_) observer_->Written(static_cast<const uint8_t*>(data), size);
  return !failed_;
}

int JobFile::ReadByte() {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_) return -1;
  int c = fgetc_unlocked(file_);
  return c == EOF ? -1 : c;
}

size_t JobFile::Read(void* data, size_t size) {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_) return 0;
  return fread_unlocked(data, 1, size, file_);
}

long long JobFile::Size() {
  std::lock_guard lock(mutex_);
  if (!file_) return -1;
  long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return end;
}

bool JobFile::Close() {
  std::lock_guard lock(mutex_);
  if (!file_) return true;
  bool ok = !failed_;
  if (std::fflush(file_) != 0) ok = false;
  if (std::ferror(file_)) ok = false;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  failed_ = false;
  observer_ = nullptr;
  return ok;
}

void JobFile::SetObserver(JobFileObserver* observer) {
  std::lock_guard lock(mutex_);
  observer_ = observer;
}

}  // namespace ostrel
