#include "files/JobFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/InputFile.h"
#include "core/StopFlag.h"

namespace ostrel {

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a newly created file gets: 0666 less the process's umask, read without
// changing it (umask() would, for every thread at once).
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 0644;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// This machine's name as it goes into a temporary file's name: letters, digits,
// '.' and '-' (anything else becomes '_'), at most 64 of them.
std::string HostMark() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  std::string out;
  for (const char* c = name; *c && out.size() < 64; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    out += u < 0x80 && (std::isalnum(u) || u == '.' || u == '-') ? *c : '_';
  }
  return out;
}

// The part of a temporary file's name between NAME and the process number: a
// process number means something only on its machine and in its process number
// space (a container has its own), so both go into the name.
const std::string& TemporaryMark() {
  static const std::string mark = [] {
    struct stat ns {};
    const unsigned long long space = ::stat("/proc/self/ns/pid", &ns) == 0 ? ns.st_ino : 0;
    return ".ostrel-tmp-" + HostMark() + "-" + std::to_string(space) + "-";
  }();
  return mark;
}

constexpr size_t kRandomPart = 6;  // mkstemp's XXXXXX

// The process number in a temporary file's name of this machine, or -1 when `name`
// is not one.
long TemporaryFilePid(const std::string& name) {
  const std::string& mark = TemporaryMark();
  if (name.size() < 2 + mark.size() + 1 + 1 + kRandomPart || name[0] != '.') return -1;
  size_t end = name.size() - kRandomPart;
  for (size_t i = end; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return -1;
  if (name[--end] != '-') return -1;
  size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
  if (start == end || end - start > 9) return -1;
  if (start < 2 + mark.size() || name.compare(start - mark.size(), mark.size(), mark) != 0) return -1;
  const long pid = std::strtol(name.c_str() + start, nullptr, 10);
  return pid > 0 ? pid : -1;
}

// When process `pid` started, in seconds since the epoch (to the clock tick); false
// when it cannot be told.
bool ProcessStart(long pid, double& when) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');  // the command name may hold spaces and ')'
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Field 22 of the line is the start in clock ticks since boot; field 3 follows the name.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return false;
  const double ticks = std::strtod(field.c_str(), nullptr);
  std::ifstream system("/proc/stat");
  long long boot = -1;
  while (std::getline(system, line))
    if (line.rfind("btime ", 0) == 0) boot = std::strtoll(line.c_str() + 6, nullptr, 10);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (boot < 0 || perSecond <= 0) return false;
  when = static_cast<double>(boot) + ticks / static_cast<double>(perSecond);
  return true;
}

// Whether the temporary file `st` of process `pid` was left by a run that is gone. A
// file is written after its process started, so a process that started after the
// file's last write is another one under a reused number. The margin covers the boot
// time's rounding and a clock adjusted a little while a run goes on; a file it keeps
// too long goes at a later write.
bool LeftByARunThatIsGone(long pid, const struct stat& st) {
  constexpr double kMarginSeconds = 60;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  double started = 0;
  if (!ProcessStart(pid, started)) return false;  // alive (perhaps another user's): keep
  const double written = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
  return written + kMarginSeconds < started;
}

// A new, empty file in `target`'s folder with the target's mode (or a new file's).
std::FILE* CreateBeside(const std::string& target, std::string& fresh, std::string& error) {
  RemoveStaleTemporaryFiles(Folder(target));
  std::string pattern = TemporaryFilePrefix(target, static_cast<long>(::getpid())) + std::string(kRandomPart, 'X');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error = ErrnoText("cannot create a new file beside", target);
    return nullptr;
  }
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  ::fchmod(fd, mode);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    error = ErrnoText("cannot open", pattern);
    ::close(fd);
    ::unlink(pattern.c_str());
    return nullptr;
  }
  fresh = pattern;
  return f;
}

// Flushes the data to the disk and closes; false when any step failed.
bool FinishFile(std::FILE* f) {
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  if (ok && ::fsync(::fileno(f)) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

enum class Placed { Done, Taken, Failed };

// Puts `fresh` in `target`'s place only while no file is there; one that appeared
// meanwhile is left alone (Taken). renameat2's RENAME_NOREPLACE decides it in one
// step. Where the file system does not offer it (EINVAL), a hard link decides it as
// atomically (it fails on a name that is taken) and the new file's own name is then
// dropped; where it has no hard links either (FAT), only a look before the rename is
// left. Failed: errno says why.
Placed PlaceWithoutReplacing(const std::string& fresh, const std::string& target) {
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Placed::Done;
  if (errno == EEXIST) return Placed::Taken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Placed::Failed;
  if (::link(fresh.c_str(), target.c_str()) == 0) {
    ::unlink(fresh.c_str());
    return Placed::Done;
  }
  if (errno == EEXIST) return Placed::Taken;
  if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP) return Placed::Failed;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return Placed::Taken;
  return std::rename(fresh.c_str(), target.c_str()) == 0 ? Placed::Done : Placed::Failed;
}

}  // namespace

std::string TemporaryFilePrefix(const std::string& target, long pid) {
  const std::string tail = TemporaryMark() + std::to_string(pid) + "-";
  std::string name = BaseName(target);
  // One name of a folder holds at most NAME_MAX (255) bytes; NAME is cut short, at
  // the start of a UTF-8 character, to leave room for the rest.
  const size_t room = NAME_MAX - 1 - tail.size() - kRandomPart;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return Folder(target) + "/." + name + tail;
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const long pid = TemporaryFilePid(name);
    if (pid < 0) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (LeftByARunThatIsGone(pid, st)) ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(dir);
}

bool ResolveOutputTarget(const std::string& path, std::string& target, std::string& error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) {  // a new file (or the missing file a link names)
        target = current;
        return true;
      }
      error = ErrnoText("cannot look at", current);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
      if (n < 0) {
        error = ErrnoText("cannot follow the link", current);
        return false;
      }
      std::string next(buffer, static_cast<size_t>(n));
      current = next[0] == '/' ? next : Folder(current) + "/" + next;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      error = current + " is not a regular file (a device, a FIFO or a folder): refused";
      return false;
    }
    target = current;
    return true;
  }
  error = path + ": too many links";
  return false;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string& error) {
  std::string target, fresh;
  if (!ResolveOutputTarget(path, target, error)) return false;
  std::FILE* f = CreateBeside(target, fresh, error);
  if (!f) return false;
  const bool wrote = std::fwrite(data, 1, size, f) == size;
  if (!FinishFile(f) || !wrote) {
    error = ErrnoText("cannot write", target);
    ::unlink(fresh.c_str());
    return false;
  }
  if (std::rename(fresh.c_str(), target.c_str()) != 0) {
    error = ErrnoText("cannot replace", target);
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
}

JobFile::~JobFile() { Abandon(); }

bool JobFile::Open(const std::string& path, const char* mode, OnExisting existing) {
  StopPoint();
  Abandon();
  const bool output = mode[0] == 'w';
  std::string target, fresh, error;
  std::FILE* f = nullptr;
  if (!output) {
    // Through InputFile, like every file read: a FIFO or a device put in place after
    // the job's check is refused here instead of waited on.
    struct stat st {};
    std::string why;
    const int fd = OpenInputFile(path, st, why);
    if (fd < 0) {
      // There but no regular file: no system call failed, so errno is set to say what.
      if (st.st_mode != 0) errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      error = path + " " + why;
    } else if (!(f = ::fdopen(fd, mode))) {
      error = ErrnoText("cannot open", path);
      ::close(fd);
    }
  } else if (ResolveOutputTarget(path, target, error)) {
    f = CreateBeside(target, fresh, error);
  }
  std::lock_guard lock(mutex_);
  file_ = f;
  failed_ = false;
  output_ = output && f;
  written_ = 0;
  target_ = f ? target : std::string();
  fresh_ = f ? fresh : std::string();
  error_ = error;
  committed_.clear();
  partial_.clear();
  holdBack_ = heldBack_ = false;
  existing_ = existing;
  observer_ = nullptr;
  return f != nullptr;
}

bool JobFile::IsOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

long long JobFile::BytesWritten() const {
  std::lock_guard lock(mutex_);
  return file_ ? written_ : 0;
}

// The slot's mutex is the one lock of a byte moved: the stream's own lock is
// skipped (the _unlocked calls), since nothing reaches the stream except under it.

bool JobFile::WriteByte(uint8_t value) {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_ || fputc_unlocked(value, file_) == EOF) failed_ = true;
  if (failed_) return false;
  ++written_;
  if (observer_) observer_->Written(&value, 1);
  return !failed_;
}

bool JobFile::Write(const void* data, size_t size) {
  StopPoint();
  std::lock_guard lock(mutex_);
  if (!file_ || fwrite_unlocked(data, 1, size, file_) != size) failed_ = true;
  if (failed_) return false;
  written_ += static_cast<long long>(size);
  if (observer_) observer_->Written(static_cast<const uint8_t*>(data), size);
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

bool JobFile::SealLocked() {
  bool ok = !failed_;
  if (output_) {
    if (!FinishFile(file_)) ok = false;
  } else if (std::fclose(file_) != 0) {
    ok = false;
  }
  file_ = nullptr;
  failed_ = false;
  observer_ = nullptr;
  if (!output_) return ok;
  if (ok) {
    sealed_ = true;
  } else {
    if (error_.empty()) error_ = ErrnoText("cannot write", target_);
    KeepPartialLocked();
    output_ = false;
  }
  return ok;
}

bool JobFile::Seal() {
  std::lock_guard lock(mutex_);
  if (!file_) return true;
  return SealLocked();
}

bool JobFile::HoldsOutput() const {
  std::lock_guard lock(mutex_);
  return output_ && (file_ || sealed_);
}

void JobFile::HoldBack() {
  std::lock_guard lock(mutex_);
  holdBack_ = output_;
}

bool JobFile::HeldBack() const {
  std::lock_guard lock(mutex_);
  return heldBack_;
}

bool JobFile::Close() {
  std::lock_guard lock(mutex_);
  if (file_ && !SealLocked()) return false;
  if (!sealed_) return true;
  sealed_ = false;
  if (holdBack_) {
    holdBack_ = false;
    KeepPartialLocked();
    output_ = false;
    heldBack_ = true;
    return true;
  }
  output_ = false;
  if (existing_ == OnExisting::Replace) {
    if (std::rename(fresh_.c_str(), target_.c_str()) != 0) {
      error_ = ErrnoText("cannot replace", target_);
      KeepPartialLocked();
      return false;
    }
  } else {
    switch (PlaceWithoutReplacing(fresh_, target_)) {
      case Placed::Done: break;
      case Placed::Taken:
        error_ = "\"" + target_ + "\" was created by someone else while this job ran; nothing was replaced";
        KeepPartialLocked();
        return false;
      case Placed::Failed:
        error_ = ErrnoText("cannot put the file in place as", target_);
        KeepPartialLocked();
        return false;
    }
  }
  committed_ = target_;
  return true;
}

std::string JobFile::Abandon() {
  std::lock_guard lock(mutex_);
  if (!file_ && !sealed_) return {};
  if (file_) {
    if (output_) {
      FinishFile(file_);
    } else {
      std::fclose(file_);
    }
  }
  file_ = nullptr;
  failed_ = false;
  sealed_ = false;
  holdBack_ = false;
  observer_ = nullptr;
  std::string kept = output_ ? KeepPartialLocked() : std::string();
  output_ = false;
  return kept;
}

std::string JobFile::KeepPartialLocked() {
  std::string kept;
  if (written_ > 0) {
    kept = target_ + ".partial";
    if (std::rename(fresh_.c_str(), kept.c_str()) != 0) kept.clear();
  }
  if (kept.empty()) ::unlink(fresh_.c_str());
  partial_ = kept;
  return kept;
}

void JobFile::Forget() {
  Abandon();
  std::lock_guard lock(mutex_);
  error_.clear();
  committed_.clear();
  partial_.clear();
  heldBack_ = false;
}

std::string JobFile::Partial() const {
  std::lock_guard lock(mutex_);
  return partial_;
}

std::string JobFile::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string JobFile::Committed() const {
  std::lock_guard lock(mutex_);
  return committed_;
}

void JobFile::SetObserver(JobFileObserver* observer) {
  std::lock_guard lock(mutex_);
  observer_ = observer;
}

}  // namespace ostrel
