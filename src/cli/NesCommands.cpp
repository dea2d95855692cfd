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
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "text/TimeText.h"

namespace ostrel::cli {

namespace {

using Choices = std::map<std::string, std::string>;

// Option value -> the box item the dialog would show.
const Choices kPrgBankKb = {{"8", " 8"}, {"16", "16"}, {"32", "32"}, {"??", kNesUnknown}};
const Choices kChrBankKb = {{"2", " 2"}, {"4", " 4"}, {"8", " 8"}, {"??", kNesUnknown}};
const Choices kVideo = {{"vram", kNesVideoRam}, {"vrom", kNesVideoRom}, {"??", kNesVideoUnknown}};
const Choices kMirroring = {{"vertical", kNesVertical}, {"horizontal", kNesHorizontal}};
const Choices kLength = {{"4", " 4"}, {"8", " 8"}, {"16", "16"}, {"32", "32"}};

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

// The NES dialog's boxes and check marks from the options, and the verify request.
bool FillNesDialog(CliHost& host, const CliArgs& a, VerifyRequest& verify, std::string& error) {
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
  verify = *VerifyRequestFor(text);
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

// The words after the operation's name, checked before the card is touched: "" or the
// usage error.
std::string NesWordsError(const CartridgeOperation& op, const CliArgs& a) {
  const std::string name = op.word;
  bool program = true;
  const bool memory = std::string(op.words).starts_with("prg|chr");
  if (memory && !MemoryChoice(a.positionals[1], program)) return "nes " + name + ": prg or chr?";
  if (a.options.count("--length") && name != "save-bank") return "nes " + name + ": --length is for save-bank";
  if (name == "write") {
    // As many digits as the write takes: a byte.
    const std::string& v = a.positionals[3];
    if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return "nes write: VALUE takes one byte in hex (00 to FF), not " + v;
  }
  std::string length, error;
  if (!Choose(a, "--length", kLength, "4", length, error)) return "nes: " + error;
  return "";
}

// The advanced dialog's controls as its tools find them: the memory, address, value
// and length the words name.
void FillAdvancedDialog(CliHost& host, const std::string& name, const CliArgs& a) {
  bool program = true;
  MemoryChoice(a.positionals[1], program);
  const size_t count = a.positionals.size();
  host.SetChecked(IDC_ADV_PROGRAM, program);
  host.SetChecked(IDC_ADV_CHARACTER, !program);
  host.SetControl(IDC_ADV_ADDRESS, count > 2 && name != "save-bank" ? a.positionals[2] : "0000");
  host.SetControl(IDC_ADV_VALUE, name == "write" ? a.positionals[3] : "00");
  NormalizeHexField(host, IDC_ADV_ADDRESS, 4, 0xFFFF, 0, true);
  NormalizeHexField(host, IDC_ADV_VALUE, 2, 0xFF, 0, true);
  std::string length, error;
  Choose(a, "--length", kLength, "4", length, error);
  host.SetControl(IDC_ADV_LENGTH, length);
}

// A terminal command starts from whatever state the card is in; release the lines
// first, then sum what the mapper presents, once each, as the dialog does.
int RunChecksum(CliContext& ctx, bool program) {
  return ctx.RunOnUiThreadChecked([program](OperationHost& h) {
    NesSetupPorts();
    NesReader reader{h, kVerifyNone, kNesSaving};
    const bool summed = program ? NesProgramChecksums(reader) : NesCharacterChecksums(reader);
    std::fputc('\n', stdout);
    return summed;
  });
}

int RunByte(CliContext& ctx, bool write) {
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

int RunBankSave(CliContext& ctx, const std::string& file, VerifyRequest verify) {
  CliHost& host = ctx.Host();
  host.SetControl(IDC_ADV_FILENAME, file);
  NesAdvancedRequest request = NesAdvancedBegin(host);
  return ctx.RunOperation(BankSaveFamily(IDC_NES_STATUS), kNesBankSaving,
                          {NesBankSaveOpening, [request, verify](JobContext& job) {
                             IdleNesDialog nes(job.host);
                             NesReader reader{nes, verify.level, kNesSaving};
                             return NesBankSaveOperation(job, reader, request);
                           }});
}

// The advanced dialog's tools: checksums, a byte read or written, a bank saved.
int RunNesTool(CliContext& ctx, const CartridgeOperation& op, const CliArgs& a, VerifyRequest verify) {
  const std::string name = op.word;
  FillAdvancedDialog(ctx.Host(), name, a);
  if (name == "checksum") return RunChecksum(ctx, ctx.Host().IsChecked(IDC_ADV_PROGRAM));
  if (name == "read" || name == "write") return RunByte(ctx, name == "write");
  return RunBankSave(ctx, a.positionals[2], verify);
}

std::vector<std::string> NesOptionsOf(const CartridgeOperation& op) {
  const std::vector<std::string> board = {"--mapper", "--submapper"};
  const std::vector<std::string> banks = {"--mapper",      "--submapper",     "--prg-banks", "--prg-bank-kb",
                                          "--chr-banks",   "--chr-bank-kb",   "--video-memory", "--verify"};
  std::vector<std::string> image = banks;
  for (const char* o : {"--mirroring", "--format", "--trainer", "--battery", "--four-screen", "--nes2"})
    image.push_back(o);
  const std::string name = op.word;
  if (name == "analyze") return banks;
  if (name == "save") return image;
  if (name == "save-bank") return {"--length", "--verify"};
  if (name.starts_with("sram-")) return board;
  return {};
}

}  // namespace

CliCommand NesCommand() {
  return CartridgeCommand({
      .system = NesSystem(),
      .title = "The NES extension's cartridge: its analysis, image, banks, single bytes and battery RAM.",
      .options =
      {
          {"--mapper N", "the cartridge's iNES mapper (1)"},
          {"--submapper N|??", "the board, by its NES 2.0 submapper (??: probed, or recognised on the "
                               "cartridge)"},
          {"--prg-banks N|??", "program banks, 0 to 255 (??: probed)"},
          {"--prg-bank-kb 8|16|32|??", "the program bank size in kB (??: probed)"},
          {"--chr-banks N|??", "character banks, 0 to 255 (??: probed)"},
          {"--chr-bank-kb 2|4|8|??", "the character bank size in kB (??: probed)"},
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
      .valued = {"--mapper", "--prg-banks", "--prg-bank-kb", "--chr-banks", "--chr-bank-kb", "--video-memory",
                 "--mirroring", "--format", "--verify", "--length", "--submapper"},
      .flags = {"--trainer", "--battery", "--four-screen", "--nes2"},
      .optionsOf = NesOptionsOf,
      .fill = FillNesDialog,
      .countError = [](const CartridgeOperation&) -> std::string { return "wrong number of arguments"; },
      .checkWords = NesWordsError,
      .tool = RunNesTool,
  });
}

}  // namespace ostrel::cli
