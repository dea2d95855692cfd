// Files the bench reads: the kinds and sizes it takes, the save file kept as the
// user's (footer, size, untouched when unchanged) and the order of a re-plug.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "FakeHost.h"
#include "files/InputFile.h"
#include "sim/Bench.h"
#include "sim/GbExtension.h"
#include "sim/SaveFile.h"
#include "sim/SnesExtension.h"

namespace ostrel {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

TEST(InputFileTest, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileBytes(dir.Path("file"), Pattern(100, 1)));
  ASSERT_EQ(::symlink(dir.Path("file").c_str(), dir.Path("link").c_str()), 0);
  struct Case {
    std::string path;
    bool ok;
    const char* reason;
  };
  const Case cases[] = {
      {dir.Path("folder"), false, "is a directory"},
      {dir.Path("fifo"), false, "is a FIFO"},  // and returns at once: no writer is waited for
      {"/dev/zero", false, "is a character device"},
      {dir.Path("missing"), false, "No such file"},
      {dir.Path("file"), true, ""},
      {dir.Path("link"), true, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_EQ(ReadInputFile(c.path, 1000, bytes, why), c.ok) << c.path;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
    if (c.ok) {
      EXPECT_EQ(bytes, Pattern(100, 1));
    }
  }
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_FALSE(ReadInputFile(dir.Path("file"), 99, bytes, why));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

// A file whose content does not end where its size said when it was opened (cut short
// or written on while it is read) is refused, not taken as far as it went or as far
// as the size said. The kernel's own files are such files.
TEST(InputFileTest, AFileThatChangesSizeWhileItIsReadIsRefused) {
  for (const char* path : {"/sys/devices/system/cpu/online", "/proc/self/status"}) {
    uint64_t size = 0;
    std::string why;
    const int fd = OpenInputFile(path, size, why);
    ASSERT_GE(fd, 0) << path << ": " << why;
    ::close(fd);
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(ReadInputFile(path, 1 << 20, bytes, why)) << path;
    EXPECT_EQ(why, "changed size while it was read") << path;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << path;  // left as it was
  }
}

TEST(InputFileTest, AHugeSparseFileIsRefusedByItsSize) {
  TempDir dir;
  const std::string path = dir.Path("sparse");
  { std::ofstream create(path); }
  ASSERT_EQ(::truncate(path.c_str(), 3LL << 30), 0);
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_FALSE(ReadInputFile(path, 8 << 20, bytes, why));
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(why.find("3072 MB"), std::string::npos) << why;
}

// Save sizes: the RAM's, or that with a 48- or 44-byte clock footer.
TEST(SaveFileTest, SizesTheBenchTakes) {
  TempDir dir;
  const size_t ram = 8192;
  struct Case {
    size_t size;
    bool ok;
    size_t footer;
  };
  const Case cases[] = {{ram, true, 0},       {ram + 48, true, 48}, {ram + 44, true, 44}, {ram - 1, false, 0},
                        {ram + 1, false, 0},   {32768, false, 0},    {0, false, 0},        {ram + 49, false, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(dir.Path("s.srm"), Pattern(c.size, 3)));
    sim::SaveFileImage image;
    std::string error;
    EXPECT_EQ(sim::ReadSaveFile(dir.Path("s.srm"), ram, image, error), c.ok) << c.size;
    if (c.ok) {
      EXPECT_EQ(image.ram.size(), ram);
      EXPECT_EQ(image.footer.size(), c.footer);
    } else {
      EXPECT_NE(error.find(dir.Path("s.srm")), std::string::npos) << error;
    }
  }
}

TEST(BenchSaveFileTest, AWrongSizeOrNoRamIsRefusedAndTheFileLeftAlone) {
  TempDir dir;
  const auto big = Pattern(32768, 5);
  ASSERT_TRUE(WriteFileBytes(dir.Path("big.srm"), big));
  ASSERT_TRUE(WriteFileBytes(dir.Path("mine.sav"), Pattern(2048, 6)));
  std::string error;
  {
    sim::Bench bench;
    EXPECT_FALSE(bench.Apply("snes:demo,ram=8,save=" + dir.Path("big.srm"), error));
    EXPECT_NE(error.find("32 kB"), std::string::npos) << error;
    EXPECT_FALSE(bench.Apply("gb:demo,ram=0,save=" + dir.Path("mine.sav"), error));
    EXPECT_NE(error.find("no RAM"), std::string::npos) << error;
    EXPECT_FALSE(bench.Apply("gb:demo,save=/dev/null", error));
    EXPECT_NE(error.find("character device"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFileBytes(dir.Path("big.srm")), big);
  EXPECT_EQ(ReadFileBytes(dir.Path("mine.sav")), Pattern(2048, 6));
}

TEST(BenchSaveFileTest, TheClockFooterStaysAndAnUnchangedSaveIsNotWritten) {
  TempDir dir;
  auto save = Pattern(8192 + 48, 9);
  const std::string path = dir.Path("clock.sav");
  ASSERT_TRUE(WriteFileBytes(path, save));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string error;
  {
    sim::Bench bench;
    ASSERT_TRUE(bench.Apply("gb:demo,ram=8,save=" + path, error)) << error;
  }
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
  EXPECT_EQ(ReadFileBytes(path), save);
  {
    sim::Bench bench;
    ASSERT_TRUE(bench.Apply("gb:demo,ram=8,save=" + path, error)) << error;
    auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Plugged());
    ext->Cartridge()->Write(0x0000, 0x0A);
    ext->Cartridge()->Write(0xA000, 0x42);
  }
  save[0] = 0x42;
  EXPECT_EQ(ReadFileBytes(path), save);  // the RAM changed, the footer came along
}

// The running program's RAM goes back to the file before a re-plug reads it.
TEST(BenchSaveFileTest, ReplugWritesTheRamBackBeforeReadingTheFile) {
  TempDir dir;
  const std::string path = dir.Path("game.srm");
  ASSERT_TRUE(WriteFileBytes(path, Pattern(8192, 1)));
  const std::string preset = "snes:demo,save=" + path;
  std::string error;
  sim::Bench bench;
  ASSERT_TRUE(bench.Apply(preset, error)) << error;
  auto first = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged());
  first->Cartridge()->Ram().Write(10, 0xEE);
  for (const char* again : {"", ",base=0x310"}) {  // Apply, the jumper
    ASSERT_TRUE(bench.Apply(preset + again, error)) << error;
    auto next = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged());
    ASSERT_NE(next, first);
    EXPECT_EQ(next->Cartridge()->Ram().Read(10), 0xEE) << again;
  }
  EXPECT_EQ(ReadFileBytes(path)[10], 0xEE);
}

TEST(BenchSaveFileTest, AReplugThatCannotWriteBackKeepsTheCartridgeIn) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("saves").c_str(), 0700), 0);
  const std::string path = dir.Path("saves/game.srm");
  ASSERT_TRUE(WriteFileBytes(path, Pattern(8192, 1)));
  std::string error;
  sim::Bench bench;
  ASSERT_TRUE(bench.Apply("snes:demo,save=" + path, error)) << error;
  auto first = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged());
  first->Cartridge()->Ram().Write(0, 0x11);
  // The folder goes away under the running program.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::rmdir(dir.Path("saves").c_str()), 0);
  EXPECT_FALSE(bench.Apply("snes:empty", error));
  EXPECT_NE(error.find("stays in"), std::string::npos) << error;
  EXPECT_EQ(bench.Plugged(), first);
  EXPECT_FALSE(bench.Persist(error));
}

}  // namespace
}  // namespace ostrel
