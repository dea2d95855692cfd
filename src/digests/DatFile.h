#pragma once
// Logiqx XML DAT files, the preservation groups' lists of known-good dumps:
//   <datafile><header><name>…</name></header>
//     <game name="…"><rom name="…" size="…" crc="…" md5="…" sha1="…"/></game> …
//   </datafile>
// (some DATs say <machine> for <game>). An entry counts as a match when its size,
// CRC32 and SHA-1 all equal those of the dump.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "digests/DumpDigest.h"

namespace ostrel {

// Bigger than any console DAT by far, small enough to hold in memory.
inline constexpr uint64_t kMaxDatBytes = 256ull * 1024 * 1024;
// The most ROM entries the DATs kept between look-ups hold in all (some 100 bytes
// each); the biggest console DATs have tens of thousands.
inline constexpr size_t kMaxCachedDatEntries = 1000000;

struct DatRom {
  std::string game;  // the game's name, what the report shows
  std::string name;  // the ROM's file name in the set
  uint64_t size = 0;
  uint32_t crc32 = 0;
  bool hasSha1 = false;  // an entry without SHA-1 never matches
  std::array<uint8_t, 20> sha1{};
  bool badDump = false;  // status="baddump": a known bad dump of the game
};

class DatFile {
 public:
  std::string path;  // where it was read from (the first of the names it is reached by)
  std::string name;  // <header><name>, or the file name when the header has none
  std::vector<DatRom> roms;
  size_t skipped = 0;  // <rom> elements whose size or crc could not be read

  // Builds the size + CRC32 index; called once the ROMs are in.
  void Index();
  const DatRom* Match(const DigestResult& dump) const;
  // Every entry that matches, in file order.
  std::vector<const DatRom*> MatchAll(const DigestResult& dump) const;

 private:
  std::unordered_multimap<uint64_t, size_t> index_;
};

// Parses a DAT held in memory; nullptr with `error` (one line, no line end) when it
// is not a Logiqx XML DAT.
std::shared_ptr<const DatFile> ParseDat(const char* data, size_t size, const std::string& path,
                                        std::string& error);

// Reads one DAT through InputFile: a regular file of at most kMaxDatBytes (FIFOs,
// devices and folders are refused without being read, and so is a file that changes
// size while it is read). A DAT read before is kept while its file (by
// device and inode, whatever name it is reached by), size and modification time stay
// the same, so a big one is parsed once per run; the kept DATs hold at most
// kMaxCachedDatEntries entries, the least recently used going first. A DAT that does
// not fit in memory says so.
std::shared_ptr<const DatFile> LoadDat(const std::string& path, std::string& error);
// The ROM entries the kept DATs hold, and a new bound for them (kMaxCachedDatEntries
// unless set; the kept DATs shrink to it at once); returns the bound before.
size_t DatCacheEntries();
size_t SetDatCacheLimit(size_t entries);

struct DatHit {
  const DatFile* dat;
  const DatRom* rom;
};

struct DatCollection {
  std::vector<std::shared_ptr<const DatFile>> dats;
  std::vector<std::string> problems;  // one line each, no line end

  size_t Entries() const;
  std::optional<DatHit> Match(const DigestResult& dump) const;
  // Every matching entry of every DAT, the DATs in load order and each in file order.
  std::vector<DatHit> MatchAll(const DigestResult& dump) const;
};

// `source` is a DAT file or a folder whose *.dat and *.xml files are read (in name
// order). An empty source is DefaultDatFolder(), which may be absent without a word.
DatCollection LoadDats(const std::string& source);

// ostrel/dat/ in the per-user data folder (UserDataHome: $XDG_DATA_HOME, else
// ~/.local/share); empty when there is none.
std::string DefaultDatFolder();

}  // namespace ostrel
