#include "snes/SnesDump.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <zlib.h>

#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "worker/VerifyRequest.h"
#include "checks/Verdict.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"

namespace ostrel {
namespace {

bool FileFailure(OperationHost& dialog, const std::string& name, const std::string& why) {
  dialog.MessageBox(FileProblemText(name, why), kSnesFileErrorCaption, BoxKind::Error);
  return false;
}

// Called at once after the write that failed, whose errno says why.
bool WriteFailure(OperationHost& dialog) {
  const std::string why = WriteProblem(errno);
  return FileFailure(dialog, dialog.ControlText(IDC_SNES_IMAGE_FILE), why);
}

}  // namespace

uint32_t SnesRomAddress(uint32_t offset, SnesMap map) {
  switch (map) {
    case SnesMap::HiRom: return offset;
    // The first 4 MB answer in banks 0xC0-0xFF, the rest in banks 0x40-0x7F.
    case SnesMap::ExHiRom: return offset < 0x400000 ? (0xC00000 | offset) : offset;
    case SnesMap::LoRom: break;
  }
  return SnesRomAddress(offset, false);
}

SnesUpperHalf::SnesUpperHalf(size_t half, Sink sink) : half_(half), sink_(std::move(sink)) {}

uint64_t SnesUpperHalf::BlockHash(const uint8_t* block) {
  const auto n = static_cast<uInt>(kBlock);
  return uint64_t{crc32(0, block, n)} << 32 | adler32(1, block, n);
}

bool SnesUpperHalf::Flush() {
  if (pending_.empty()) return true;
  const bool ok = sink_(pending_.data(), pending_.size());
  pending_.clear();
  return ok;
}

bool SnesUpperHalf::Add(const uint8_t* data, size_t size) {
  for (size_t at = 0; at < size; at += kBlock) {
    const uint8_t* block = data + at;
    const size_t offset = hashes_.size() * kBlock;
    if (offset == 0) first_ = block[0];
    if (oneValue_)
      oneValue_ = std::all_of(block, block + kBlock, [this](uint8_t b) { return b == first_; });
    hashes_.push_back(BlockHash(block));
    const size_t index = hashes_.size() - 1;
    const size_t quarter = half_ / 4 / kBlock;
    // Each block against the one a quarter and a half of the half before it.
    if (offset >= half_ / 4) quarterRepeats_ = quarterRepeats_ && hashes_[index] == hashes_[index - quarter];
    if (offset >= half_ / 2) halfRepeats_ = halfRepeats_ && hashes_[index] == hashes_[index - 2 * quarter];
    // A block is held only while it may turn out to be a repeat; the rest of the
    // image is written as it comes.
    bool hold = false;
    if (offset >= half_ / 2) {
      hold = quarterRepeats_ || halfRepeats_;
    } else if (offset >= half_ / 4) {
      hold = quarterRepeats_;
    }
    if (!hold) {
      if (!quarterRepeats_ && !halfRepeats_ && !Flush()) return false;
      if (!quarterRepeats_ && offset < half_ / 2 && !Flush()) return false;
      // Held blocks of the second quarter are in the image once only a half can repeat.
      if (!sink_(block, kBlock)) return false;
      continue;
    }
    if (!quarterRepeats_ && offset >= half_ / 2 && pendingFrom_ < half_ / 2) {
      // The second quarter is in the image after all: written, the rest stays held.
      const size_t keep = offset - half_ / 2;
      const size_t out = pending_.size() - keep;
      if (!sink_(pending_.data(), out)) return false;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(out));
      pendingFrom_ = half_ / 2;
    }
    if (pending_.empty()) pendingFrom_ = offset;
    pending_.insert(pending_.end(), block, block + kBlock);
  }
  return true;
}

bool SnesUpperHalf::Finish(size_t& chip) {
  const bool complete = hashes_.size() * kBlock == half_;
  // A half of one byte value is filler, not the repeats of a chip.
  if (!complete || oneValue_) {
    chip = hashes_.size() * kBlock;
    return Flush();
  }
  if (quarterRepeats_) {
    chip = half_ / 4;
  } else if (halfRepeats_) {
    chip = half_ / 2;
    // Only the repeats are still held.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(half_ / 2 - pendingFrom_));
  } else {
    chip = half_;
    return Flush();
  }
  pending_.clear();
  return true;
}

size_t SnesUpperChipBytes(const std::vector<uint8_t>& upper) {
  size_t written = 0;
  SnesUpperHalf half(upper.size(), [&](const uint8_t*, size_t n) {
    written += n;
    return true;
  });
  size_t chip = 0;
  if (!half.Add(upper.data(), upper.size()) || !half.Finish(chip) || written != chip) return 0;
  return chip;
}

uint32_t SnesRomAddress(uint32_t offset, bool hiRom) {
  if (hiRom) return offset;
  const uint32_t bank = offset >> 15;
  const uint32_t upperHalf = (bank & 0x70) == 0x70 ? 0x8000 : 0;
  return (bank << 16) | upperHalf | (offset & 0x7FFF);
}

namespace {

// Re-read bytes of the running dump and their lines, shown after each chunk.
struct Rereads {
  int bytes = 0;
  std::vector<std::string> lines;
};

std::string Where(uint32_t address) {
  return Format("Address 0x%06X", address);
}

bool Unsettled(OperationHost& dialog, uint32_t address, const SettledByte& s) {
  dialog.AppendToPane(IDC_SNES_STATUS, UnsettledLine(Where(address), s));
  return false;
}

// One pass over the image offsets [begin, end) into `bytes`, a dot per 4 kB of
// addresses. With Verify x2 each byte is read twice and a pair that differs is
// settled by re-reads. False after the line of a byte that never settled.
bool ReadPass(OperationHost& dialog, uint32_t begin, uint32_t end, SnesMap map, int level,
              std::vector<uint8_t>& bytes, Rereads& rereads, RunVerdict& verdict) {
  bytes.resize(end - begin);
  for (uint32_t offset = begin; offset < end; ++offset) {
    const uint32_t address = SnesRomAddress(offset, map);
    if ((address & 0xFFF) == 0) dialog.AppendToPane(IDC_SNES_STATUS, ".");
    uint8_t byte = SnesReadByte(address);
    if (level == kVerifyTwice) {
      const uint8_t again = SnesReadInPlace();
      if (again != byte) {
        SettledByte settled = SettleByte({byte, again}, [&] { return SnesReadByte(address); });
        verdict.NoteReread(0, settled);
        if (!settled.settled) return Unsettled(dialog, address, settled);
        ++rereads.bytes;
        rereads.lines.push_back(SettledLine(Where(address), settled));
        byte = settled.value;
      }
    }
    bytes[offset - begin] = byte;
    dialog.AdvanceProgress(1);
  }
  return true;
}

}  // namespace

bool SnesDumpRom(OperationHost& dialog, JobFile& image, VerifyRequest verify) {
  const int status = IDC_SNES_STATUS;
  RunVerdict verdict(SnesEdge(), IDC_SNES_STATUS);
  if (!SnesBeginOperation(dialog, verdict, false)) return false;
  SnesAnalyze(dialog);
  if (!SnesChipAllowsAccess(dialog)) return false;
  const int code = SnesRomSizeCode();
  if (code > kSnesMaxRomSizeCode) {
    dialog.AppendToPane(status, Format("ROM size code %d is beyond any SNES cartridge (over 8 MB): "
                                       "the header was misread, nothing is dumped.\r\n",
                                       code));
    return false;
  }
  const int level = verify.level;
  const SnesMap map = SnesCurrentMap();
  // Cartridges under 512 kB (256 kB is common) are one short chunk, not none.
  const uint32_t romBytes = SnesPowerKb(code) * 1024;
  const uint32_t chunks = (romBytes + kSnesChunkBytes - 1) / kSnesChunkBytes;
  // Each chunk is read, then verified: two passes over the ROM, taken chunk by chunk.
  dialog.SetProgressTotal(int64_t{romBytes} * (level == kVerifyNone ? 1 : 2));

  SnesSetCommandBits(kSnesReadRom);
  DumpWatch watch(image);
  ImageChecks checks;
  uint32_t sum = 0;
  Rereads rereads;
  std::vector<uint8_t> first, second;
  // From 1 MB on, the upper half of the window is held until it is known whether
  // it is one chip or the repeats of a smaller second chip.
  const uint32_t half = romBytes >= 0x100000 ? romBytes / 2 : romBytes;
  SnesUpperHalf upper(half, [&image](const uint8_t* data, size_t size) { return image.Write(data, size); });
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    dialog.AppendToPane(status, Format("Reading chunk %ld\r\n", static_cast<long>(chunk)));
    dialog.ProgressPass(kReadingPass, romBytes);
    const uint32_t begin = chunk * kSnesChunkBytes;
    const uint32_t end = std::min(romBytes, (chunk + 1) * kSnesChunkBytes);
    if (!ReadPass(dialog, begin, end, map, level, first, rereads, verdict)) return false;
    dialog.AppendToPane(status, "\r\n");
    if (level != kVerifyNone) {
      // The chunk is compared byte by byte and settled before any of it is written.
      dialog.AppendToPane(status, Format("Verifying chunk %ld\r\n", static_cast<long>(chunk)));
      dialog.ProgressPass(kVerifyingPass, romBytes);
      if (!ReadPass(dialog, begin, end, map, level, second, rereads, verdict)) return false;
      dialog.AppendToPane(status, "\r\n");
      BlockCheck check = SettleBlock(
          first, second, [&](size_t i) { return SnesReadByte(SnesRomAddress(begin + uint32_t(i), map)); },
          [&](size_t i, const SettledByte& s) {
            verdict.NoteReread(0, s);
            rereads.lines.push_back(SettledLine(Where(SnesRomAddress(begin + uint32_t(i), map)), s));
          });
      rereads.bytes += check.rereadBytes;
      if (!check.settled)
        return Unsettled(dialog, SnesRomAddress(begin + uint32_t(check.failedIndex), map), check.failed);
    }
    for (const std::string& line : rereads.lines) dialog.AppendToPane(status, line);
    rereads.lines.clear();
    for (uint8_t byte : first) sum += byte;
    checks.Add(first);
    const bool written = begin >= half ? upper.Add(first.data(), first.size())
                                       : first.empty() || image.Write(first.data(), first.size());
    if (!written) return WriteFailure(dialog);
  }
  if (half < romBytes) {
    size_t chip = 0;
    if (!upper.Finish(chip)) return WriteFailure(dialog);
    if (chip < half)
      dialog.AppendToPane(status, Format("Two ROM chips: the upper %u kB repeat a %u kB chip, so the image holds "
                                         "the real %u kB\r\n",
                                         unsigned(half / 1024), unsigned(chip / 1024), unsigned((half + chip) / 1024)));
  }
  checks.Finish();
  if (!image.Seal()) return WriteFailure(dialog);
  if (rereads.bytes > 0) dialog.AppendToPane(status, RereadCountLine(rereads.bytes));
  if (level == kVerifyNone) dialog.AppendToPane(status, kNotVerifiedLine);
  verdict.Describe("SNES", SnesMapName(map), SnesCartridgeName());
  verdict.NoteReport(dialog, status, AppendDumpReport(dialog, status, watch, DumpKind::Rom));

  const unsigned expected = SnesHeaderChecksum();
  const unsigned got = sum & 0xFFFF;
  if (expected == got) {
    dialog.AppendToPane(status, "Checksum OK!\r\n");
  } else {
    verdict.Add(dialog, status,
                {FindingKind::Checksum, Format("Warning: checksum is wrong (waiting for %X, got %X)", expected, got),
                 {SnesEdge().dataBus[0] + ": the ROM does not add up to the checksum of its header"}});
  }
  ImageView view;
  view.what = "the ROM";
  view.address = [map](int bit) { return SnesRomOffsetBit(bit, map); };
  view.mustVary.push_back({0, map == SnesMap::LoRom ? 0x8000u : 0x10000u, "bank 0"});
  verdict.CheckRom(dialog, status, checks, view);
  SnesCheckHeaderAtEnd(dialog, verdict);
  verdict.Close(dialog, status, &image, true);
  return true;
}

bool SnesSaveOpening(JobContext& ctx) {
  return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, IDC_SNES_IMAGE_FILE, "smc"));
}

Job SnesSaveJob(VerifyRequest verify) {
  return {SnesSaveOpening, [verify](JobContext& ctx) {
            const std::string name = EnsureExtension(ctx.host, IDC_SNES_IMAGE_FILE, "smc");
            std::string why;
            switch (OpenOutputFile(ctx, name, IDC_SNES_STATUS, why)) {
              case OutputOpen::Opened: break;
              case OutputOpen::Declined: return false;
              case OutputOpen::Failed: return FileFailure(ctx.host, name, why);
            }
            return SnesDumpRom(ctx.host, ctx.file, verify);
          }};
}

}  // namespace ostrel
