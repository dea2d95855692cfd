#include "worker/FieldRules.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "text/Format.h"
#include "files/InputFile.h"

namespace ostrel {

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

namespace {

bool NamesARegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool AskToReplace(OperationHost& dialog, const std::string& path) {
  return dialog.MessageBox(Format("\"%s\" already exists.\n\nDo you want to replace it?", path.c_str()),
                           "Ostrel: Replace File?", BoxKind::Replace) == BoxAnswer::Yes;
}

}  // namespace

bool ConfirmReplace(OperationHost& dialog, const std::string& path) {
  return !NamesARegularFile(path) || AskToReplace(dialog, path);
}

bool AskBeforeReplacing(JobContext& ctx, const std::string& name) {
  // Nothing there yet: the body's guard looks again when it opens the file.
  if (!NamesARegularFile(name)) return true;
  if (!AskToReplace(ctx.host, name)) return false;
  ctx.replaceAllowed = name;
  return true;
}

OutputOpen OpenOutputFile(JobContext& ctx, const std::string& name, int pane, std::string& why) {
  return OpenOutputFile(ctx.host, ctx.file, name, pane, why,
                        !ctx.replaceAllowed.empty() && name == ctx.replaceAllowed);
}

OutputOpen OpenOutputFile(OperationHost& dialog, JobFile& file, const std::string& name, int pane,
                          std::string& why, bool replaceAllowed) {
  // Only a file the user was asked about may be replaced: one that someone else makes
  // under a name that was free when the job began stays, and the job's output is kept
  // beside it (OnExisting::Keep).
  const bool exists = NamesARegularFile(name);
  if (exists && !replaceAllowed && !AskToReplace(dialog, name)) {
    dialog.AppendToPane(pane, Format("\"%s\" already exists and was not replaced.\r\n", name.c_str()));
    return OutputOpen::Declined;
  }
  // A device, FIFO or folder is refused with its reason in the pane; the caller's box
  // names the file and why.
  std::string target, refused;
  if (!ResolveOutputTarget(name, target, refused)) {
    const int err = errno;
    dialog.AppendToPane(pane, Format("%s\r\n", refused.c_str()));
    why = NotAFilePhrase(name);
    if (why.empty()) why = CreateProblem(err);
    return OutputOpen::Failed;
  }
  if (file.Open(name, "wb", exists ? OnExisting::Replace : OnExisting::Keep)) return OutputOpen::Opened;
  why = CreateProblem(errno);
  return OutputOpen::Failed;
}

namespace {
std::string Problem(const char* what, int err) {
  if (err == 0) return std::string(what) + " (the system gave no reason)";
  return std::string(what) + ": " + std::strerror(err);
}
}  // namespace

std::string CreateProblem(int err) {
  return Problem("could not be created", err);
}

std::string WriteProblem(int err) {
  return Problem("could not be written", err);
}

std::string OpenProblem(int err) {
  return Problem("cannot be opened", err);
}

std::string ShortFileProblem(JobFile& file, uint64_t need, const std::string& what) {
  const long long size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) >= need)  // the file could not be read to its end
    return Format("could not be read to the end of the %s", what.c_str());
  return Format("holds %s, fewer than the %s of the %s", SizeText(static_cast<uint64_t>(size)).c_str(),
                SizeText(need).c_str(), what.c_str());
}

std::string FileProblemText(const std::string& name, const std::string& why) {
  return Format("\"%s\" %s.\n\nPlease correct the problem and try again.", name.c_str(), why.c_str());
}

std::string LowerFileName(const std::string& path) {
  // File names are lower case. Folders keep their case: on a case-sensitive file
  // system "/home/Ann/Dumps" is not "/home/ann/dumps".
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + ToLower(path.substr(start));
}

std::string EnsureExtensionText(const std::string& name, const std::string& extension) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string lower = LowerFileName(name);
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
  std::string dotted(1, '.');
  dotted += ToLower(extension);
  bool hasIt = lower.size() - start >= dotted.size() &&
               lower.compare(lower.size() - dotted.size(), dotted.size(), dotted) == 0;
  if (!hasIt) lower += dotted;
  return lower;
}

std::string EnsureExtension(OperationHost& dialog, int field, const std::string& extension) {
  std::string name = EnsureExtensionText(dialog.ControlText(field), extension);
  dialog.SetControlText(field, name);
  return name;
}

std::optional<std::string> NormalizeHexText(const std::string& text, int width, uint32_t maximum,
                                            uint32_t minimum, bool zeroFill) {
  std::string s = text;
  const size_t w = static_cast<size_t>(width);
  if (zeroFill && s.size() < w) s.insert(0, w - s.size(), '0');
  if (s.empty() || s.size() < w) return std::nullopt;
  s = ToUpper(s);
  for (size_t i = 0; i < w; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) s[i] = 'F';
  // At most nine digits, up to the first character that is not one.
  uint64_t value = 0;
  for (size_t i = 0; i < s.size() && i < 9 && std::isxdigit(static_cast<unsigned char>(s[i])); ++i) {
    char c = s[i];
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  // Nine digits can exceed 32 bits; such a number is above every maximum.
  uint32_t n = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  if (n > maximum) n = maximum;
  if (n < minimum) n = minimum;
  return Format("%0*X", width, n);
}

void NormalizeHexField(OperationHost& dialog, int field, int width, uint32_t maximum, uint32_t minimum,
                       bool zeroFill) {
  std::string text = dialog.ControlText(field);
  auto normal = NormalizeHexText(text, width, maximum, minimum, zeroFill);
  if (normal && *normal != text) dialog.SetControlText(field, *normal);
}

}  // namespace ostrel
