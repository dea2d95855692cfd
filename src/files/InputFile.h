#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// Every file a user gives the program or the bench (images, saves, DATs, the files of
// the battery-RAM jobs, the settings store) goes through here first: only a regular
// file (or a link to one) is opened, and never in a way that could block (a FIFO
// would wait in open() for a writer that never comes). The kernel's own files under
// /proc and /sys, whose sizes say nothing of their content, are read as streams. Reasons are short
// phrases to follow the file's name: "is a directory, not a file", "is larger than the
// format allows (...)", "cannot be opened: No such file or directory" (the system's reason
// after a colon).

// Opens `path` for reading. -1 with `reason` set when it cannot be opened or is
// not a regular file; `size` is the file's size. `missing` tells a file that does
// not exist apart from every other failure.
int OpenInputFile(const std::string& path, uint64_t& size, std::string& reason, bool* missing = nullptr);
// The same with all the descriptor's fstat() says (device, inode, modification time
// besides the size). When the file is there but no regular file, `st.st_mode` tells
// what it is; it is 0 when the file could not be opened or examined.
int OpenInputFile(const std::string& path, struct stat& st, std::string& reason, bool* missing = nullptr);

// Reads all of `fd`, opened above with `size`, into `bytes`; a file that ends before
// `size` or goes on past it "changed size while it was read". `fd` stays open.
bool ReadOpenInputFile(int fd, uint64_t size, std::vector<uint8_t>& bytes, std::string& reason);

// Reads a whole input file of at most `maxSize` bytes (the largest the format
// allows) without reading past that size, whatever the file claims.
bool ReadInputFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& reason,
                   bool* missing = nullptr);

// True when `path` is a regular file (or a link to one) that can be opened for
// reading; the reason otherwise. Checked before a job's file is opened for reading,
// so a FIFO or a device never reaches the stream.
bool CheckInputFile(const std::string& path, std::string& reason, bool* missing = nullptr);

// What `path` is when it is there but no regular file, as the words that follow its name
// ("is a directory, not a file"); "" for a regular file (or a link to one) and for nothing.
std::string NotAFilePhrase(const std::string& path);

// "8 MB", "32 kB", "44 bytes": sizes in reasons.
std::string SizeText(uint64_t bytes);

}  // namespace ostrel
