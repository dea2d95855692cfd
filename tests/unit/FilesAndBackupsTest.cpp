// Output files never cost the user a file: targets are replaced only by a finished
// job, symlinks are written through, modes kept, odd targets refused; battery RAM is
// backed up before it is overwritten, and static RAM transfers are checked byte for
// byte on a flaky bench.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <ctime>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <set>
#include <thread>

#include "CartridgeRuns.h"
#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "files/JobFile.h"
#include "batteryram/SramBackup.h"
#include "text/TimeText.h"
#include "sim/GbExtension.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The two contents differ in length as well as in bytes, so a target that was truncated, appended
// to or half replaced equals neither of them.
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', '!'};

bool WriteAll(JobFile& file, const std::vector<uint8_t>& bytes) {
  return file.Write(bytes.data(), bytes.size());
}

TEST(OutputFile, ASymlinkIsWrittenThroughAndStaysALink) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.Path("real.bin"), kOld));
  std::filesystem::create_symlink("real.bin", dir.Path("link.bin"));
  JobFile file;
  ASSERT_TRUE(file.Open(dir.Path("link.bin"), "wb", OnExisting::Replace));
  ASSERT_TRUE(WriteAll(file, kNew));
  EXPECT_EQ(ReadFileBytes(dir.Path("real.bin")), kOld);  // untouched until the job finished
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bin")));
  EXPECT_EQ(ReadFileBytes(dir.Path("real.bin")), kNew);
  EXPECT_EQ(file.Committed(), dir.Path("real.bin"));
  EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"link.bin", "real.bin"}));
}

TEST(OutputFile, TheTargetsModeIsKept) {
  testing::TempDir dir;
  const std::string path = dir.Path("kept.bin");
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  JobFile file;
  ASSERT_TRUE(file.Open(path, "wb", OnExisting::Replace));
  ASSERT_TRUE(WriteAll(file, kNew));
  ASSERT_TRUE(file.Close());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(path), kNew);
}

TEST(OutputFile, TargetsThatAreNoRegularFileAreRefused) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder"));
  std::filesystem::create_symlink("/dev/null", dir.Path("to-null"));
  for (const std::string& target : {std::string("/dev/null"), std::string("/dev/full"), dir.Path("fifo"),
                                    dir.Path("folder"), dir.Path("to-null")}) {
    JobFile file;
    EXPECT_FALSE(file.Open(target, "wb")) << target;
    EXPECT_NE(file.Error().find("is not a regular file"), std::string::npos) << file.Error();
  }
  FakeHost host;
  JobFile file;
  std::string why;
  EXPECT_EQ(OpenOutputFile(host, file, dir.Path("fifo"), 7, why), OutputOpen::Failed);
  EXPECT_NE(host.Pane(7).find("is not a regular file"), std::string::npos);
  EXPECT_EQ(why, "is a FIFO (named pipe), not a file");
}

// A job's file to read goes through InputFile at its open as well: whatever stands
// there by then, only a regular file is opened, and a FIFO is not waited on.
TEST(InputFile, AJobsFileToReadThatIsNoRegularFileIsRefusedAtItsOpen) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder"));
  ASSERT_TRUE(WriteFileBytes(dir.Path("save"), kNew));
  struct Case {
    std::string path;
    std::string error;  // "" opens
  };
  const Case cases[] = {
      {dir.Path("fifo"), dir.Path("fifo") + " is a FIFO (named pipe), not a file"},
      {dir.Path("folder"), dir.Path("folder") + " is a directory, not a file"},
      {"/dev/zero", "/dev/zero is a character device, not a file"},
      {dir.Path("gone"), dir.Path("gone") + " cannot be opened: No such file or directory"},
      {dir.Path("save"), ""},
  };
  for (const Case& c : cases) {
    JobFile file;
    EXPECT_EQ(file.Open(c.path, "rb"), c.error.empty()) << c.path;
    EXPECT_EQ(file.Error(), c.error) << c.path;
    if (c.error.empty()) {
      std::vector<uint8_t> got(kNew.size() + 1);
      EXPECT_EQ(file.Size(), static_cast<long long>(kNew.size()));
      EXPECT_EQ(file.Read(got.data(), got.size()), kNew.size());
    }
  }
}

TEST(OutputFile, AFailedRenameIsAWriteFailureAndLeavesTheOldFile) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.Path("a"));
  ASSERT_TRUE(WriteFileBytes(dir.Path("a/x.bin"), kOld));
  JobFile file;
  ASSERT_TRUE(file.Open(dir.Path("a/x.bin"), "wb", OnExisting::Replace));
  ASSERT_TRUE(WriteAll(file, kNew));
  std::filesystem::rename(dir.Path("a"), dir.Path("b"));  // the folder goes away under the job
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFileBytes(dir.Path("b/x.bin")), kOld);
}

// A target that cannot be replaced when the job ends (a folder was made at its name
// meanwhile): the close fails, and what was written is kept beside it, no stray file left.
TEST(OutputFile, ATargetThatCannotBeReplacedKeepsWhatWasWrittenAsPartial) {
  testing::TempDir dir;
  const std::string path = dir.Path("x.bin");
  JobFile file;
  ASSERT_TRUE(file.Open(path, "wb", OnExisting::Replace));
  ASSERT_TRUE(WriteAll(file, kNew));
  std::filesystem::create_directory(path);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.Error().rfind("cannot replace " + path + ": ", 0), 0u) << file.Error();
  EXPECT_EQ(file.Partial(), path + ".partial");
  EXPECT_EQ(ReadFileBytes(path + ".partial"), kNew);
  EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"x.bin", "x.bin.partial"}));
}

TEST(OutputFile, AbandonKeepsWhatWasWrittenAsPartial) {
  testing::TempDir dir;
  const std::string path = dir.Path("p.bin");
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  JobFile file;
  ASSERT_TRUE(file.Open(path, "wb"));
  ASSERT_TRUE(WriteAll(file, kNew));
  // Abandon returns the path under which the written bytes were kept, or an empty string when
  // there was nothing to keep.
  EXPECT_EQ(file.Abandon(), path + ".partial");
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(ReadFileBytes(path + ".partial"), kNew);
  // Nothing written: nothing kept, and no stray file.
  ASSERT_TRUE(file.Open(dir.Path("q.bin"), "wb"));
  // The same JobFile is reused after the first Abandon, so its state must start afresh: the four
  // bytes of the earlier job must not count as written for q.bin.
  EXPECT_EQ(file.Abandon(), "");
  EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"p.bin", "p.bin.partial"}));
}

TEST(OutputFile, TheReplaceQuestionDecides) {
  testing::TempDir dir;
  const std::string path = dir.Path("r.bin");
  FakeHost host;
  JobFile file;
  std::string why;
  EXPECT_EQ(OpenOutputFile(host, file, path, 7, why), OutputOpen::Opened);  // nothing there: no question
  EXPECT_TRUE(host.Boxes().empty());
  file.Abandon();
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  host.Answer(BoxAnswer::No);
  EXPECT_EQ(OpenOutputFile(host, file, path, 7, why), OutputOpen::Declined);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Replace);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFileBytes(path), kOld);
  host.Answer(BoxAnswer::Yes);
  EXPECT_EQ(OpenOutputFile(host, file, path, 7, why), OutputOpen::Opened);
}

// A name that was free when the job began: a file someone else puts there meanwhile
// is kept and the job's output refused (kept beside it); a file the user agreed to
// replace is replaced.
TEST(OutputFile, OnlyAFileTheUserWasAskedAboutIsReplaced) {
  struct Case {
    OnExisting existing;
    bool replaced;
  };
  for (const Case c : {Case{OnExisting::Keep, false}, Case{OnExisting::Replace, true}}) {
    testing::TempDir dir;
    const std::string path = dir.Path("t.bin");
    JobFile file;
    ASSERT_TRUE(file.Open(path, "wb", c.existing));
    ASSERT_TRUE(WriteAll(file, kNew));
    ASSERT_TRUE(WriteFileBytes(path, kOld));  // someone else's, made while the job ran
    EXPECT_EQ(file.Close(), c.replaced);
    EXPECT_EQ(ReadFileBytes(path), c.replaced ? kNew : kOld);
    if (c.replaced) {
      EXPECT_EQ(testing::FilesIn(dir.Dir()), std::vector<std::string>{"t.bin"});
    } else {
      EXPECT_EQ(file.Error(), "\"" + path + "\" was created by someone else while this job ran; nothing was replaced");
      EXPECT_EQ(file.Partial(), path + ".partial");
      EXPECT_EQ(ReadFileBytes(path + ".partial"), kNew);
      EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"t.bin", "t.bin.partial"}));
    }
  }
  // The overwrite guard decides which: a new name is kept, a Yes replaces.
  testing::TempDir dir;
  const std::string path = dir.Path("g.bin");
  FakeHost host;
  JobFile file;
  std::string why;
  ASSERT_EQ(OpenOutputFile(host, file, path, 7, why), OutputOpen::Opened);
  ASSERT_TRUE(WriteAll(file, kNew));
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(ReadFileBytes(path), kOld);
  host.Answer(BoxAnswer::Yes);
  ASSERT_EQ(OpenOutputFile(host, file, path, 7, why), OutputOpen::Opened);
  ASSERT_TRUE(WriteAll(file, kNew));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(path), kNew);
}

// Two jobs finish onto one new name at the same moment: exactly one file takes it,
// whole, and the other is refused and kept beside it.
TEST(OutputFile, TwoJobsOnOneNewNameNeverReplaceEachOther) {
  testing::TempDir dir;
  const std::string path = dir.Path("race.bin");
  const std::vector<uint8_t> mine[2] = {testing::RandomBytes(5000, 1), testing::RandomBytes(7000, 2)};
  int won[2] = {0, 0};
  for (int round = 0; round < 200; ++round) {
    JobFile files[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(files[i].Open(path, "wb", OnExisting::Keep));
      ASSERT_TRUE(files[i].Write(mine[i].data(), mine[i].size()));
      ASSERT_TRUE(files[i].Seal());
    }
    std::barrier start(2);
    bool closed[2] = {false, false};
    std::thread other([&] {
      start.arrive_and_wait();
      closed[1] = files[1].Close();
    });
    start.arrive_and_wait();
    closed[0] = files[0].Close();
    other.join();
    ASSERT_NE(closed[0], closed[1]) << round;
    const int winner = closed[0] ? 0 : 1, loser = 1 - winner;
    ++won[winner];
    EXPECT_EQ(ReadFileBytes(path), mine[winner]) << round;
    EXPECT_NE(files[loser].Error().find("was created by someone else while this job ran; nothing was replaced"),
              std::string::npos)
        << files[loser].Error();
    EXPECT_EQ(ReadFileBytes(path + ".partial"), mine[loser]) << round;
    ASSERT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"race.bin", "race.bin.partial"})) << round;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".partial");
  }
  EXPECT_EQ(won[0] + won[1], 200);
}

// Fifty backups of cartridges of one name in one second: fifty files, each with its
// own bytes, and nothing else left in the folder.
TEST(OutputFile, SimultaneousBackupsEachGetTheirOwnFile) {
  testing::ScratchDataHome dataHome;
  constexpr int kBackups = 50;
  const std::time_t second = std::time(nullptr);
  std::vector<std::string> paths(kBackups), errors(kBackups);
  std::vector<std::vector<uint8_t>> rams;
  for (int i = 0; i < kBackups; ++i) rams.push_back(testing::RandomBytes(8192, static_cast<uint32_t>(i + 1)));
  std::latch start(kBackups);
  std::vector<std::thread> threads;
  for (int i = 0; i < kBackups; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      paths[i] = WriteSramBackup("gb", "SAME GAME", "grm", rams[i], errors[i], second);
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  for (int i = 0; i < kBackups; ++i) {
    ASSERT_FALSE(paths[i].empty()) << errors[i];
    EXPECT_EQ(ReadFileBytes(paths[i]), rams[i]) << paths[i];
    names.insert(paths[i].substr(paths[i].rfind('/') + 1));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kBackups));
  EXPECT_EQ(testing::FilesIn(dataHome.BackupFolder()), std::vector<std::string>(names.begin(), names.end()));
  // The first takes the plain name, the others the numbers after it.
  char stamp[32];
  std::tm local{};
  localtime_r(&second, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = std::string("gb-SAME_GAME-") + stamp;
  EXPECT_TRUE(names.count(stem + ".grm"));
  for (int n = 2; n <= kBackups; ++n) EXPECT_TRUE(names.count(stem + "-" + std::to_string(n) + ".grm")) << n;
}

// A run killed while it wrote leaves its new file; the next write to that folder
// removes it, and only it.
TEST(OutputFile, TemporaryFilesOfRunsThatAreGoneAreRemoved) {
  testing::TempDir dir;
  // A run killed halfway through its file.
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    JobFile file;
    if (file.Open(dir.Path("save.bin"), "wb")) file.Write(kNew.data(), kNew.size());
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = testing::FilesIn(dir.Dir());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(dir.Path(left[0]).rfind(TemporaryFilePrefix(dir.Path("save.bin"), killed), 0), 0u) << left[0];

  // This run's own file, still being written.
  JobFile running;
  ASSERT_TRUE(running.Open(dir.Path("running.bin"), "wb"));
  ASSERT_TRUE(WriteAll(running, kOld));
  ASSERT_TRUE(running.Seal());

  struct Left {
    std::string name;
    std::time_t age;  // seconds since its last write
    bool removed;
  };
  const long me = static_cast<long>(::getpid());
  auto temporary = [&](const char* target, long pid) {
    const std::string prefix = TemporaryFilePrefix(dir.Path(target), pid);
    return prefix.substr(prefix.rfind('/') + 1);
  };
  // The same machine, another process number space.
  struct stat ns {};
  ASSERT_EQ(::stat("/proc/self/ns/pid", &ns), 0);
  const std::string here = "-" + std::to_string(ns.st_ino) + "-" + std::to_string(killed) + "-";
  std::string inAnotherContainer = temporary("near.bin", killed);
  ASSERT_NE(inAnotherContainer.rfind(here), std::string::npos) << inAnotherContainer;
  inAnotherContainer.replace(inAnotherContainer.rfind(here), here.size(), "-1-" + std::to_string(killed) + "-");
  const Left others[] = {
      // This process's number, but written long before it started: a reused number.
      {temporary("old.bin", me) + "Ab12Cd", 86400, true},
      // A live process's, written since it started.
      {temporary("live.bin", static_cast<long>(::getppid())) + "Ab12Cd", 0, false},
      // Another machine's (a shared folder) or container's: its processes cannot be
      // told from here.
      {".far.bin.ostrel-tmp-another.host.invalid-1-" + std::to_string(killed) + "-Ab12Cd", 0, false},
      {inAnotherContainer + "Ab12Cd", 0, false},
      // The user's: what a stopped run kept, and names that only look alike.
      {"save.bin.partial", 0, false},
      {".save.bin.Ab12Cd", 0, false},
      {temporary("x.bin", killed).substr(1) + "Ab12Cd", 0, false},
      {temporary("x.bin", killed) + "Ab12", 0, false},
  };
  for (const Left& l : others) {
    ASSERT_TRUE(WriteFileBytes(dir.Path(l.name), kOld)) << l.name;
    if (l.age) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - l.age, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path(l.name).c_str(), times, 0), 0);
    }
  }

  // The next write to the folder.
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(dir.Path("next.bin"), kNew.data(), kNew.size(), error)) << error;
  std::set<std::string> now;
  for (const std::string& name : testing::FilesIn(dir.Dir())) now.insert(name);
  EXPECT_FALSE(now.count(left[0])) << "the killed run's file";
  for (const Left& l : others) EXPECT_EQ(now.count(l.name), l.removed ? 0u : 1u) << l.name;
  // The live run's file is there still and takes its place.
  ASSERT_TRUE(running.Close());
  EXPECT_EQ(ReadFileBytes(dir.Path("running.bin")), kOld);
  EXPECT_EQ(ReadFileBytes(dir.Path("next.bin")), kNew);
}

// A backup that cannot be made says why, and no file is left under a backup's name.
TEST(OutputFile, ABackupThatCannotBeMadeSaysWhyAndLeavesNothing) {
  struct Case {
    const char* what;
    std::string cartridge;
    bool fileForFolder;  // a file stands where the data folder's ostrel/ should be
    bool fullDisk;
    std::string reason;  // how the error begins
  };
  const Case cases[] = {
      {"no folder", "GAME", true, false, "cannot make the folder "},
      // The only error to give up on at once: a name that is taken is followed by the next.
      {"a name too long", std::string(300, 'A'), false, false, "cannot create "},
      {"a full disk", "GAME", false, true, "cannot write "},
  };
  for (const Case& c : cases) {
    testing::ScratchDataHome dataHome;
    if (c.fileForFolder) {
      ASSERT_TRUE(WriteFileBytes(dataHome.Dir().Path("ostrel"), kOld));
    }
    const std::vector<uint8_t> ram(8192, 0x3C);
    std::string error, path;
    {
      std::unique_ptr<testing::FullDisk> full = c.fullDisk ? std::make_unique<testing::FullDisk>() : nullptr;
      path = WriteSramBackup("gb", c.cartridge, "grm", ram, error);
    }
    EXPECT_EQ(path, "") << c.what;
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    EXPECT_TRUE(testing::FilesIn(dataHome.BackupFolder()).empty()) << c.what;
  }
}

TEST(OutputFile, SafeNamesForBackups) {
  // The blank and the slash inside the name each become an underscore, while the trailing blank is
  // dropped rather than turned into one.
  EXPECT_EQ(SafeFileNamePart("SUPER MARIO/WORLD "), "SUPER_MARIO_WORLD");
  // Dots, backslash, star and question mark disappear at the ends, so the name can neither climb
  // to a parent folder nor hold a wildcard; the x is what remains.
  EXPECT_EQ(SafeFileNamePart("..\\x*?"), "x");
  EXPECT_EQ(SafeFileNamePart(""), "unnamed");
  // Two bytes outside ASCII leave nothing usable, so the result falls back to the same word as an
  // empty name.
  EXPECT_EQ(SafeFileNamePart("\xff\xfe"), "unnamed");
}

// ---- SNES ------------------------------------------------------------------------

class SnesFiles : public ::testing::Test {
 protected:
  SnesFiles() { testing::PinTime(); }
  ~SnesFiles() override { SetTimeTextSourceForTesting({}); }
  bool Run(int code, const std::string& file = "") {
    host = std::make_unique<FakeHost>();
    host->SetText(IDC_SNES_SRAM_FILE, file);
    SnesForgetCartridge();
    OperationHarness run(*host, SnesFamily());
    return run.Run(code, SnesOperationJob(code, VerifyRequestOf(*host)));
  }
  std::unique_ptr<FakeHost> host;
  testing::LowerTempDir dir;
  testing::ScratchDataHome dataHome;
};

TEST_F(SnesFiles, NoBackupNoOverwrite) {
  // The backup folder cannot be made (a file stands where it should be): Restore,
  // Clear and Test end before any write to the cartridge.
  testing::SnesBench bench(false, 64, 8);
  const std::vector<uint8_t> ram = bench.Ram();
  ASSERT_TRUE(WriteFileBytes(dataHome.Dir().Path("ostrel"), kOld));
  // The save has exactly the size of the RAM, 8 * 1024 = 8192 bytes, so Restore has no size
  // mismatch to fail on before it reaches the backup step.
  ASSERT_TRUE(WriteFileBytes(dir.Path("other.srm"), std::vector<uint8_t>(8192, 0x5A)));
  for (int code : {kSnesRestoreSram, kSnesClearSram, kSnesTestSram}) {
    EXPECT_FALSE(Run(code, dir.Path("other.srm"))) << code;
    EXPECT_EQ(bench.Ram(), ram) << code;
    // The message pins down the reason: an operation that failed for something else would also
    // return false and leave the RAM alone.
    EXPECT_NE(host->Pane(IDC_SNES_STATUS).find("could not be backed up"), std::string::npos) << code;
  }
  // With backups off in Preferences the operation goes ahead.
  TheSettings().Backups = 0;
  // The file still blocks the backup folder, so success here shows that the backup step is skipped
  // and not that it has started to work.
  EXPECT_TRUE(Run(kSnesClearSram));
  EXPECT_EQ(bench.Ram(), std::vector<uint8_t>(8192, 0));
}

// ---- Game Boy ---------------------------------------------------------------------

class GbFiles : public ::testing::Test {
 protected:
  sim::GbCartridge* Plug(const std::string& preset) {
    std::string error;
    EXPECT_TRUE(bench.Bench().Apply(preset, error)) << error;
    GbHeader.fill(0);
    GbForgetHeader();
    return std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged())->Cartridge();
  }
  bool Run(int code, const std::string& file = "") {
    host = FakeHost();
    host.SetText(IDC_GB_SRAM_FILE, file);
    GbHeader.fill(0);
    GbForgetHeader();
    OperationHarness run(host, GbOperationFamily());
    return run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
  }
  testing::WorkingTempDir dir;
  testing::ScratchDataHome dataHome;
  testing::BenchFixture bench{"gb:empty"};
  FakeHost host;
};

TEST_F(GbFiles, EachOverwritingOperationLeavesABackupOfTheRamAsItWas) {
  sim::GbCartridge* cart = Plug("gb:demo:mbc1,ram=32");
  std::vector<uint8_t> ram(32768);
  // Mixing in the high address byte makes the 8 KB banks differ: offset 0x0005 holds 0x05 and
  // 0x2005 holds 0x25. A backup with swapped or repeated banks would therefore not compare equal.
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i ^ (i >> 8));
  ASSERT_TRUE(WriteFileBytes("in.grm", std::vector<uint8_t>(32768, 0x66)));
  for (int code : {kGbRestoreSram, kGbClearSram, kGbTestSram}) {
    // Each operation overwrites the RAM, so the pattern is loaded again before the next one.
    cart->LoadRamImage(ram);
    ASSERT_TRUE(Run(code, "in")) << code;
    const std::string status = host.Pane(IDC_GB_STATUS);
    const size_t at = status.find("Static RAM backed up to \"");
    ASSERT_NE(at, std::string::npos) << status;
    // The searched text is 25 characters long including its opening quote, so the path starts at
    // offset 25 and ends before the quote that is followed by a line break.
    const std::string path = status.substr(at + 25, status.find("\"\r\n", at + 25) - at - 25);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(path.rfind(dataHome.BackupFolder() + "/gb-", 0), 0u) << path;
    EXPECT_EQ(ReadFileBytes(path), ram) << code;
  }
  // The time is pinned, so the three backups carry the same time; finding three files shows that
  // none replaced another.
  EXPECT_EQ(testing::FilesIn(dataHome.BackupFolder()).size(), 3u);
}

TEST_F(GbFiles, NoBackupNoOverwrite) {
  sim::GbCartridge* cart = Plug("gb:demo:mbc1,ram=8");
  // 0xC3 differs from the 0x66 of the save file and from zero, so a restore or a clear that went
  // ahead would be visible.
  const std::vector<uint8_t> ram(8192, 0xC3);
  cart->LoadRamImage(ram);
  ASSERT_TRUE(WriteFileBytes(dataHome.Dir().Path("ostrel"), kOld));
  ASSERT_TRUE(WriteFileBytes("in.grm", std::vector<uint8_t>(8192, 0x66)));
  for (int code : {kGbRestoreSram, kGbClearSram, kGbTestSram}) {
    EXPECT_FALSE(Run(code, "in")) << code;
    EXPECT_EQ(cart->RamImage(), ram) << code;
  }
}

// ---- both systems --------------------------------------------------------------------

struct FlakyRam {
  const char* system;
  testing::Cart cart;
  const char* preset;  // without the flaky contact
  const char* extension;
  uint8_t step;  // of the restored pattern
  std::function<std::vector<uint8_t>(sim::Bench&)> ram;
};
const FlakyRam kFlakyRams[] = {
    {"SNES", testing::Cart::Snes, "snes:demo:lorom,rom=64,ram=2", "srm", 7,
     [](sim::Bench& b) {
       return std::dynamic_pointer_cast<sim::SnesExtension>(b.Plugged())->Cartridge()->Ram().Bytes();
     }},
    {"Game Boy", testing::Cart::Gb, "gb:demo:mbc1,ram=8", "grm", 13,
     [](sim::Bench& b) {
       return std::dynamic_pointer_cast<sim::GbExtension>(b.Plugged())->Cartridge()->RamImage();
     }},
};

// A worn contact on the bench: whatever ends "finished" is byte-exact.
TEST(FlakyBatteryRam, ASweepNeverFinishesWithWrongBytes) {
  testing::WorkingTempDir dir;
  testing::ScratchDataHome dataHome;
  for (const FlakyRam& c : kFlakyRams) {
    int finished = 0, failed = 0;
    const std::string save = std::string("s.") + c.extension, in = std::string("o.") + c.extension;
    for (const char* rate : {"2e-5", "2e-3"}) {
      for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(Format("%s, rate %s, seed %d", c.system, rate, seed));
        testing::BenchFixture bench;
        std::string error;
        ASSERT_TRUE(bench.Bench().Apply(Format("%s,flaky=%s,seed=%d", c.preset, rate, seed), error)) << error;
        bench.Card().SetTrace(nullptr);
        const std::vector<uint8_t> ram = c.ram(bench.Bench());
        TheSettings().Backups = 0;
        std::filesystem::remove(save);
        FakeHost host;
        if (testing::RunCartridgeOp(c.cart, testing::CartOp::RamSave, host, "s")) {
          ++finished;
          EXPECT_EQ(ReadFileBytes(save), ram);
        } else {
          ++failed;
          EXPECT_FALSE(std::filesystem::exists(save));
        }
        std::vector<uint8_t> other(ram.size());
        for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * c.step + size_t(seed));
        ASSERT_TRUE(WriteFileBytes(in, other));
        TheSettings().Backups = 1;
        host = FakeHost();
        if (testing::RunCartridgeOp(c.cart, testing::CartOp::RamRestore, host, in)) {
          ++finished;
          EXPECT_EQ(c.ram(bench.Bench()), other);
        } else {
          ++failed;
        }
      }
    }
    // Every flicker at these rates settles on re-reads: saves and restores finish, and
    // byte-exact.
    EXPECT_EQ(failed, 0) << c.system;
    EXPECT_EQ(finished, 48) << c.system;
  }
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// ---- every output file of the SNES and Game Boy dialogs ------------------------------

struct OutputCase {
  // Names the case in failure messages.
  const char* what;
  const char* preset;   // a cartridge the operation finishes on
  const char* refused;  // one it refuses to work on (nullptr: none on the bench)
  bool gameboy;
  int code;
  // The control that holds the file name for this operation.
  int field;
  const char* name;  // the file, with its extension
  size_t size;       // of a finished file
};
// Sizes follow from the presets, whose rom and ram values are in KB: rom=1024 gives 1024 * 1024
// bytes and ram=8 gives 8192. An image is expected to hold the ROM and nothing more.
const OutputCase kOutputs[] = {
    {"SNES image", "snes:demo:lorom,rom=1024,ram=8", "snes:empty", false, kSnesSave, IDC_SNES_IMAGE_FILE, "out.smc", 1024 * 1024},
    {"SNES static RAM", "snes:demo:lorom,rom=256,ram=8", "snes:empty", false, kSnesSaveSram, IDC_SNES_SRAM_FILE, "out.srm", 8192},
    {"Game Boy image", "gb:demo:mbc1,rom=64,ram=8", "gb:empty", true, kGbSave, IDC_GB_IMAGE_FILE, "out.gb", 64 * 1024},
    // Without a cartridge the Game Boy header reads as a board without save RAM,
    // which finishes with an empty file: no refusal to test here.
    {"Game Boy static RAM", "gb:demo:mbc1,rom=64,ram=8", nullptr, true, kGbSaveSram, IDC_GB_SRAM_FILE, "out.grm", 8192},
};

class EveryOutput : public ::testing::TestWithParam<OutputCase> {
 protected:
  ~EveryOutput() override { SetTimeTextSourceForTesting({}); }
  // Runs the case's operation on `preset`; `stopAtDot` presses Stop at the first dot
  // after some of the file was written (a bank or chunk is written once it is verified).
  bool Run(const std::string& preset, bool stopAtDot = false) {
    const OutputCase& c = GetParam();
    std::string error;
    EXPECT_TRUE(bench.Bench().Apply(preset, error)) << error;
    SnesForgetCartridge();
    GbHeader.fill(0);
    GbForgetHeader();
    host = FakeHost();
    host.SetText(c.field, c.name);
    OperationHarness run(host, c.gameboy ? GbOperationFamily() : SnesFamily());
    int dots = 0;
    if (stopAtDot) {
      host.onAppend = [&](int, std::string_view text) {
        if (text == "." && run.File().BytesWritten() > 0 && ++dots == 1) run.PressStop(c.code);
      };
    }
    const bool finished = run.Run(c.code, c.gameboy ? GbOperationJob(c.code, VerifyRequestOf(host)) : SnesOperationJob(c.code, VerifyRequestOf(host)));
    host.onAppend = nullptr;
    return finished;
  }
  testing::WorkingTempDir dir;
  testing::ScratchDataHome dataHome;
  testing::BenchFixture bench{"none"};
  FakeHost host;
};

TEST_P(EveryOutput, OnlyAFinishedRunReplacesTheFile) {
  const OutputCase& c = GetParam();
  const std::vector<uint8_t> old(1000, 0xA7);
  ASSERT_TRUE(WriteFileBytes(c.name, old));
  const std::string partial = std::string(c.name) + ".partial";

  // Refused: no cartridge, so the header gives sizes no board has.
  if (c.refused) {
    EXPECT_FALSE(Run(c.refused)) << c.what;
    EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;
    EXPECT_FALSE(std::filesystem::exists(partial)) << c.what;  // nothing was read
  }

  // Failed: the disk is full. The run ends at the first part that cannot be written,
  // before the cartridge is read to its end (every byte of it is read twice).
  {
    testing::FullDisk full;
    bench.trace.Clear();
    EXPECT_FALSE(Run(c.preset)) << c.what;
  }
  EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;
  EXPECT_LT(testing::ReadsIn(bench.trace), 2 * c.size) << c.what;

  // Stopped: what was read is kept beside the file.
  std::filesystem::remove(partial);
  EXPECT_FALSE(Run(c.preset, true)) << c.what;
  EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;
  const std::vector<uint8_t> kept = ReadFileBytes(partial);
  EXPECT_FALSE(kept.empty()) << c.what;
  EXPECT_NE(host.Pane(c.gameboy ? IDC_GB_STATUS : IDC_SNES_STATUS).find("kept in \"" + partial + "\""),
            std::string::npos)
      << c.what;

  // Finished: the file is replaced, after the replace question (asked once, before the start).
  EXPECT_TRUE(Run(c.preset)) << c.what;
  ASSERT_FALSE(host.Boxes().empty());
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Replace);
  EXPECT_EQ(std::count_if(host.Boxes().begin(), host.Boxes().end(),
                          [](const FakeHost::Box& b) { return b.kind == BoxKind::Replace; }),
            1)
      << c.what;
  ASSERT_FALSE(host.Events().empty());
  EXPECT_EQ(host.Events().front(), "started " + std::to_string(c.code)) << c.what;
  const std::vector<uint8_t> done = ReadFileBytes(c.name);
  EXPECT_EQ(done.size(), c.size) << c.what;
  ASSERT_LE(kept.size(), done.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), done.begin())) << c.what;

  // Declined: the file stays.
  const std::vector<uint8_t> before = ReadFileBytes(c.name);
  ASSERT_TRUE(WriteFileBytes(c.name, old));
  host = FakeHost();
  host.Answer(BoxAnswer::No);
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply(c.preset, error));
  host.SetText(c.field, c.name);
  OperationHarness run(host, c.gameboy ? GbOperationFamily() : SnesFamily());
  bench.trace.Clear();
  EXPECT_FALSE(run.Run(c.code, c.gameboy ? GbOperationJob(c.code, VerifyRequestOf(host)) : SnesOperationJob(c.code, VerifyRequestOf(host))));
  EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;
  // Asked before the start: nothing started, nothing was read.
  EXPECT_EQ(host.Events(), std::vector<std::string>{"finished 1 " + std::to_string(c.code)}) << c.what;
  EXPECT_EQ(bench.trace.Size(), 0u) << c.what;
  EXPECT_FALSE(before.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, EveryOutput, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           // The index serves as test name because googletest allows only letters,
                           // digits and underscores there, and the case titles contain blanks.
                           return std::to_string(info.index);
                         });

}  // namespace
}  // namespace ostrel
