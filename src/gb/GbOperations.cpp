#include "gb/GbOperations.h"

#include <cerrno>

#include "gb/GbAnalysis.h"
#include "gb/GbContacts.h"
#include "gb/GbControls.h"
#include "gb/GbDump.h"
#include "gb/GbSram.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "files/InputFile.h"
#include "checks/Verdict.h"

namespace ostrel {

OperationFamily GbOperationFamily() {
  OperationFamily family = CartridgeFamily(IDC_GB_STATISTICS, IDC_GB_STATUS, false);
  family.names[kGbReadClock] = "Reading the clock";
  return family;
}

void GbFileErrorBox(OperationHost& dialog, const std::string& name, const std::string& why, const char* caption) {
  dialog.MessageBox(FileProblemText(name, why), caption, BoxKind::Error);
}

namespace {

// The file an operation works on: its field, extension and mode.
struct FileUse {
  int field;
  const char* extension;
  const char* mode;
};

// Opens the operation's file into the dialog's slot before any cartridge access;
// false after the failure box.
// A static RAM file may also be named as emulators name saves: ".sav" is a complete
// name too, and no ".grm" is appended to it.
constexpr const char* kEmulatorSaveExtension = "sav";

const char* ExtensionFor(JobContext& ctx, const FileUse& use) {
  if (use.field != IDC_GB_SRAM_FILE) return use.extension;
  const std::string text = ToLower(ctx.host.ControlText(use.field));
  std::string dotted(1, '.');
  dotted += kEmulatorSaveExtension;
  const size_t slash = text.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (text.size() - start > dotted.size() && text.ends_with(dotted)) return kEmulatorSaveExtension;
  return use.extension;
}

bool OpenJobFile(JobContext& ctx, const FileUse& use) {
  const std::string name = EnsureExtension(ctx.host, use.field, ExtensionFor(ctx, use));
  std::string why;
  bool missing = false;  // the box alone says so
  if (use.mode[0] == 'w') {
    switch (OpenOutputFile(ctx, name, IDC_GB_STATUS, why)) {
      case OutputOpen::Opened: return true;
      case OutputOpen::Declined: return false;
      case OutputOpen::Failed: break;
    }
  } else if (!CheckInputFile(name, why, &missing)) {
    if (!missing) ctx.host.AppendToPane(IDC_GB_STATUS, Format("\"%s\" %s.\r\n", name.c_str(), why.c_str()));
  } else if (ctx.file.Open(name, use.mode)) {
    return true;
  } else {
    why = OpenProblem(errno);
  }
  GbFileErrorBox(ctx.host, name, why, kGbFileErrorCaption);
  return false;
}

// An output file's opening: asked before the operation starts.
bool AskForJobFile(JobContext& ctx, const FileUse& use) {
  return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, use.field, ExtensionFor(ctx, use)));
}

constexpr FileUse kImageFile = {IDC_GB_IMAGE_FILE, "gb", "wb"};
constexpr FileUse kSramSaveFile = {IDC_GB_SRAM_FILE, "grm", "wb"};
constexpr FileUse kSramRestoreFile = {IDC_GB_SRAM_FILE, "grm", "rb"};

}  // namespace

Job GbOperationJob(int code, VerifyRequest verify) {
  switch (code) {
    case kGbAnalyze:
      return [](JobContext& ctx) {
        RunVerdict verdict(GbEdge(), IDC_GB_STATUS);
        if (!GbBeginOperation(ctx.host, verdict, false)) return false;
        GbAnalyze(ctx.host);
        GbCheckHeaderAtEnd(ctx.host, verdict);
        verdict.Close(ctx.host, IDC_GB_STATUS, nullptr, false);
        return true;
      };
    case kGbSave:
      return {[](JobContext& ctx) { return AskForJobFile(ctx, kImageFile); },
              [verify](JobContext& ctx) {
                return OpenJobFile(ctx, kImageFile) && GbDumpRom(ctx.host, ctx.file, verify);
              }};
    case kGbTestSram: return [](JobContext& ctx) { return GbTestSram(ctx.host); };
    case kGbClearSram: return [](JobContext& ctx) { return GbClearSram(ctx.host); };
    case kGbSaveSram:
      return {[](JobContext& ctx) { return AskForJobFile(ctx, kSramSaveFile); },
              [](JobContext& ctx) { return OpenJobFile(ctx, kSramSaveFile) && GbSaveSram(ctx.host, ctx.file); }};
    case kGbRestoreSram:
      return [](JobContext& ctx) {
        return OpenJobFile(ctx, kSramRestoreFile) && GbRestoreSram(ctx.host, ctx.file);
      };
    case kGbReadClock: return [](JobContext& ctx) { return GbShowClock(ctx.host); };
    default: return {};
  }
}

namespace {

constexpr CartridgeOperation kOperations[] = {
    {kGbAnalyze, "analyze", "", "the Game Boy cartridge header", IDC_GB_ANALYZE, "Analyze", nullptr, 0, false,
     false, JobOfCode<GbOperationJob, kGbAnalyze>},
    {kGbSave, "save", "FILE",
     "the cartridge ROM to FILE (.gb), read twice and compared (verify), global checksum checked", IDC_GB_SAVE,
     "Save", nullptr, IDC_GB_IMAGE_FILE, true, false, JobOfCode<GbOperationJob, kGbSave>},
    {kGbSaveSram, "sram-save", "FILE",
     "the battery RAM to FILE (.grm, or .sav as emulators name it; an MBC3 clock follows as the 48-byte footer "
     "emulators use)",
     IDC_GB_SRAM_SAVE, "Save Static RAM", nullptr, IDC_GB_SRAM_FILE, false, false, JobOfCode<GbOperationJob, kGbSaveSram>},
    {kGbRestoreSram, "sram-restore", "FILE",
     "FILE (.grm or .sav) back into the battery RAM, and the clock from its footer (asks first)",
     IDC_GB_SRAM_RESTORE, "Restore Static RAM", kGbRestoreWarning, IDC_GB_SRAM_FILE, false, false,
     JobOfCode<GbOperationJob, kGbRestoreSram>},
    {kGbTestSram, "sram-test", "", "test the battery RAM, which erases it (asks first)", IDC_GB_SRAM_TEST,
     "Test Static RAM", kGbTestWarning, 0, false, false, JobOfCode<GbOperationJob, kGbTestSram>},
    {kGbClearSram, "sram-clear", "", "clear the battery RAM (asks first)", IDC_GB_SRAM_CLEAR, "Clear Static RAM",
     kGbClearWarning, 0, false, false, JobOfCode<GbOperationJob, kGbClearSram>},
    {kGbReadClock, "rtc", "", "the real-time clock of an MBC3 cartridge", 0, nullptr, nullptr, 0, false, false,
     JobOfCode<GbOperationJob, kGbReadClock>},
};

constexpr CartridgeSystem kSystem = {"gb", kOperations, kGbWarningCaption, GbOperationFamily, GbForgetHeader,
                                     nullptr, IDC_GB_STATUS};

}  // namespace

const CartridgeSystem& GbSystem() {
  return kSystem;
}

}  // namespace ostrel
