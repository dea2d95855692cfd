#pragma once
// Shared set-up of the NES tests: a bench with the NES extension and a cartridge
// built in the test, the NES dialog's controls as the dialog opens them, and
// decoders that turn a port trace back into the bus cycles it carried.
#include <memory>
#include <utility>
#include <vector>

#include "FakeHost.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"
#include "text/Format.h"
#include "sim/NesExtension.h"
#include "sim/NesImage.h"

namespace ostrel::testing {

class NesBench {
 public:
  explicit NesBench(sim::NesImage image) : fixture_("none") {
    extension_ = std::make_shared<sim::NesExtension>(std::move(image));
    fixture_.Bench().Plug(extension_);
    fixture_.trace.Clear();
  }
  NesBench() : NesBench(sim::MakeNesDemo(0, 32, 8)) {}
  // An extension of the test's own making (a fault injector).
  explicit NesBench(std::shared_ptr<sim::Extension> extension) : fixture_("none") {
    fixture_.Bench().Plug(std::move(extension));
  }

  sim::NesExtension& Extension() { return *extension_; }
  sim::BusTrace& Trace() { return fixture_.trace; }
  BenchFixture& Fixture() { return fixture_; }
  // Dumps read hundreds of thousands of bytes; keep the trace out of their way.
  void Untraced() { fixture_.Card().SetTrace(nullptr); }

 private:
  BenchFixture fixture_;
  std::shared_ptr<sim::NesExtension> extension_;
};

// The NES dialog's controls as it opens: mapper `mapper`, every box "??" but the
// video memory box, which opens on "   VROM" (the tests choose).
inline void SetNesBoxes(FakeHost& host, int mapper, const char* video = kNesVideoUnknown) {
  for (const NesMapperItem& item : NesMapperCatalogue())
    if (item.number == mapper) host.SetText(IDC_NES_MAPPER, item.itemText);
  host.SetText(IDC_NES_PRG_BANKS, kNesUnknown);
  host.SetText(IDC_NES_PRG_BANK_SIZE, kNesUnknown);
  host.SetText(IDC_NES_CHR_BANKS, kNesUnknown);
  host.SetText(IDC_NES_CHR_BANK_SIZE, kNesUnknown);
  host.SetText(IDC_NES_VIDEO_MEMORY, video);
  host.SetText(IDC_NES_MIRRORING, kNesHorizontal);
  host.SetChecked(IDC_NES_INES, true);
}

// The boxes for the 16 kB NROM demo: one program bank of 16 kB and one character
// bank, saved as `file`.
inline void SetOneBankNrom(FakeHost& host, const char* file) {
  SetNesBoxes(host, 0, kNesVideoRom);
  host.SetText(IDC_NES_PRG_BANKS, "1");
  host.SetText(IDC_NES_PRG_BANK_SIZE, "16");
  host.SetText(IDC_NES_CHR_BANKS, "1");
  host.SetText(IDC_NES_FILENAME, file);
}

// Runs `job` as the NES dialog runs its operation `code` (Analyze, Save); true when
// it finished.
inline bool RunNesJob(FakeHost& host, int code, Job job) {
  OperationHarness harness(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  return harness.Run(code, std::move(job));
}

// The size boxes filled in for `image`: its program ROM in banks of `prgBankKb`,
// its character ROM in banks of `chrBankKb` (one bank where it has character RAM).
inline void SetNesSizes(FakeHost& host, const sim::NesImage& image, int prgBankKb, int chrBankKb) {
  host.SetText(IDC_NES_PRG_BANKS, Format("%zu", image.prg.size() / 1024 / size_t(prgBankKb)));
  host.SetText(IDC_NES_PRG_BANK_SIZE, Format("%d", prgBankKb));
  host.SetText(IDC_NES_CHR_BANKS,
               image.ChrRam() ? "1" : Format("%zu", image.chr.size() / 1024 / size_t(chrBankKb)));
  host.SetText(IDC_NES_CHR_BANK_SIZE, Format("%2d", chrBankKb));
  host.SetText(IDC_NES_VIDEO_MEMORY, image.ChrRam() ? kNesVideoRam : kNesVideoRom);
}

// A real program ROM keeps a reset stub in every bank: each 8 kB unit ends with NMI,
// reset and IRQ vectors into 0x8000-0xFFFF. Sets their high bytes' top bit in a
// ROM filled with random bytes.
inline void PutNesVectors(std::vector<uint8_t>& prg) {
  for (size_t end = 0x2000; end <= prg.size(); end += 0x2000)
    for (size_t high = end - 5; high < end; high += 2) prg[high] = static_cast<uint8_t>(prg[high] | 0x80);
}

inline constexpr uint16_t kBase = 0x300;

struct BusWrite {
  uint32_t address;
  uint8_t value;
  bool operator==(const BusWrite&) const = default;
};
inline void PrintTo(const BusWrite& w, std::ostream* os) { *os << Format("%04X <- %02X", w.address, w.value); }

// The write cycles in a trace, decoded by following the lines the card drives: the
// address ports, the program data port, the control port's selects, CPU_RW and the
// clock. A write leaves out a port that already holds its value, so each cycle takes
// its address from what the ports hold then (a mode word sets a chip's outputs to 0;
// the lines it drops are the set-up's and open no cycle).
//   'P' a program write: the program select falls while CPU_RW is low;
//   'L' a write below the program ROM: the clock rises while CPU_RW is low and the
//       program select high;
//   'C' a character write: the character data port written while it is an output.
struct NesWriteCycle {
  char kind;
  BusWrite write;
};
inline std::vector<NesWriteCycle> NesWriteCycles(const std::vector<sim::BusAccess>& trace) {
  constexpr uint8_t kPrgSel = 0x04, kCpuRw = 0x08, kClock = 0x10;
  uint8_t high = 0, low = 0, data = 0, control = 0xFF;
  bool chrOut = false;
  std::vector<NesWriteCycle> out;
  for (const sim::BusAccess& a : trace) {
    if (!a.write) continue;
    const int reg = a.port - kBase;
    uint8_t next = control;
    switch (reg) {
      case 0: low = a.value; break;
      case 1: high = a.value; break;
      case 2: data = a.value; break;
      case 3:
        if (a.value & 0x80) high = low = data = 0;
        break;
      case 5:
        if (chrOut) out.push_back({'C', {uint32_t(high << 8 | low), a.value}});
        break;
      case 6: next = a.value; break;
      case 7:
        if (a.value & 0x80) {
          next = 0;
          chrOut = !(a.value & 0x02);
        } else {
          const uint8_t bit = uint8_t(1u << ((a.value >> 1) & 7));
          next = uint8_t((a.value & 1) ? control | bit : control & ~bit);
        }
        break;
      default: break;
    }
    // A mode word's reset of every line is the set-up's, not a cycle.
    const bool modeWord = reg == 7 && (a.value & 0x80);
    const bool rwLow = !modeWord && !(next & kCpuRw);
    if (rwLow && (control & kPrgSel) && !(next & kPrgSel)) out.push_back({'P', {uint32_t(high << 8 | low), data}});
    if (rwLow && (next & kPrgSel) && !(control & kClock) && (next & kClock))
      out.push_back({'L', {uint32_t(high << 8 | low), data}});
    control = next;
  }
  return out;
}

inline std::vector<BusWrite> NesWritesOf(char kind, const std::vector<sim::BusAccess>& trace) {
  std::vector<BusWrite> out;
  for (const NesWriteCycle& c : NesWriteCycles(trace))
    if (c.kind == kind) out.push_back(c.write);
  return out;
}
inline std::vector<BusWrite> ProgramWrites(const std::vector<sim::BusAccess>& trace) {
  return NesWritesOf('P', trace);
}
inline std::vector<BusWrite> LowWrites(const std::vector<sim::BusAccess>& trace) { return NesWritesOf('L', trace); }
inline std::vector<BusWrite> CharacterWrites(const std::vector<sim::BusAccess>& trace) {
  return NesWritesOf('C', trace);
}

}  // namespace ostrel::testing
