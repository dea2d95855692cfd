#include "files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {

namespace {

const char* KindPhrase(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a file";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

}  // namespace

std::string NotAFilePhrase(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return KindPhrase(st.st_mode);
}

std::string SizeText(uint64_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " kB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

int OpenInputFile(const std::string& path, struct stat& st, std::string& reason, bool* missing) {
  if (missing) *missing = false;
  st = {};
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; the
  // kind is then checked on the open descriptor, so nothing can be swapped in
  // between a check and the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    reason = std::string("cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    reason = std::string("cannot be examined: ") + std::strerror(errno);
    st = {};
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = KindPhrase(st.st_mode);
    ::close(fd);
    return -1;
  }
  // Back to ordinary blocking reads for the regular file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int OpenInputFile(const std::string& path, uint64_t& size, std::string& reason, bool* missing) {
  struct stat st {};
  const int fd = OpenInputFile(path, st, reason, missing);
  if (fd >= 0) size = static_cast<uint64_t>(st.st_size);
  return fd;
}

bool CheckInputFile(const std::string& path, std::string& reason, bool* missing) {
  uint64_t size = 0;
  const int fd = OpenInputFile(path, size, reason, missing);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadOpenInputFile(int fd, uint64_t size, std::vector<uint8_t>& bytes, std::string& reason) {
  // One byte more than the size asks for, so a file that grows while it is read is
  // noticed instead of read without end.
  std::vector<uint8_t> out(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != size) {
    reason = "changed size while it was read";
    return false;
  }
  out.resize(got);
  bytes = std::move(out);
  return true;
}

bool ReadInputFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason,
                   bool* missing) {
  uint64_t size = 0;
  const int fd = OpenInputFile(path, size, reason, missing);
  if (fd < 0) return false;
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (size > maxSize) {
    reason = "is larger than the format allows (" + SizeText(size) + ", at most " + SizeText(maxSize) + ")";
    return false;
  }
  return ReadOpenInputFile(fd, size, bytes, reason);
}

}  // namespace ostrel
