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

// What an output file's Close does with a file it finds at its target: Replace it
// (the user was asked and said Yes), or Keep it (nobody asked: the name was free when
// the job began, so a file there now was made by someone else while it ran; the
// job's output is refused and kept as NAME.partial, and nothing is replaced).
enum class OnExisting { Keep, Replace };

// A dialog's open-file slot: the one file its running job writes or reads. The job
// opens it; the dialog's finish handling closes it (or the job at its normal end).
// Every byte or block moved is a stop point. A failed write, flush or close is a
// write failure: the job reports it and ends through the stop path.
//
// An output file ("wb") never overwrites its target while the job runs: the bytes go
// to a new file in the target's folder, which replaces the target only when the job
// finished (Close). A stopped or failed job (Abandon) leaves the target as it was and
// keeps what it wrote beside it as NAME.partial. The new file's name is hidden and
// marked as ours (see TemporaryFilePrefix); one a killed run left behind is removed at
// the next write to its folder.
class JobFile {
 public:
  JobFile() = default;
  ~JobFile();
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // mode "wb" or "rb". False when the file cannot be opened; Error() says why.
  // For "wb" a symlink is followed to the file it names (the link stays a link),
  // the target's mode is kept, and a target that is not a regular file is refused.
  // `existing` is what Close does with a file at the target (see OnExisting).
  bool Open(const std::string& path, const char* mode, OnExisting existing = OnExisting::Keep);
  bool IsOpen() const;
  // Bytes written to the open file so far (0 with none open).
  long long BytesWritten() const;

  bool WriteByte(uint8_t value);
  bool Write(const void* data, size_t size);
  // The next byte, or -1 at the end of the file or on a read error.
  int ReadByte();
  // Reads up to `size` bytes; returns how many.
  size_t Read(void* data, size_t size);
  // Size of the open file in bytes, or -1.
  long long Size();

  // The job wrote its last byte: flush, sync and close the new file, but leave the
  // target alone; the finish handling's Close puts the file in its place, so that a
  // Stop up to the job's very end still leaves the target as it was. False when
  // anything failed (what was written is then kept as NAME.partial and Error()
  // says why). Sealing an empty slot succeeds.
  bool Seal();
  // The job finished: flush and close what is still open, and for an output file
  // (open or sealed) put it in the target's place. False when anything failed (the
  // target is then left as it was and what was written kept as NAME.partial); the
  // slot is empty afterwards in any case. Closing an empty slot succeeds.
  bool Close();
  // The job was stopped or failed: close without touching the target. What an
  // output file (open or sealed) holds is kept as NAME.partial (nothing when it is empty). Returns
  // the path of the .partial file, or "" when none was kept.
  std::string Abandon();

  // An output file the job wrote (open or sealed) that Close would put in place.
  bool HoldsOutput() const;
  // The job finished, but its result is doubtful and the user did not keep it: Close
  // keeps the file as NAME.partial and leaves the target alone (and still succeeds).
  void HoldBack();
  // Whether the last Close kept a held-back result as NAME.partial.
  bool HeldBack() const;

  // Why the last Open or Close failed ("" when it did not).
  std::string Error() const;
  // The file the last Close put in place, and the .partial file the last failed
  // Close or Abandon kept ("" when none since the last Open or Forget).
  std::string Committed() const;
  std::string Partial() const;
  // Abandons what is open and forgets both records (a new job starts).
  void Forget();

  // Shows every byte written from now on to `observer` (nullptr: to nobody). Open,
  // Close and Abandon drop it.
  void SetObserver(JobFileObserver* observer);

 private:
  std::string KeepPartialLocked();
  bool SealLocked();

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool output_ = false;
  bool sealed_ = false;  // output: finished and synced, not yet in the target's place
  bool holdBack_ = false;  // output: a doubtful result, kept as NAME.partial at Close
  OnExisting existing_ = OnExisting::Keep;  // output: what Close does with a file at the target
  bool heldBack_ = false;  // the last Close did so
  long long written_ = 0;
  std::string target_;  // output: the resolved file to replace
  std::string fresh_;   // output: the new file beside it
  std::string error_;
  std::string committed_;
  std::string partial_;
  JobFileObserver* observer_ = nullptr;
};

// The file a path names for writing: symlinks followed (relative ones from the
// link's folder). False with `error` set when it cannot be resolved or names
// something other than a regular file (a device, a FIFO, a folder).
bool ResolveOutputTarget(const std::string& path, std::string& target, std::string& error);

// Writes `size` bytes to `path` by the same rule as an output JobFile: a new file
// beside the target, renamed over it once complete (replacing what is there). False
// with `error` set.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string& error);

// Every new file beside a target is named
//   .NAME.ostrel-tmp-HOST-SPACE-PID-XXXXXX
// hidden, marked as ours, with the machine, its process number space (the PID
// namespace's inode) and the process that write it, and mkstemp's six random letters
// and digits. NAME may be cut short to keep the name within the file system's limit.
// This is the name up to the random part, folder included, for `target` written by
// process `pid` of this machine and number space.
std::string TemporaryFilePrefix(const std::string& target, long pid);

// Removes the files in `folder` named as above by runs of this machine and number
// space that are gone:
// the process is no more, or the process now under that number started after the
// file was last written (the number was reused). Files of a live run, of other
// machines (a shared folder) or containers, NAME.partial files and every other file
// are left alone. Called before each new file is made in a folder.
void RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace ostrel
