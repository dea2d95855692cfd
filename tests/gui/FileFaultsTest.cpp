// A file a dialog cannot use says why: the NES, SNES and Game Boy dialogs, driven offscreen by
// control number, save into a missing folder, a read-only folder, onto a folder and below a
// plain file, and restore from a missing, unreadable or folder "file"; each box names the file
// and the system's reason after it, and nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "card/PortAccess.h"
#include "core/Settings.h"
#include "gb/GbControls.h"
#include "gui/gb/CGameboyDlg.h"
#include "gui/nes/CNesDlg.h"
#include "gui/snes/CSnesDlg.h"
#include "nes/NesControls.h"
#include "worker/FieldRules.h"
#include "snes/SnesControls.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

// A dialog's file field and the button of the operation that uses it.
struct FileUse {
  const char* what;
  const char* preset;
  std::function<std::unique_ptr<CDialog>()> open;
  int field, button, status, idle;
  const char* operation;  // its name in the header lines
  const char* extension;  // what the file-name rule appends
  bool warns;             // the operation asks first
};

std::vector<FileUse> Outputs() {
  return {
      {"NES image", "nes:demo", [] { return std::make_unique<CNesDlg>(nullptr); }, IDC_NES_FILENAME,
       IDC_NES_SAVE, IDC_NES_STATUS, IDC_NES_MAIN_MENU, "Saving", "nes", false},
      {"SNES image", "snes:demo", [] { return std::make_unique<CSnesDlg>(nullptr); }, IDC_SNES_IMAGE_FILE,
       IDC_SNES_SAVE, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, "Saving", "smc", false},
      {"SNES static RAM", "snes:demo", [] { return std::make_unique<CSnesDlg>(nullptr); }, IDC_SNES_SRAM_FILE,
       IDC_SNES_SAVE_SRAM, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, "Saving Static RAM", "srm", false},
      {"Game Boy image", "gb:demo", [] { return std::make_unique<CGameboyDlg>(nullptr); }, IDC_GB_IMAGE_FILE,
       IDC_GB_SAVE, IDC_GB_STATUS, IDC_GB_MAIN_MENU, "Saving", "gb", false},
      {"Game Boy static RAM", "gb:demo", [] { return std::make_unique<CGameboyDlg>(nullptr); },
       IDC_GB_SRAM_FILE, IDC_GB_SRAM_SAVE, IDC_GB_STATUS, IDC_GB_MAIN_MENU, "Saving Static RAM", "grm",
       false},
  };
}

std::vector<FileUse> Inputs() {
  return {
      {"SNES static RAM", "snes:demo", [] { return std::make_unique<CSnesDlg>(nullptr); }, IDC_SNES_SRAM_FILE,
       IDC_SNES_RESTORE_SRAM, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, "Restoring Static RAM", "srm", true},
      {"Game Boy static RAM", "gb:demo", [] { return std::make_unique<CGameboyDlg>(nullptr); },
       IDC_GB_SRAM_FILE, IDC_GB_SRAM_RESTORE, IDC_GB_STATUS, IDC_GB_MAIN_MENU, "Restoring Static RAM", "grm",
       true},
  };
}

struct Fault {
  const char* name;    // as typed into the field
  const char* reason;  // what the box says after the completed name
};

class FileFaultsTest : public ::testing::Test {
 protected:
  FileFaultsTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Dir());
    PinTime();
    // The programs give up every capability at start-up; so does this test, so that a
    // read-only folder refuses root as it refuses the programs.
    std::string error;
    DropAllCapabilities(error);
    std::filesystem::create_directory("ro");
    ::chmod("ro", 0555);
    std::ofstream("plain").put('x');
  }
  ~FileFaultsTest() override {
    ::chmod("ro", 0755);
    std::filesystem::current_path(previous_);
  }

  // Runs `use` on the file typed as `name`; returns the error box's text ("" for none).
  std::string Run(const FileUse& use, const std::string& name) {
    BenchFixture bench(use.preset);
    TheSettings().Warnings = 0;  // no opening reminder
    ScriptedServices services;
    services.failOnUnexpectedBox = false;
    std::unique_ptr<CDialog> dlg = use.open();
    std::string box;
    RunModal(*dlg, [&](CDialog& d) {
      Type(d, use.field, name);
      if (use.warns) services.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Ok};
      Click(d, use.button);
      EXPECT_TRUE(WaitForOperationEnd(d, use.status, use.idle, use.operation));
      EXPECT_EQ(d.Text(use.status).find("Written:"), std::string::npos) << use.what << " " << name;
      Click(d, use.idle);
    });
    for (const ShownBox& b : services.boxes)
      if (b.kind == BoxKind::Error) box = b.text;
    return box;
  }

  TempDir dir;
  std::filesystem::path previous_;
};

std::string Expected(const std::string& completed, const std::string& reason) {
  return std::string("\"") + completed + "\" " + reason + ".\n\nPlease correct the problem and try again.";
}

TEST_F(FileFaultsTest, AnOutputThatCannotBeWrittenSaysWhy) {
  // A folder the program may not write, unless it still may (a test run with privileges the
  // programs never keep): then that case proves nothing and is left out.
  const bool readOnlyHolds = ::access("ro", W_OK) != 0;
  for (const FileUse& use : Outputs()) {
    SCOPED_TRACE(use.what);
    const std::string folder = std::string("dir.") + use.extension;
    std::filesystem::create_directory(folder);
    const Fault faults[] = {
        {"no/such/Out", "could not be created: No such file or directory"},
        {"ro/out", "could not be created: Permission denied"},
        {folder.c_str(), "is a directory, not a file"},
        {"plain/out", "could not be created: Not a directory"},
    };
    for (const Fault& f : faults) {
      if (std::string(f.name) == "ro/out" && !readOnlyHolds) continue;
      const std::string name = f.name;
      const std::string completed = name == folder ? folder : LowerFileName(name) + "." + use.extension;
      EXPECT_EQ(Run(use, name), Expected(completed, f.reason)) << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("no"));
  EXPECT_TRUE(std::filesystem::is_empty("ro"));
}

TEST_F(FileFaultsTest, ARestoreFromAFileThatCannotBeReadSaysWhy) {
  const bool lockedHolds = [] {
    std::ofstream("probe").put('x');
    ::chmod("probe", 0);
    const bool refused = ::access("probe", R_OK) != 0;
    std::filesystem::remove("probe");
    return refused;
  }();
  for (const FileUse& use : Inputs()) {
    SCOPED_TRACE(use.what);
    const std::string locked = std::string("locked.") + use.extension;
    std::ofstream(locked).put('x');
    ::chmod(locked.c_str(), 0);
    std::filesystem::create_directory(std::string("dir.") + use.extension);
    const Fault faults[] = {
        {"missing", "cannot be opened: No such file or directory"},
        {"locked", "cannot be opened: Permission denied"},
        {"dir", "is a directory, not a file"},
    };
    for (const Fault& f : faults) {
      if (std::string(f.name) == "locked" && !lockedHolds) continue;
      EXPECT_EQ(Run(use, f.name), Expected(std::string(f.name) + "." + use.extension, f.reason)) << f.name;
    }
  }
}

}  // namespace
}  // namespace ostrel
