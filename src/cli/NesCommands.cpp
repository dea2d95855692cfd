// ostrel-cli nes: the NES dialog's two operations and its advanced tools in the
// terminal. The options fill the controls the dialog would hold, so the same
// analysis, save and tool code runs.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "nes/NesCartridge.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"
#include "ops/TimeText.h"

namespace ostrel::cli {

namespace {

using Choices = std::map<std::string, std::string>;

// Option value -> the box item the dialog would show.
const Choices kPrgBankKb = {{"8", " 8"}, {"16", "16"}, {"32", "32"}, {"??", kNesUnknown}};
const Choices kChrBankKb = {{"4", " 4"}, {"8", " 8"}, {"??", kNesUnknown}};
const Choices kVideo = {{"vram", kNesVideoRam}, {"vrom", kNesVideoRom}, {"??", kNesVideoUnknown}};
const Choices kMirroring = {{"vertical", kNesVertical}, {"horizontal", kNesHorizontal}};
const Choices kLength = {{"4", " 4"}, {"8", " 8"}, {"16", "16"}, {"32", "32"}};
const std::map<std::string, int> kVerify = {
    {"none", kVerifyNone}, {"verify", kVerifyOnce}, {"x2", kVerifyTwice}};
const std::map<std::string, int> kVerifyRadio = {
    {"none", IDC_NES_VERIFY_NONE}, {"verify", IDC_NES_VERIFY}, {"x2", IDC_NES_VERIFY_X2}};

// The NES dialog while it runs no operation, beside the advanced dialog's bank
// save: its Status lines go out with the save's, and a stop request only writes
// the NES dialog's own end line.
class IdleNesDialog final : public OperationHost {
 public:
  explicit IdleNesDialog(OperationHost& through) : through_(through) {}
  void AppendToPane(int pane, std::string_view text) override { through_.AppendToPane(pane, text); }
  std::string ControlText(int) override { return {}; }
  bool IsChecked(int) override { return false; }
  void SetControlText(int, std::string_view) override {}
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override {
    return through_.MessageBox(text, caption, kind);
  }
  void SendStarted(int) override {}
  void SendFinished(bool stopped, int code) override {
    OperationFamily nes = CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true);
    through_.AppendToPane(
        IDC_NES_STATUS, stopped ? nes.TerminatedLine(code, TimeText()) : nes.FinishedLine(code, TimeText()));
  }

 private:
  OperationHost& through_;
};

bool Choose(const CliArgs& a, const std::string& option, const Choices& choices, const std::string& fallback,
            std::string& text, std::string& error) {
  auto it = a.options.find(option);
  std::string key = it == a.options.end() ? fallback : ToLower(it->second);
  auto c = choices.find(key);
  if (c == choices.end()) {
    error = option + " takes ";
    for (auto i = choices.begin(); i != choices.end(); ++i)
      error += (i == choices.begin() ? "" : "|") + i->first;
    return false;
  }
  text = c->second;
  return true;
}

// A bank-count box as the dialog leaves it after its focus rule. A count is a
// whole number the mapper's 8-bit bank registers can reach (`least` to 255), taken
// apart before any arithmetic.
bool BankCountText(const CliArgs& a, const std::string& option, int least, std::string& out, std::string& error) {
  auto it = a.options.find(option);
  std::string text = it == a.options.end() ? kNesUnknown : it->second;
  if (text.empty() || text == "?" || text == kNesUnknown) {
    out = kNesUnknown;
    return true;
  }
  const bool digits = text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
  const int n = digits ? NesTextNumber(text) : -1;
  if (n < least || n > 255) {
    error = Format("%s takes %d to 255 or ??, not %s", option.c_str(), least, text.c_str());
    return false;
  }
  out = Format("%d", n);
  return true;
}

// The NES dialog's boxes and check marks from the options.
bool FillNesDialog(CliHost& host, const CliArgs& a, int& verify, std::string& error) {
  auto mapperOpt = a.options.find("--mapper");
  int mapper = mapperOpt == a.options.end() ? 1 : NesTextNumber(mapperOpt->second);
  std::string item;
  for (const NesMapperItem& m : NesMapperCatalogue())
    if (m.number == mapper) item = m.itemText;
  if (item.empty()) {
    error = Format("--mapper %d is not in the mapper list", mapper);
    return false;
  }
  host.SetControl(IDC_NES_MAPPER, item);
  std::string text;
  // The board wiring: what the dialog's Wiring box holds, "??" probed.
  auto wiringOpt = a.options.find("--submapper");
  text = wiringOpt == a.options.end() ? kNesUnknown : wiringOpt->second;
  if (text != kNesUnknown) {
    const bool digits =
        !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || NesTextNumber(text) > 15) {
      error = "--submapper takes 0 to 15 or ??, not " + text;
      return false;
    }
    text = Format("%d", NesTextNumber(text));
  }
  host.SetControl(IDC_NES_SUBMAPPER, text);
  if (!BankCountText(a, "--prg-banks", 0, text, error)) return false;
  host.SetControl(IDC_NES_PRG_BANKS, text);
  if (!BankCountText(a, "--chr-banks", 0, text, error)) return false;
  host.SetControl(IDC_NES_CHR_BANKS, text);
  if (!Choose(a, "--prg-bank-kb", kPrgBankKb, "??", text, error)) return false;
  host.SetControl(IDC_NES_PRG_BANK_SIZE, text);
  if (!Choose(a, "--chr-bank-kb", kChrBankKb, "??", text, error)) return false;
  host.SetControl(IDC_NES_CHR_BANK_SIZE, text);
  if (!Choose(a, "--video-memory", kVideo, "??", text, error)) return false;
  host.SetControl(IDC_NES_VIDEO_MEMORY, text);
  if (!Choose(a, "--mirroring", kMirroring, "horizontal", text, error)) return false;
  host.SetControl(IDC_NES_MIRRORING, text);
  if (!Choose(a, "--format", {{"ines", "ines"}, {"raw", "raw"}}, "ines", text, error)) return false;
  host.SetChecked(IDC_NES_INES, text == "ines");
  host.SetChecked(IDC_NES_RAW, text == "raw");
  if (!Choose(a, "--verify", {{"none", "none"}, {"verify", "verify"}, {"x2", "x2"}}, "verify", text, error))
    return false;
  verify = kVerify.at(text);
  for (const auto& [name, radio] : kVerifyRadio) host.SetChecked(radio, name == text);
  host.SetChecked(IDC_NES_TRAINER, a.flags.count("--trainer") > 0);
  host.SetChecked(IDC_NES_BATTERY, a.flags.count("--battery") > 0);
  host.SetChecked(IDC_NES_FOUR_SCREEN, a.flags.count("--four-screen") > 0);
  host.SetChecked(IDC_NES_NES2, a.flags.count("--nes2") > 0);
  return true;
}

bool MemoryChoice(const std::string& word, bool& program) {
  if (word == "prg" || word == "chr") {
    program = word == "prg";
    return true;
  }
  return false;
}

int RunNes(CliContext& ctx, const std::vector<std::string>& args) {
  CliArgs a;
  std::string error;
  const std::set<std::string> valued = {"--mapper",      "--prg-banks",    "--prg-bank-kb", "--chr-banks",
                                        "--chr-bank-kb", "--video-memory", "--mirroring",   "--format",
                                        "--verify",      "--length",       "--submapper"};
  if (!ParseCliArgs(args, valued, {"--trainer", "--battery", "--four-screen", "--nes2"}, a, error))
    return UsageError("nes: " + error);
  if (a.positionals.empty()) return UsageError("nes: which operation?");
  const std::string op = a.positionals[0];
  const size_t count = a.positionals.size();
  CliHost& host = ctx.Host();
  int verify = kVerifyNone;
  if (!FillNesDialog(host, a, verify, error)) return UsageError("nes: " + error);

  bool program = true;
  struct Shape {
    const char* name;
    size_t positionals;
    bool memory;
  };
  const Shape shapes[] = {{"analyze", 1, false},     {"save", 2, false},         {"checksum", 2, true},
                          {"read", 3, true},         {"write", 4, true},         {"save-bank", 3, true},
                          {"sram-save", 2, false},   {"sram-restore", 2, false}, {"sram-test", 1, false},
                          {"sram-clear", 1, false}};
  const Shape* shape = nullptr;
  for (const Shape& s : shapes)
    if (op == s.name) shape = &s;
  if (!shape) return UsageError("nes: unknown operation '" + op + "'");
  if (count != shape->positionals) return UsageError("nes " + op + ": wrong number of arguments");
  if (shape->memory && !MemoryChoice(a.positionals[1], program))
    return UsageError("nes " + op + ": prg or chr?");
  if (a.options.count("--length") && op != "save-bank")
    return UsageError("nes " + op + ": --length is for save-bank");
  if (op == "write") {
    // As many digits as the write takes: a byte.
    const std::string& v = a.positionals[3];
    if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return UsageError("nes write: VALUE takes one byte in hex (00 to FF), not " + v);
  }
  std::string length;
  if (!Choose(a, "--length", kLength, "4", length, error)) return UsageError("nes: " + error);
  if (const int status = ctx.Ready()) return status;

  // Typing the command answers the dialog's "attach the NES extension" question.
  const OperationFamily nesFamily = CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true);
  if (op == "analyze" || op == "save") {
    int mapper = NesTextNumber(host.ControlText(IDC_NES_MAPPER));
    if (!NesMapperSupported(mapper)) {
      host.AppendToPane(IDC_NES_STATUS, Format("\r\n\r\niNES Memory Mapper #%d Not Supported Yet!", mapper));
      std::fputc('\n', stdout);
      return kExitFailed;
    }
    if (op == "analyze") return ctx.RunOperation(nesFamily, kNesAnalyzing, NesAnalyzeJob(verify));
    host.SetControl(IDC_NES_FILENAME, a.positionals[1]);
    return ctx.RunOperation(nesFamily, kNesSaving, NesSaveJob(verify));
  }

  // The battery RAM tools of the advanced dialog, on the board the mapper box names.
  const std::map<std::string, int> sramCodes = {{"sram-save", kNesSramSave},
                                                {"sram-restore", kNesSramRestore},
                                                {"sram-test", kNesSramTest},
                                                {"sram-clear", kNesSramClear}};
  if (auto sram = sramCodes.find(op); sram != sramCodes.end()) {
    const int code = sram->second;
    if (count == 2) host.SetControl(IDC_ADV_FILENAME, a.positionals[1]);
    if (const char* warning = NesSramWarning(code); warning && !ConfirmWarning(host, warning, kNesWarningCaption)) {
      std::fprintf(stderr, "ostrel-cli: nes %s: not confirmed, nothing done\n", op.c_str());
      return kExitTerminated;
    }
    const int mapper = NesTextNumber(host.ControlText(IDC_NES_MAPPER));
    // The board: the one --submapper names, else recognised on the cartridge.
    const std::string board = host.ControlText(IDC_NES_SUBMAPPER);
    const int submapper = board == kNesUnknown ? -1 : NesTextNumber(board);
    return ctx.RunOperation(NesSramFamily(), code, NesSramJob(code, mapper, submapper, IDC_ADV_FILENAME));
  }

  // The advanced dialog's controls.
  host.SetChecked(IDC_ADV_PROGRAM, program);
  host.SetChecked(IDC_ADV_CHARACTER, !program);
  host.SetControl(IDC_ADV_ADDRESS, count > 2 && op != "save-bank" ? a.positionals[2] : "0000");
  host.SetControl(IDC_ADV_VALUE, op == "write" ? a.positionals[3] : "00");
  NormalizeHexField(host, IDC_ADV_ADDRESS, 4, 0xFFFF, 0, true);
  NormalizeHexField(host, IDC_ADV_VALUE, 2, 0xFF, 0, true);
  host.SetControl(IDC_ADV_LENGTH, length);

  if (op == "checksum") {
    // A terminal command starts from whatever state the card is in; release the
    // lines first, then sum what the mapper presents, once each, as the dialog does.
    return ctx.RunOnUiThreadChecked([program](OperationHost& h) {
      NesSetupPorts();
      NesReader reader{h, kVerifyNone, kNesSaving};
      const bool summed = program ? NesProgramChecksums(reader) : NesCharacterChecksums(reader);
      std::fputc('\n', stdout);
      return summed;
    });
  }
  if (op == "read" || op == "write") {
    bool write = op == "write";
    return ctx.RunOnUiThreadChecked([write](OperationHost& h) {
      NesAdvancedRequest r = NesAdvancedBegin(h);
      bool done = true;
      if (write)
        NesAdvancedWrite(h, r);
      else
        done = NesAdvancedRead(h, r) >= 0;
      std::fputc('\n', stdout);
      return done;
    });
  }
  // save-bank
  host.SetControl(IDC_ADV_FILENAME, a.positionals[2]);
  NesAdvancedRequest request = NesAdvancedBegin(host);
  return ctx.RunOperation(BankSaveFamily(IDC_NES_STATUS), kNesBankSaving,
                          {NesBankSaveOpening, [request, verify](JobContext& job) {
                             IdleNesDialog nes(job.host);
                             NesReader reader{nes, verify, kNesSaving};
                             return NesBankSaveOperation(job, reader, request);
                           }});
}

}  // namespace

CliCommand NesCommand() {
  const std::vector<std::string> board = {"--mapper", "--submapper"};
  const std::vector<std::string> banks = {"--mapper",      "--submapper",     "--prg-banks", "--prg-bank-kb",
                                          "--chr-banks",   "--chr-bank-kb",   "--video-memory", "--verify"};
  std::vector<std::string> image = banks;
  for (const char* o : {"--mirroring", "--format", "--trainer", "--battery", "--four-screen", "--nes2"})
    image.push_back(o);
  return {
      "nes",
      "The NES extension's cartridge: its analysis, image, banks, single bytes and battery RAM.",
      {
          {"analyze", "", "describe the NES cartridge; \"??\" values are probed", banks},
          {"save", "FILE", "the cartridge to FILE (.nes), iNES or raw", image},
          {"checksum", "prg|chr", "window sums as the mapper presents them now", {}},
          {"read", "prg|chr ADDR", "one byte (hex address)", {}},
          {"write", "prg|chr ADDR VALUE", "one byte (hex); prg 8000-FFFF drives the mapper, prg below 8000 goes "
                                          "with the select high (registers, work RAM)",
           {}},
          {"save-bank", "prg|chr FILE", "the raw window to FILE (.bnk)", {"--length", "--verify"}},
          {"sram-save", "FILE", "the battery RAM at 0x6000 to FILE (.sav)", board},
          {"sram-restore", "FILE", "FILE (.sav) back into the battery RAM (asks first)", board},
          {"sram-test", "", "test the battery RAM, which erases it (asks first)", board},
          {"sram-clear", "", "clear the battery RAM (asks first)", board},
      },
      {
          {"--mapper N", "the cartridge's iNES mapper (1)"},
          {"--submapper N|??", "the board, by its NES 2.0 submapper (??: probed, or recognised on the "
                               "cartridge)"},
          {"--prg-banks N|??", "program banks, 0 to 255 (??: probed)"},
          {"--prg-bank-kb 8|16|32|??", "the program bank size in kB (??: probed)"},
          {"--chr-banks N|??", "character banks, 0 to 255 (??: probed)"},
          {"--chr-bank-kb 4|8|??", "the character bank size in kB (??: probed)"},
          {"--video-memory vram|vrom|??", "character RAM or ROM on the cartridge (??: probed)"},
          {"--mirroring vertical|horizontal", "the mirroring the header names (horizontal)"},
          {"--format ines|raw", "an iNES image, or the raw banks without a header (ines)"},
          {"--trainer", "the image has a 512-byte trainer after its header"},
          {"--battery", "the header says the cartridge keeps battery RAM"},
          {"--four-screen", "the header says four-screen mirroring"},
          {"--nes2", "a NES 2.0 header instead of iNES 1.0"},
          {"--verify none|verify|x2", "read once (none), twice and compared (verify, the default), or twice "
                                      "with every byte read twice in each pass (x2)"},
          {"--length 4|8|16|32", "the window save-bank saves, in kB (4)"},
      },
      RunNes,
  };
}

}  // namespace ostrel::cli
