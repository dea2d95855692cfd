#pragma once
#include <string>

#include "nes/NesMappers.h"
#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"

namespace ostrel {

// The NES dialog's two operations, the advanced dialog's tools and battery RAM
// operations, as one table the dialogs and the terminal read. Analyze and Save are
// refused for a mapper the list does not support.
const CartridgeSystem& NesSystem();

// The analysis: port set-up, the check that a cartridge answers, the description
// from the dialog's boxes, probing of every unknown value, the six Statistics
// lines. `reader.dialog` is the NES dialog.
void NesAnalyzeCartridge(NesReader& reader, NesCartridgeInfo& info);

// Whether a cartridge answers on the program bus (the data lines do not read what
// they read with the program chip deselected); a contact that settles late makes
// every later read of the job a double one, and a Note for `reader.verdict`. When
// nothing answers the line goes to the Status pane and, with `stop`, the job ends
// through the stop path (OperationStopped).
bool NesCartridgeAnswers(NesReader& reader, bool stop = true);
// Its reads: the program window sampled and the six vector bytes, each read, read
// again in place and read deselected. A save ends with the same check and with
// samples of bank 0 read again.
inline constexpr int kNesPresenceSamples = 64 + 6;
inline constexpr size_t kNesPresenceReads = 3 * kNesPresenceSamples;
inline constexpr int kNesEndSamples = 32;
// The analysis reads 16 bytes of the picture bus at 0x0000 and at 0x2000 (PPU A13,
// the character memory's chip enable).
inline constexpr size_t kNesPictureEnableReads = 32;
inline constexpr size_t kNesEndCheckReads = kNesPresenceReads + kNesEndSamples;

// Whether the banks of `info` fit the image format: an iNES 1.0 header counts at
// most 255 units of 16 kB program and 8 kB character memory; a raw image is held to
// the 4095 units of NES 2.0. Checked before any size is worked out; false with a
// sentence for the Status pane (ending in "\r\n").
bool NesImageSizeFits(const NesCartridgeInfo& info, bool ines, std::string& why);

// Whether the program memory of `info` is a whole number of 16 kB header units
// (boards with 8 kB banks may count an odd number); false with a sentence.
bool NesWholeHeaderUnits(const NesCartridgeInfo& info, std::string& why);

// The 16-byte header for `info` and the dialog's flag controls: iNES 1.0, or
// NES 2.0 with the "NES 2.0 Header" box checked.
void NesBuildHeader(OperationHost& dialog, const NesCartridgeInfo& info, uint8_t header[16]);
// A NES 2.0 RAM size field: the n for 64 << n bytes (0 for none).
uint8_t NesSizeShift(uint32_t bytes);

// The NES dialog's two operations, run on its worker (or the terminal's). They
// read the dialog's controls by number and the cartridge as `verify` asks.
bool NesAnalyzeOperation(JobContext& ctx, VerifyRequest verify);
bool NesSaveOperation(JobContext& ctx, VerifyRequest verify);
Job NesAnalyzeJob(VerifyRequest verify);
Job NesSaveJob(VerifyRequest verify);

}  // namespace ostrel
