#pragma once
#include <cstdint>
#include <string>

#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"

namespace ostrel {

// The six operations of the SNES dialog and the terminal's two line tools, as one
// table the dialog and the terminal both read.
const CartridgeSystem& SnesSystem();
// The whole job of operation `code`, opening included, a save reading as `verify`
// asks (an empty Job for another code).
Job SnesOperationJob(int code, VerifyRequest verify);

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
