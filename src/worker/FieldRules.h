#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "worker/BackgroundOperation.h"
#include "files/JobFile.h"
#include "worker/OperationHost.h"

namespace ostrel {

// The file-name rule: the file's name in lower case (its folders as typed), ".ext"
// appended unless the name already ends in it.
std::string EnsureExtensionText(const std::string& name, const std::string& extension);
// Applies the rule to a dialog's field, writes the name back and returns it.
std::string EnsureExtension(OperationHost& dialog, int field, const std::string& extension);

// The hex field rule on a text: nullopt when the field is to be left alone
// (shorter than `width` after the optional zero fill), else the new text.
std::optional<std::string> NormalizeHexText(const std::string& text, int width, uint32_t maximum,
                                            uint32_t minimum, bool zeroFill);
// Applies the rule to a dialog's field; writes it only when the rule changes it.
void NormalizeHexField(OperationHost& dialog, int field, int width, uint32_t maximum, uint32_t minimum,
                       bool zeroFill);

// The overwrite guard: true when `path` names no existing regular file, or the user
// answers Yes to the replace box (asked whatever way the name was entered).
bool ConfirmReplace(OperationHost& dialog, const std::string& path);

// How opening an output file went.
enum class OutputOpen { Opened, Declined, Failed };
// An operation's output file: the overwrite guard (unless `replaceAllowed`: the user
// already said Yes), then the file opened into the slot. Declined: the user kept the
// existing file (a line in `pane` says so). Only an existing file the user agreed to
// replace is replaced at the end; a file someone else makes meanwhile under a name that
// was free is not (see OnExisting). Failed: `why` says why, for the caller's failure box (a
// target that is not a regular file also gets its reason in `pane`).
OutputOpen OpenOutputFile(OperationHost& dialog, JobFile& file, const std::string& name, int pane,
                          std::string& why, bool replaceAllowed = false);
// The same from a job's body: a Yes its opening got for `name` stands.
OutputOpen OpenOutputFile(JobContext& ctx, const std::string& name, int pane, std::string& why);
// A job's opening for its output file `name` (completed already): the overwrite guard,
// before the job starts. False when the user keeps the existing file; a Yes is noted in
// the context for the body's OpenOutputFile.
bool AskBeforeReplacing(JobContext& ctx, const std::string& name);

// Why a file could not be used, as the words that follow its name, with the system's own
// reason for `err` (the errno of the call that failed, read at once after it): "could not
// be created: No such file or directory", "could not be written: No space left on device",
// "cannot be opened: Permission denied".
std::string CreateProblem(int err);
std::string WriteProblem(int err);
std::string OpenProblem(int err);
// A file that ended before it held `need` bytes of `what`: "holds 10 bytes, fewer than the
// 8 kB of the static RAM".
std::string ShortFileProblem(JobFile& file, uint64_t need, const std::string& what);
// The box of a file an operation could not use: "\"NAME\" WHY." and what to do about it.
std::string FileProblemText(const std::string& name, const std::string& why);

// The last part of a path in lower case, its folders as they are.
std::string LowerFileName(const std::string& path);

// Lower-casing as the file-name rule does it (ASCII; other bytes unchanged).
std::string ToLower(std::string text);
std::string ToUpper(std::string text);

}  // namespace ostrel
