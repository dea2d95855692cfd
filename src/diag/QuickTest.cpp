#include "diag/QuickTest.h"

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"
#include "core/Settings.h"
#include "text/Format.h"
#include "worker/Stop.h"

namespace ostrel {

uint8_t Reverse8(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (v & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
  return r;
}

uint8_t Reverse4(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 4; ++i)
    if (v & (1u << i)) r = static_cast<uint8_t>(r | (0x8u >> i));
  return r;
}

namespace {

enum class Drive {
  Port,     // write v to the driven port
  PortHigh, // write v << 4 to the driven port
  BitSet,   // set/reset word on the driven chip's control register, line n
};
enum class Readback {
  Reverse8,     // reverse8(read)
  Reverse4High, // reverse4(read >> 4)
  Reverse4Low,  // reverse4(read & 0x0F)
};

struct TestStep {
  int number;
  int prepareReg;  // written with 0 before the steps, or -1
  Drive drive;
  int driveReg;    // port, or control register for BitSet
  Readback readback;
  int readReg;
  int firstLine;   // BitSet: n of the first step
  int steps;       // 8 or 4
};

// The ten loopback tests, in order. Control words are set around them in Run().
constexpr TestStep kTests[] = {
    {1, -1, Drive::Port, OUTPUT_BUFFER, Readback::Reverse8, PPI_B_PORT_A, 0, 8},
    {2, -1, Drive::Port, PPI_B_PORT_B, Readback::Reverse8, PPI_B_PORT_C, 0, 8},
    {3, -1, Drive::Port, PPI_A_PORT_A, Readback::Reverse8, PPI_A_PORT_B, 0, 8},
    {4, -1, Drive::Port, PPI_A_PORT_C, Readback::Reverse4High, PPI_A_PORT_C, 0, 4},
    {5, PPI_A_PORT_C, Drive::BitSet, PPI_A_CONTROL, Readback::Reverse4High, PPI_A_PORT_C, 0, 4},
    {6, PPI_A_PORT_C, Drive::Port, PPI_B_PORT_C, Readback::Reverse8, PPI_B_PORT_B, 0, 8},
    {7, PPI_B_PORT_C, Drive::BitSet, PPI_B_CONTROL, Readback::Reverse8, PPI_B_PORT_B, 0, 8},
    {8, -1, Drive::Port, PPI_A_PORT_B, Readback::Reverse8, PPI_A_PORT_A, 0, 8},
    {9, -1, Drive::PortHigh, PPI_A_PORT_C, Readback::Reverse4Low, PPI_A_PORT_C, 0, 4},
    {10, PPI_A_PORT_C, Drive::BitSet, PPI_A_CONTROL, Readback::Reverse4Low, PPI_A_PORT_C, 4, 4},
};

uint8_t ReadBack(Readback how, int reg) {
  uint8_t raw = static_cast<uint8_t>(CardRead(reg));
  switch (how) {
    case Readback::Reverse8: return Reverse8(raw);
    case Readback::Reverse4High: return Reverse4(static_cast<uint8_t>(raw >> 4));
    case Readback::Reverse4Low: return Reverse4(static_cast<uint8_t>(raw & 0x0F));
  }
  return raw;
}

void Pause() { OpDelay(TheSettings().PulsateDelay.load()); }

}  // namespace

bool QuickTest::Run(JobContext& ctx) {
  OperationHost& host = ctx.host;
  int totalErrors = 0;
  for (const TestStep& test : kTests) {
    const char* dashes = test.number < 10 ? "--------------------------------" : "---------------------------------";
    host.AppendToPane(IDC_QUICKTEST_PANE,
                      Format("%s\r\nPerforming Test %d...\r\n%s\r\n", dashes, test.number, dashes));
    if (test.number == 1) {
      CardWrite(PPI_B_CONTROL, ppi::kModeAInBOutCIn);
      CardWrite(PPI_A_CONTROL, ppi::kModeAOutBInCUpperIn);
    }
    if (test.prepareReg >= 0) CardWrite(test.prepareReg, 0);
    int errors = 0;
    for (int step = 0; step < test.steps; ++step) {
      uint8_t v = static_cast<uint8_t>(1u << step);
      int line = test.firstLine + step;
      switch (test.drive) {
        case Drive::Port: CardWrite(test.driveReg, v); break;
        case Drive::PortHigh: CardWrite(test.driveReg, static_cast<uint8_t>(v << 4)); break;
        case Drive::BitSet: CardWrite(test.driveReg, ppi::BitSet(line)); break;
      }
      uint8_t got = ReadBack(test.readback, test.readReg);
      if (got != v) {
        ++errors;
        host.AppendToPane(IDC_QUICKTEST_PANE, Format("ERROR --> Expected: 0x%02X - Got: 0x%02X\r\n", v, got));
      }
      if (test.drive == Drive::BitSet) CardWrite(test.driveReg, ppi::BitReset(line));
      Pause();
    }
    totalErrors += errors;
    if (errors == 0)
      summary_ += Format("Test %d passed!\r\n", test.number);
    else
      summary_ += Format("Test %d had %d error%s.\r\n", test.number, errors, errors > 1 ? "s" : "");
    if (test.number == 5) {
      CardWrite(PPI_B_CONTROL, ppi::kModeAInBInCOut);
      CardWrite(PPI_A_CONTROL, ppi::kModeAInBOutCLowerIn);
    }
  }
  host.AppendToPane(IDC_QUICKTEST_PANE, "\r\n------------------\r\nSummary...\r\n------------------\r\n");
  host.AppendToPane(IDC_QUICKTEST_PANE, summary_);
  if (totalErrors > 0) {
    host.AppendToPane(IDC_QUICKTEST_PANE,
                      Format("\r\nThe card failed the Quick Test with %d error%s (is the Test connector "
                             "attached?).\r\n",
                             totalErrors, totalErrors > 1 ? "s" : ""));
    host.NoteDoubtful();
  } else {
    host.AppendToPane(IDC_QUICKTEST_PANE,
                      "\r\nThe card passed the Quick Test: every line of both 8255s and the latch answered.\r\n");
  }
  return true;
}

}  // namespace ostrel
