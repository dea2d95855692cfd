// Restore-file handling: the bench's save= file reader and the SNES and Game Boy
// static RAM restores, fed arbitrary file contents.
#include "FakeHost.h"
#include "FuzzSupport.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbSram.h"
#include "files/JobFile.h"
#include "sim/SaveFile.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesSram.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  sim::Bench& bench = fuzz::TheBench();
  const std::string path = fuzz::InputFile("restore", data + 1, size - 1);
  std::string error;
  // The save= reader for RAM sizes the bench's boards have.
  static const size_t kRamSizes[] = {0, 512, 2048, 8192};
  sim::SaveFileImage save;
  const size_t ram = kRamSizes[data[0] & 3];
  if (sim::ReadSaveFile(path, ram, save, error)) {
    FUZZ_CHECK(!save.existed || save.ram.size() == ram);
    FUZZ_CHECK(save.footer.empty() || save.footer.size() == 48 || save.footer.size() == 44);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  // The restore jobs' part: the file read into a small battery RAM.
  testing::FakeHost host;
  JobFile file;
  // Small boards, made once: what the RAM held before does not matter here.
  static std::shared_ptr<sim::Extension> snes, gb;
  if (!snes) {
    FUZZ_CHECK(bench.Apply("snes:demo,rom=32,ram=2", error));
    snes = bench.Plugged();
    FUZZ_CHECK(bench.Apply("gb:demo,rom=32,ram=2", error));
    gb = bench.Plugged();
  }
  if (data[0] & 4) {
    bench.Plug(snes);
    SnesHeader[0] = 0;
    host.SetText(IDC_SNES_SRAM_FILE, path);
    FUZZ_CHECK(file.Open(path, "rb"));
    SnesRestoreSram(host, file);
  } else {
    bench.Plug(gb);
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetText(IDC_GB_SRAM_FILE, path);
    FUZZ_CHECK(file.Open(path, "rb"));
    GbRestoreSram(host, file);
  }
  file.Close();
  return 0;
}
