// Output files never cost the user a file: targets are replaced only by a finished
// job, symlinks are written through, modes kept, odd targets refused; battery RAM is
// backed up before it is overwritten, and static RAM transfers are checked byte for
// byte on a flaky bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "ops/FieldRules.h"
#include "ops/JobFile.h"
#include "ops/SramBackup.h"
#include "ops/TimeText.h"
#include "sim/GbExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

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
  ASSERT_TRUE(file.Open(dir.Path("link.bin"), "wb"));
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
  ASSERT_TRUE(file.Open(path, "wb"));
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
  EXPECT_EQ(OpenOutputFile(host, file, dir.Path("fifo"), 7), OutputOpen::Failed);
  EXPECT_NE(host.Pane(7).find("is not a regular file"), std::string::npos);
}

TEST(OutputFile, AFailedRenameIsAWriteFailureAndLeavesTheOldFile) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.Path("a"));
  ASSERT_TRUE(WriteFileBytes(dir.Path("a/x.bin"), kOld));
  JobFile file;
  ASSERT_TRUE(file.Open(dir.Path("a/x.bin"), "wb"));
  ASSERT_TRUE(WriteAll(file, kNew));
  std::filesystem::rename(dir.Path("a"), dir.Path("b"));  // the folder goes away under the job
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFileBytes(dir.Path("b/x.bin")), kOld);
}

TEST(OutputFile, AbandonKeepsWhatWasWrittenAsPartial) {
  testing::TempDir dir;
  const std::string path = dir.Path("p.bin");
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  JobFile file;
  ASSERT_TRUE(file.Open(path, "wb"));
  ASSERT_TRUE(WriteAll(file, kNew));
  EXPECT_EQ(file.Abandon(), path + ".partial");
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(ReadFileBytes(path + ".partial"), kNew);
  // Nothing written: nothing kept, and no stray file.
  ASSERT_TRUE(file.Open(dir.Path("q.bin"), "wb"));
  EXPECT_EQ(file.Abandon(), "");
  EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"p.bin", "p.bin.partial"}));
}

TEST(OutputFile, TheReplaceQuestionDecides) {
  testing::TempDir dir;
  const std::string path = dir.Path("r.bin");
  FakeHost host;
  JobFile file;
  EXPECT_EQ(OpenOutputFile(host, file, path, 7), OutputOpen::Opened);  // nothing there: no question
  EXPECT_TRUE(host.Boxes().empty());
  file.Abandon();
  ASSERT_TRUE(WriteFileBytes(path, kOld));
  host.Answer(BoxAnswer::No);
  EXPECT_EQ(OpenOutputFile(host, file, path, 7), OutputOpen::Declined);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Replace);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFileBytes(path), kOld);
  host.Answer(BoxAnswer::Yes);
  EXPECT_EQ(OpenOutputFile(host, file, path, 7), OutputOpen::Opened);
}

TEST(OutputFile, SafeNamesForBackups) {
  EXPECT_EQ(SafeFileNamePart("SUPER MARIO/WORLD "), "SUPER_MARIO_WORLD");
  EXPECT_EQ(SafeFileNamePart("..\\x*?"), "x");
  EXPECT_EQ(SafeFileNamePart(""), "unnamed");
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
    return run.Run(code, FindSnesOperation(code)->job);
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
  ASSERT_TRUE(WriteFileBytes(dir.Path("other.srm"), std::vector<uint8_t>(8192, 0x5A)));
  for (int code : {kSnesRestoreSram, kSnesClearSram, kSnesTestSram}) {
    EXPECT_FALSE(Run(code, dir.Path("other.srm"))) << code;
    EXPECT_EQ(bench.Ram(), ram) << code;
    EXPECT_NE(host->Pane(IDC_SNES_STATUS).find("could not be backed up"), std::string::npos) << code;
  }
  // With backups off in Preferences the operation goes ahead.
  TheSettings().Backups = 0;
  EXPECT_TRUE(Run(kSnesClearSram));
  EXPECT_EQ(bench.Ram(), std::vector<uint8_t>(8192, 0));
}

// A worn contact on the bench: whatever ends "finished" is byte-exact.
TEST_F(SnesFiles, FlakySweepNeverFinishesWithWrongBytes) {
  int finished = 0, failed = 0;
  for (double rate : {2e-5, 2e-3}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      testing::SnesBench bench(false, 64, 2);
      const std::vector<uint8_t> ram = bench.Ram();
      bench.Fixture().Card().SetFlaky(rate, seed);
      TheSettings().Backups = 0;
      const std::string save = dir.Path("s.srm");
      std::filesystem::remove(save);
      if (Run(kSnesSaveSram, save)) {
        ++finished;
        EXPECT_EQ(ReadFileBytes(save), ram) << rate << " " << seed;
      } else {
        ++failed;
        EXPECT_FALSE(std::filesystem::exists(save));
      }
      std::vector<uint8_t> other(ram.size());
      for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 7 + seed);
      ASSERT_TRUE(WriteFileBytes(dir.Path("o.srm"), other));
      TheSettings().Backups = 1;
      if (Run(kSnesRestoreSram, dir.Path("o.srm"))) {
        ++finished;
        EXPECT_EQ(bench.Ram(), other) << rate << " " << seed;
      } else {
        ++failed;
      }
    }
  }
  // Every flicker at these rates settles on re-reads: saves and restores finish, and
  // byte-exact.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(finished, 48);
}

// ---- Game Boy ---------------------------------------------------------------------

class GbFiles : public ::testing::Test {
 protected:
  GbFiles() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
  }
  ~GbFiles() override { std::filesystem::current_path(previous_); }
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
    return run.Run(code, GbOperationJob(code));
  }
  testing::TempDir dir;
  testing::ScratchDataHome dataHome;
  testing::BenchFixture bench{"gb:empty"};
  FakeHost host;

 private:
  std::filesystem::path previous_;
};

TEST_F(GbFiles, EachOverwritingOperationLeavesABackupOfTheRamAsItWas) {
  sim::GbCartridge* cart = Plug("gb:demo:mbc1,ram=32");
  std::vector<uint8_t> ram(32768);
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i ^ (i >> 8));
  ASSERT_TRUE(WriteFileBytes("in.grm", std::vector<uint8_t>(32768, 0x66)));
  for (int code : {kGbRestoreSram, kGbClearSram, kGbTestSram}) {
    cart->LoadRamImage(ram);
    ASSERT_TRUE(Run(code, "in")) << code;
    const std::string status = host.Pane(IDC_GB_STATUS);
    const size_t at = status.find("Static RAM backed up to \"");
    ASSERT_NE(at, std::string::npos) << status;
    const std::string path = status.substr(at + 25, status.find("\"\r\n", at + 25) - at - 25);
    EXPECT_EQ(path.rfind(dataHome.BackupFolder() + "/gb-", 0), 0u) << path;
    EXPECT_EQ(ReadFileBytes(path), ram) << code;
  }
  EXPECT_EQ(testing::FilesIn(dataHome.BackupFolder()).size(), 3u);
}

TEST_F(GbFiles, NoBackupNoOverwrite) {
  sim::GbCartridge* cart = Plug("gb:demo:mbc1,ram=8");
  const std::vector<uint8_t> ram(8192, 0xC3);
  cart->LoadRamImage(ram);
  ASSERT_TRUE(WriteFileBytes(dataHome.Dir().Path("ostrel"), kOld));
  ASSERT_TRUE(WriteFileBytes("in.grm", std::vector<uint8_t>(8192, 0x66)));
  for (int code : {kGbRestoreSram, kGbClearSram, kGbTestSram}) {
    EXPECT_FALSE(Run(code, "in")) << code;
    EXPECT_EQ(cart->RamImage(), ram) << code;
  }
}

TEST_F(GbFiles, FlakySweepNeverFinishesWithWrongBytes) {
  int finished = 0, failed = 0;
  for (const char* rate : {"2e-5", "2e-3"}) {
    for (int seed = 1; seed <= 12; ++seed) {
      sim::GbCartridge* cart = Plug(std::string("gb:demo:mbc1,ram=8,flaky=") + rate + ",seed=" + std::to_string(seed));
      const std::vector<uint8_t> ram = cart->RamImage();
      TheSettings().Backups = 0;
      std::filesystem::remove("s.grm");
      if (Run(kGbSaveSram, "s")) {
        ++finished;
        EXPECT_EQ(ReadFileBytes("s.grm"), ram) << rate << " " << seed;
      } else {
        ++failed;
        EXPECT_FALSE(std::filesystem::exists("s.grm"));
      }
      std::vector<uint8_t> other(ram.size());
      for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 13 + seed);
      ASSERT_TRUE(WriteFileBytes("o.grm", other));
      TheSettings().Backups = 1;
      if (Run(kGbRestoreSram, "o")) {
        ++finished;
        EXPECT_EQ(cart->RamImage(), other) << rate << " " << seed;
      } else {
        ++failed;
      }
    }
  }
  // Every flicker at these rates settles on re-reads.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(finished, 48);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// ---- every output file of the SNES and Game Boy dialogs ------------------------------

struct OutputCase {
  const char* what;
  const char* preset;   // a cartridge the operation finishes on
  const char* refused;  // one it refuses to work on (nullptr: none on the bench)
  bool gameboy;
  int code;
  int field;
  const char* name;  // the file, with its extension
  size_t size;       // of a finished file
};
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
  EveryOutput() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
  }
  ~EveryOutput() override {
    std::filesystem::current_path(previous_);
    SetTimeTextSourceForTesting({});
  }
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
    const bool finished = run.Run(c.code, c.gameboy ? GbOperationJob(c.code) : SnesOperationJob(c.code));
    host.onAppend = nullptr;
    return finished;
  }
  testing::TempDir dir;
  testing::ScratchDataHome dataHome;
  testing::BenchFixture bench{"none"};
  FakeHost host;

 private:
  std::filesystem::path previous_;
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

  // Failed: the disk is full.
  {
    testing::FullDisk full;
    EXPECT_FALSE(Run(c.preset)) << c.what;
  }
  EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;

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
  EXPECT_FALSE(run.Run(c.code, c.gameboy ? GbOperationJob(c.code) : SnesOperationJob(c.code)));
  EXPECT_EQ(ReadFileBytes(c.name), old) << c.what;
  // Asked before the start: nothing started, nothing was read.
  EXPECT_EQ(host.Events(), std::vector<std::string>{"finished 1 " + std::to_string(c.code)}) << c.what;
  EXPECT_EQ(bench.trace.Size(), 0u) << c.what;
  EXPECT_FALSE(before.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, EveryOutput, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           return std::to_string(info.index);
                         });

}  // namespace
}  // namespace ostrel
