#pragma once
#include <cstdint>
#include <string>

#include "ops/BackgroundOperation.h"

namespace ostrel {

// The six operations of the SNES dialog as one table: code, button, idle text,
// the warning asked before it starts, and its job: the body and what its opening asks.
// The dialog and the terminal both start them from here (SnesOperationJob).
struct SnesOperation {
  int code;
  int button;
  const char* idleText;
  const char* warning;  // nullptr: starts without asking
  bool (*job)(JobContext&);
  bool (*opening)(JobContext&) = nullptr;  // nullptr: asks nothing before it starts
};

const SnesOperation* SnesOperations();  // six entries, in code order
inline constexpr int kSnesOperationCount = 6;
const SnesOperation* FindSnesOperation(int code);
// The whole job of operation `code`, opening included (an empty Job for another code).
Job SnesOperationJob(int code);

OperationFamily SnesFamily();

// Operation 1.
bool SnesAnalyzeJob(JobContext& ctx);

// The advanced controls, run on the UI thread while idle. `index` is the command
// bit list's selection (0 RD, 1 WR, 2 RAME, 3 POE): that line goes high, the other
// three low.
void SnesSetCommandBit(OperationHost& dialog, int index);
// Scans the address field (1267) as up to six hex digits and puts it on the lines.
void SnesSetAddressFromField(OperationHost& dialog);
uint32_t SnesScanAddress(const std::string& text);

}  // namespace ostrel
