#include "digests/DatFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <pugixml.hpp>

#include "files/DataFolder.h"
#include "text/Format.h"
#include "files/InputFile.h"

namespace ostrel {

namespace {

uint64_t Key(uint64_t size, uint32_t crc) {
  return (uint64_t(crc) << 32) ^ (size & 0xFFFFFFFFu) ^ (size >> 32);
}

bool ParseSize(const char* text, uint64_t& value) {
  if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * N hex digits.
template <size_t N>
bool ParseHexBytes(const char* text, std::array<uint8_t, N>& out) {
  if (!text || std::strlen(text) != 2 * N) return false;
  for (size_t i = 0; i < N; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

bool ParseCrc(const char* text, uint32_t& crc) {
  std::array<uint8_t, 4> b{};
  if (!ParseHexBytes(text, b)) return false;
  crc = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return true;
}

size_t LineOf(const char* data, size_t size, ptrdiff_t offset) {
  const size_t end = std::min(size, size_t(std::max<ptrdiff_t>(offset, 0)));
  return size_t(std::count(data, data + end, '\n')) + 1;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// DATs read before, by the file they were read from (its device and inode: a link, a
// second name or a path given two ways is the same file), while its size and
// modification time stay the same. The cache keeps at most kMaxCachedDatEntries ROM
// entries in all; past that, the DATs used least recently go first.
struct CacheEntry {
  off_t size;
  struct timespec mtime;
  std::shared_ptr<const DatFile> dat;
  uint64_t used;  // when it was last looked up (a count of look-ups)
};
using CacheKey = std::pair<dev_t, ino_t>;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<CacheKey, CacheEntry>& Cache() {
  static std::map<CacheKey, CacheEntry> cache;
  return cache;
}
uint64_t gLookUps = 0;  // under CacheMutex
size_t gLimit = kMaxCachedDatEntries;  // under CacheMutex

bool Same(const CacheEntry& e, const struct stat& st) {
  return e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

size_t CachedEntries() {
  size_t n = 0;
  for (const auto& [key, e] : Cache()) n += e.dat->roms.size();
  return n;
}

// Under CacheMutex: drops the DATs used least recently until the rest hold at most
// `entries`.
void EvictDownTo(size_t entries) {
  auto& cache = Cache();
  size_t held = CachedEntries();
  while (!cache.empty() && held > entries) {
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    held -= oldest->second.dat->roms.size();
    cache.erase(oldest);
  }
}

// Under CacheMutex: keeps `dat`, making room first; a DAT bigger than the whole cache
// is not kept (it is read again when asked for again).
void Keep(const struct stat& st, std::shared_ptr<const DatFile> dat) {
  auto& cache = Cache();
  cache.erase({st.st_dev, st.st_ino});
  if (dat->roms.size() > gLimit) return;
  EvictDownTo(gLimit - dat->roms.size());
  cache[{st.st_dev, st.st_ino}] = CacheEntry{st.st_size, st.st_mtim, std::move(dat), ++gLookUps};
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string OutOfMemory(uint64_t bytes) {
  return Format("does not fit in memory (%llu bytes of XML; a DAT takes several times its size while it is read)",
                static_cast<unsigned long long>(bytes));
}

bool HasDatExtension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".dat" || ext == ".xml";
}

}  // namespace

void DatFile::Index() {
  index_.clear();
  index_.reserve(roms.size());
  for (size_t i = 0; i < roms.size(); ++i) index_.emplace(Key(roms[i].size, roms[i].crc32), i);
}

const DatRom* DatFile::Match(const DigestResult& dump) const {
  auto [from, to] = index_.equal_range(Key(dump.size, dump.crc32));
  for (auto it = from; it != to; ++it) {
    const DatRom& r = roms[it->second];
    if (r.size == dump.size && r.crc32 == dump.crc32 && r.hasSha1 && r.sha1 == dump.sha1) return &r;
  }
  return nullptr;
}

std::vector<const DatRom*> DatFile::MatchAll(const DigestResult& dump) const {
  std::vector<const DatRom*> hits;
  auto [from, to] = index_.equal_range(Key(dump.size, dump.crc32));
  for (auto it = from; it != to; ++it) {
    const DatRom& r = roms[it->second];
    if (r.size == dump.size && r.crc32 == dump.crc32 && r.hasSha1 && r.sha1 == dump.sha1) hits.push_back(&r);
  }
  // The index keeps no order among equal keys; the entries' places in the file do.
  std::sort(hits.begin(), hits.end());
  return hits;
}

std::shared_ptr<const DatFile> ParseDat(const char* data, size_t size, const std::string& path,
                                        std::string& error) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
  if (parsed.status == pugi::status_out_of_memory) {
    error = OutOfMemory(size);
    return nullptr;
  }
  if (!parsed) {
    error = Format("not well-formed XML at line %zu (%s)", LineOf(data, size, parsed.offset),
                   parsed.description());
    return nullptr;
  }
  const pugi::xml_node root = doc.child("datafile");
  if (!root) {
    error = "not a Logiqx XML DAT (no <datafile> element)";
    return nullptr;
  }
  auto dat = std::make_shared<DatFile>();
  dat->path = path;
  dat->name = root.child("header").child_value("name");
  if (dat->name.empty()) dat->name = FileName(path);
  for (const pugi::xml_node game : root.children()) {
    if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) continue;
    const char* gameName = game.attribute("name").value();
    for (const pugi::xml_node rom : game.children("rom")) {
      // A ROM nobody has dumped yet is listed without digests: nothing to match.
      if (std::strcmp(rom.attribute("status").value(), "nodump") == 0) continue;
      DatRom r;
      if (!ParseSize(rom.attribute("size").value(), r.size) || !ParseCrc(rom.attribute("crc").value(), r.crc32)) {
        ++dat->skipped;
        continue;
      }
      r.game = gameName;
      r.name = rom.attribute("name").value();
      r.hasSha1 = ParseHexBytes(rom.attribute("sha1").value(), r.sha1);
      r.badDump = std::strcmp(rom.attribute("status").value(), "baddump") == 0;
      dat->roms.push_back(std::move(r));
    }
  }
  dat->Index();
  return dat;
}

std::shared_ptr<const DatFile> LoadDat(const std::string& path, std::string& error) {
  struct stat st {};
  Fd fd(OpenInputFile(path, st, error));
  if (fd.get() < 0) {
    if (S_ISDIR(st.st_mode)) error = "a folder, not a DAT file";
    else if (st.st_mode != 0) error = "not a regular file";
    return nullptr;
  }
  if (uint64_t(st.st_size) > kMaxDatBytes) {
    error = Format("too big for a DAT (%lld bytes, at most %llu)", static_cast<long long>(st.st_size),
                   static_cast<unsigned long long>(kMaxDatBytes));
    return nullptr;
  }
  {
    std::lock_guard lock(CacheMutex());
    auto it = Cache().find({st.st_dev, st.st_ino});
    if (it != Cache().end() && Same(it->second, st)) {
      it->second.used = ++gLookUps;
      return it->second.dat;
    }
  }
  try {
    std::vector<uint8_t> text;
    if (!ReadOpenInputFile(fd.get(), uint64_t(st.st_size), text, error)) return nullptr;
    std::shared_ptr<const DatFile> dat =
        ParseDat(reinterpret_cast<const char*>(text.data()), text.size(), path, error);
    if (!dat) return nullptr;
    std::lock_guard lock(CacheMutex());
    Keep(st, dat);
    return dat;
  } catch (const std::bad_alloc&) {
    error = OutOfMemory(uint64_t(st.st_size));
    return nullptr;
  }
}

size_t SetDatCacheLimit(size_t entries) {
  std::lock_guard lock(CacheMutex());
  const size_t previous = gLimit;
  gLimit = entries;
  EvictDownTo(gLimit);
  return previous;
}

size_t DatCacheEntries() {
  std::lock_guard lock(CacheMutex());
  return CachedEntries();
}

size_t DatCollection::Entries() const {
  size_t n = 0;
  for (const auto& d : dats) n += d->roms.size();
  return n;
}

std::optional<DatHit> DatCollection::Match(const DigestResult& dump) const {
  for (const auto& d : dats)
    if (const DatRom* r = d->Match(dump)) return DatHit{d.get(), r};
  return std::nullopt;
}

std::vector<DatHit> DatCollection::MatchAll(const DigestResult& dump) const {
  std::vector<DatHit> hits;
  for (const auto& d : dats)
    for (const DatRom* r : d->MatchAll(dump)) hits.push_back(DatHit{d.get(), r});
  return hits;
}

DatCollection LoadDats(const std::string& source) {
  namespace fs = std::filesystem;
  DatCollection out;
  const bool fallback = source.empty();
  const std::string where = fallback ? DefaultDatFolder() : source;
  if (where.empty()) return out;
  std::error_code ec;
  const fs::file_status status = fs::status(where, ec);
  if (ec || !fs::exists(status)) {
    if (!fallback) out.problems.push_back(Format("DAT \"%s\" not loaded: no such file or folder", where.c_str()));
    return out;
  }
  std::vector<std::string> files;
  if (fs::is_directory(status)) {
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec))
      if (HasDatExtension(it->path())) files.push_back(it->path().string());
    if (ec) out.problems.push_back(Format("DAT folder \"%s\" not read: %s", where.c_str(), ec.message().c_str()));
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(where);
  }
  for (const std::string& f : files) {
    std::string error;
    std::shared_ptr<const DatFile> dat = LoadDat(f, error);
    if (!dat) {
      out.problems.push_back(Format("DAT \"%s\" not loaded: %s", f.c_str(), error.c_str()));
      continue;
    }
    if (dat->skipped > 0)
      out.problems.push_back(
          Format("DAT \"%s\": %zu entries without a readable size or crc left out", f.c_str(), dat->skipped));
    out.dats.push_back(std::move(dat));
  }
  return out;
}

std::string DefaultDatFolder() {
  std::string why;
  const std::string data = UserDataHome(why);
  return data.empty() ? std::string() : data + "/ostrel/dat/";
}

}  // namespace ostrel
