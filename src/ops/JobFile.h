#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace ostrel {

// Sees every block a job's file takes, after it was written (the dump report's digests).
class JobFileObserver {
 public:
  virtual ~JobFileObserver() = default;
  virtual void Written(const uint8_t* data, size_t size) = 0;
};

// A dialog's open-file slot: the one file its running job writes or reads. The job
// opens it; the dialog's finish handling closes it (or the job at its normal end).
// Every byte or block moved is a stop point. A failed write, flush or close is a
// write failure: the job reports it and ends through the stop path.
class JobFile {
 public:
  JobFile() = default;
  ~JobFile();
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // mode "wb" or "rb". False when the file cannot be opened.
  bool Open(const std::string& path, const char* mode);
  bool IsOpen() const;

  bool WriteByte(uint8_t value);
  bool Write(const void* data, size_t size);
  // The next byte, or -1 at the end of the file or on a read error.
  int ReadByte();
  // Reads up to `size` bytes; returns how many.
  size_t Read(void* data, size_t size);
  // Size of the open file in bytes, or -1.
  long long Size();

  // Flush and close. False when either failed (data may be lost); the slot is
  // empty afterwards in any case. Closing an empty slot succeeds.
  bool Close();

  // Shows every byte written from now on to `observer` (nullptr: to nobody). Open
  // and Close drop it.
  void SetObserver(JobFileObserver* observer);

 private:
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  JobFileObserver* observer_ = nullptr;
};

}  // namespace ostrel
