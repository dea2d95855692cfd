// The NES extension's bus cycles. Address high byte on PPI_A_PORT_B, low byte on
// PPI_A_PORT_A, program data on PPI_A_PORT_C, character data on PPI_B_PORT_B and
// the control lines on PPI_B_PORT_C (CHR_RD, CHR_WR, PRG_SEL, CPU_RW, CPU_CLK in
// bits 0..4, bits 5..7 always 1).
#include "nes/NesBus.h"

#include <array>
#include <atomic>

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"
#include "core/Settings.h"
#include "nes/NesControls.h"
#include "ops/Format.h"
#include "ops/Reread.h"
#include "ops/Stop.h"
#include "ops/Verdict.h"

namespace ostrel {

namespace {

constexpr uint8_t kIdle = 0xFF;
constexpr uint8_t kReadProgram = 0xFB;
constexpr uint8_t kReadCharacter = 0xFE;
constexpr uint8_t kWriteStart = 0xEF;

struct RegWrite {
  int reg;
  uint8_t value;
};

// Port C bit set/reset words for the control lines.
constexpr uint8_t kChrRdLow = ppi::BitReset(0), kChrRdHigh = ppi::BitSet(0);
constexpr uint8_t kChrWrLow = ppi::BitReset(1), kChrWrHigh = ppi::BitSet(1);
constexpr uint8_t kPrgSelLow = ppi::BitReset(2), kPrgSelHigh = ppi::BitSet(2);
constexpr uint8_t kCpuRwLow = ppi::BitReset(3), kCpuRwHigh = ppi::BitSet(3);
constexpr uint8_t kCpuClkLow = ppi::BitReset(4), kCpuClkHigh = ppi::BitSet(4);
// Mode words.
constexpr uint8_t kBInputsCOut = ppi::kModeAInBInCOut, kBOutCOut = ppi::kModeAInBOutCOut,
                  kAOutCIn = ppi::kModeAOutBOutCIn, kAllOut = ppi::kModeAllOut;
// Ports A, B and the lower half of C inputs, the upper half of C an output: the
// CPU clock (bit 4) goes low while the other control lines float released.
constexpr uint8_t kBClockOnlyOut = ppi::kModeAInBInCLowerIn;

// A mode word of the second 8255 clears its port C: PRG_SEL and CPU_RW drop
// together, a write cycle on the lines. The mapper chips sample on a falling CPU
// clock, so the clock is brought low first, with every select released; after the
// word CPU_RW rises alone before the select is released, so a discrete latch
// (clocked by the rising select while CPU_RW is low) takes nothing either.
constexpr uint8_t kClockLowReleased = 0xEF;

// The same word drops CHR_WR: the address lines are parked with A13 set, where no
// character memory is enabled (PPU A13 is its chip enable).
constexpr uint8_t kParkHigh = 0x20;

// A job stopped halfway through a write cycle may have left PRG_SEL and CPU_RW
// low: CPU_RW goes up alone first. The second 8255 may still have its port C as
// inputs (lines floating high): the clock is lowered first with every select
// floating released; the first 8255's mode word (address to 0x0000) comes while
// the lines are released, then the address is parked before the second 8255's
// control port becomes an output again.
const std::array<RegWrite, 9> kSetup = {{
    {PPI_B_CONTROL, kCpuRwHigh},
    {PPI_B_CONTROL, kBClockOnlyOut},
    {PPI_A_CONTROL, kAOutCIn},
    {PPI_A_PORT_B, kParkHigh},
    {PPI_A_PORT_A, 0x00},
    {PPI_B_PORT_C, kClockLowReleased},
    {PPI_B_CONTROL, kBInputsCOut},
    {PPI_B_CONTROL, kCpuRwHigh},
    {PPI_B_PORT_C, kIdle},
}};

// The program write's strobes, after address and data are on the lines: CPU_RW
// low, select low, clock up, clock down (the mapper chips sample here), select
// up (the discrete latches load here), CPU_RW up, data port back to input, clock
// up again. The select goes low before the clock rises: a clock high with CPU_RW
// low and the select still high is a write cycle below 0x8000, and would reach the
// work RAM at 0x6000-0x7FFF (A13 and A14 set, as for 0xE000-0xFFFF).
const std::array<RegWrite, 8> kPrgStrobes = {{
    {PPI_B_CONTROL, kCpuRwLow},
    {PPI_B_CONTROL, kPrgSelLow},
    {PPI_B_CONTROL, kCpuClkHigh},
    {PPI_B_CONTROL, kCpuClkLow},
    {PPI_B_CONTROL, kPrgSelHigh},
    {PPI_B_CONTROL, kCpuRwHigh},
    {PPI_A_CONTROL, kAOutCIn},
    {PPI_B_CONTROL, kCpuClkHigh},
}};

// The writes below 0x8000, alone or in a run. The run opens with the clock low and
// every select released, then the data port driven; each write puts address and
// data, CPU_RW low (kept low through the run, as a CPU holds it over consecutive
// write cycles), clock up (the work RAM takes the byte while it is high), clock
// down (the mapper chips sample their registers here). The run ends with CPU_RW
// up, the data port back to input, the clock up again. The select stays high all
// through, and address and data only move with the clock low.
const std::array<RegWrite, 2> kLowWritesBegin = {{
    {PPI_B_PORT_C, kWriteStart},
    {PPI_A_CONTROL, kAllOut},
}};
const std::array<RegWrite, 3> kLowStrobes = {{
    {PPI_B_CONTROL, kCpuRwLow},
    {PPI_B_CONTROL, kCpuClkHigh},
    {PPI_B_CONTROL, kCpuClkLow},
}};
const std::array<RegWrite, 3> kLowWritesEnd = {{
    {PPI_B_CONTROL, kCpuRwHigh},
    {PPI_A_CONTROL, kAOutCIn},
    {PPI_B_CONTROL, kCpuClkHigh},
}};

const std::array<RegWrite, 7> kChrStrobes = {{
    {PPI_B_CONTROL, kChrWrLow},
    {PPI_B_CONTROL, kChrWrHigh},
    {PPI_B_PORT_C, kClockLowReleased},
    {PPI_A_PORT_B, kParkHigh},
    {PPI_B_CONTROL, kBInputsCOut},
    {PPI_B_CONTROL, kCpuRwHigh},
    {PPI_B_PORT_C, kIdle},  // a mode word clears the control port; release the lines again
}};

// A write that would leave its port as it is is left out (CardSet): the lines see the same
// states, with fewer accesses.
template <size_t N>
void Run(const std::array<RegWrite, N>& steps) {
  for (const RegWrite& s : steps) CardSet(s.reg, s.value);
}

void PutAddress(uint32_t address) {
  CardSet(PPI_A_PORT_B, static_cast<uint8_t>(address >> 8));
  CardSet(PPI_A_PORT_A, static_cast<uint8_t>(address));
}

int DataRegister(NesMemory memory) {
  return memory == NesMemory::Program ? PPI_A_PORT_C : PPI_B_PORT_B;
}

// A report stops the NES dialog's running operation; on its worker it does not return.
void Report(NesReader& reader, const std::string& text) {
  reader.failed = true;
  reader.dialog.AppendToPane(IDC_NES_STATUS, text);
  reader.dialog.SendFinished(true, reader.stopCode);
}

void NoteSettled(NesReader& reader, uint32_t address, NesMemory memory, const SettledByte& s) {
  ++reader.rereadBytes;
  reader.rereadLines.push_back(SettledLine(Format("Address 0x%06X", address), s));
  if (reader.verdict) reader.verdict->NoteReread(memory == NesMemory::Program ? 0 : 1, s);
}

// Set while the job's presence check found reads that settle late.
std::atomic<bool> gReadsTwice{false};

uint8_t ReadData(int reg) {
  if (gReadsTwice.load(std::memory_order_relaxed)) CardRead(reg);
  return static_cast<uint8_t>(CardRead(reg));
}

}  // namespace

void NesSetupPorts() {
  // Nothing is known of the ports here: every step is written.
  CardForgetPorts();
  for (const RegWrite& s : kSetup) CardWrite(s.reg, s.value);
  gReadsTwice.store(false, std::memory_order_relaxed);
}

void NesSetReadsTwice(bool twice) {
  gReadsTwice.store(twice, std::memory_order_relaxed);
}

uint8_t NesReadAgain(NesMemory memory) {
  return static_cast<uint8_t>(CardRead(DataRegister(memory)));
}

uint8_t NesReadDeselected() {
  CardSet(PPI_B_PORT_C, kWriteStart);  // clock low, every select released
  const uint8_t value = static_cast<uint8_t>(CardRead(PPI_A_PORT_C));
  CardSet(PPI_B_PORT_C, kReadProgram);
  return value;
}

uint8_t NesReadWorkDeselected(uint32_t address) {
  PutAddress(address);
  CardSet(PPI_B_PORT_C, kWriteStart);
  const uint8_t value = static_cast<uint8_t>(CardRead(PPI_A_PORT_C));
  CardSet(PPI_B_PORT_C, kIdle);
  return value;
}

void NesSelectRead(NesMemory memory) {
  switch (memory) {
    case NesMemory::Program: CardSet(PPI_B_PORT_C, kReadProgram); break;
    case NesMemory::Character: CardSet(PPI_B_PORT_C, kReadCharacter); break;
    default: break;
  }
}

int NesReadByte(NesReader& reader, uint32_t address, NesMemory memory) {
  PutAddress(address);
  int reg = DataRegister(memory);
  int first = ReadData(reg);
  if (reader.verifyLevel == kVerifyTwice) {
    OpDelay(TheSettings().PulsateDelay.load());
    int second = CardRead(reg);
    if (second != first) {
      SettledByte s = SettleByte({uint8_t(first), uint8_t(second)}, [&] { return NesReadOnce(address, memory); });
      if (!s.settled) {
        if (reader.verdict) reader.verdict->NoteReread(memory == NesMemory::Program ? 0 : 1, s);
        NesReportUnsettled(reader, address);
        return first;  // only when the stop request went to a dialog that runs nothing
      }
      NoteSettled(reader, address, memory, s);
      return s.value;
    }
  }
  return first;
}

uint8_t NesReadOnce(uint32_t address, NesMemory memory) {
  PutAddress(address);
  return ReadData(DataRegister(memory));
}

int NesSettledByte(uint32_t address, NesMemory memory) {
  SettledByte s = SettleByte({}, [&] { return NesReadOnce(address, memory); });
  return s.settled ? s.value : -1;
}

PresenceResult NesProbePresence(int samples, int vectorBytes) {
  PresenceProbe probe;
  probe.addresses = SpreadAddresses(0, 0x8000, samples - vectorBytes, vectorBytes);
  NesSelectRead(NesMemory::Program);
  probe.selected = [](uint32_t address) { return NesReadOnce(address, NesMemory::Program); };
  probe.again = [] { return NesReadAgain(NesMemory::Program); };
  probe.deselected = [] { return NesReadDeselected(); };
  return ProbePresence(probe);
}

void NesReportUnsettled(NesReader& reader, uint32_t address) {
  Report(reader, Format("\r\n\r\nError reading address 0x%06X\r\n", address));
}

void NesReadBlock(NesReader& reader, uint32_t length, NesMemory memory, std::vector<uint8_t>& bytes,
                  bool dots, uint32_t start) {
  bytes.resize(length);
  for (uint32_t i = 0; i < length; ++i) {
    if (dots && (i & 0xFF) == 0) reader.dialog.AppendToPane(IDC_NES_STATUS, ".");
    bytes[i] = static_cast<uint8_t>(NesReadByte(reader, start + i, memory));
    reader.dialog.AdvanceProgress(1);
  }
}

bool NesSettlePasses(NesReader& reader, std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                     NesMemory memory, uint32_t start) {
  BlockCheck check = SettleBlock(
      first, second, [&](size_t i) { return NesReadOnce(start + uint32_t(i), memory); },
      [&](size_t i, const SettledByte& s) { NoteSettled(reader, start + uint32_t(i), memory, s); });
  if (check.settled) return true;
  if (reader.verdict) reader.verdict->NoteReread(memory == NesMemory::Program ? 0 : 1, check.failed);
  NesReportUnsettled(reader, start + uint32_t(check.failedIndex));
  return false;
}

void NesFlushRereadLines(NesReader& reader) {
  for (const std::string& line : reader.rereadLines) reader.dialog.AppendToPane(IDC_NES_STATUS, line);
  reader.rereadLines.clear();
}

uint32_t NesChecksum(NesReader& reader, uint32_t start, uint32_t length, NesMemory memory) {
  NesSelectRead(memory);
  auto pass = [&](std::vector<uint8_t>& bytes) {
    bytes.resize(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(NesReadByte(reader, start + i, memory));
  };
  std::vector<uint8_t> first, second;
  pass(first);
  if (reader.verifyLevel == kVerifyOnce || reader.verifyLevel == kVerifyTwice) {
    pass(second);
    NesSettlePasses(reader, first, second, memory, start);
  }
  uint32_t sum = 0;
  for (uint8_t b : first) sum += b;
  return sum;
}

void NesWritePrg(uint32_t address, uint8_t value) {
  CardSet(PPI_B_PORT_C, kWriteStart);
  CardSet(PPI_A_CONTROL, kAllOut);
  PutAddress(address);
  CardSet(PPI_A_PORT_C, value);
  Run(kPrgStrobes);
}

void NesBeginLowWrites() {
  Run(kLowWritesBegin);
}

void NesWriteLowInRun(uint32_t address, uint8_t value) {
  PutAddress(address);
  CardSet(PPI_A_PORT_C, value);
  Run(kLowStrobes);
}

void NesEndLowWrites() {
  Run(kLowWritesEnd);
}

void NesWriteLow(uint32_t address, uint8_t value) {
  NesBeginLowWrites();
  NesWriteLowInRun(address, value);
  NesEndLowWrites();
}

void NesSelectWorkRead() {
  CardSet(PPI_B_PORT_C, kIdle);
}

uint8_t NesReadWork(uint32_t address) {
  return NesReadOnce(address, NesMemory::Program);
}

void NesTripChrLatch(uint32_t address) {
  CardSet(PPI_B_PORT_C, kIdle);
  PutAddress(address);
  CardSet(PPI_B_CONTROL, kChrRdLow);
  CardRead(PPI_B_PORT_B);
  CardSet(PPI_B_CONTROL, kChrRdHigh);
}

void NesWriteChr(uint32_t address, uint8_t value) {
  CardSet(PPI_B_PORT_C, kClockLowReleased);
  CardSet(PPI_A_PORT_B, kParkHigh);
  CardSet(PPI_B_CONTROL, kBOutCOut);
  CardSet(PPI_B_CONTROL, kCpuRwHigh);
  CardSet(PPI_B_PORT_C, kIdle);
  PutAddress(address);
  CardSet(PPI_B_PORT_B, value);
  Run(kChrStrobes);
}

const char* NesMemoryText(NesMemory memory) {
  return memory == NesMemory::Program ? "PRG" : "CHR";
}

}  // namespace ostrel
