#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/CartridgeEdge.h"
#include "sim/Extension.h"
#include "sim/NesImage.h"
#include "sim/NesMapper.h"

namespace ostrel::sim {

// The NES extension with a cartridge in it. The card's first 8255 drives the
// address (port A low byte, port B high byte) and exchanges program data on port
// C; the second 8255 exchanges character data on port B and drives the control
// lines on port C: bit 0 CHR_RD, 1 CHR_WR, 2 PRG_SEL (all active low), 3 CPU_RW,
// 4 CPU_CLK. The cartridge answers as the boards do: program ROM (A0-A14) while
// PRG_SEL is low and CPU_RW high, character memory (A0-A12, enabled by A13 low)
// while CHR_RD is low; character RAM is written whenever CHR_WR is low; the mapper's registers latch
// on the board's own edge, whatever moves the lines (a mode word's simultaneous
// drop of every control line included). The board's battery keeps its
// battery-backed RAM (and a Namco 163's own 128 bytes) while the cartridge is out:
// with a save file it is loaded from there and written back to it.
class NesExtension final : public Extension {
 public:
  // An empty extension (no cartridge) reads as the pull-ups.
  NesExtension() = default;
  explicit NesExtension(NesImage image);

  std::string Describe() const override;
  void LinesChanged(const CardLines& before, const CardLines& after) override;
  Drive DriveLines(int reg, const CardLines& lines) override;
  uint64_t StrayWrites() const override { return stray_.load(); }
  bool SetCartridgeFaults(const CartridgeFaults& faults) override;
  // Writes the battery-kept memory back to the save file when it changed.
  bool Persist(std::string& error) override;

  bool HasCartridge() const { return mapper_ != nullptr; }
  const NesImage& Image() const { return image_; }
  // The board's name, with the wiring the bench holds for it ("MMC1 (SOROM)").
  std::string BoardName() const;
  // Character memory as it stands (ROM, or RAM with what has been written).
  const std::vector<uint8_t>& Chr() const { return chr_; }
  // The battery-backed work RAM as it stands, every page in the save file's order
  // (a Bandai board's serial EEPROM: its cells; empty on a board without one).
  const std::vector<uint8_t>& PrgRam() const { return prgRam_; }
  // The work RAM chip without a battery (SOROM's first chip; empty without one).
  const std::vector<uint8_t>& WorkRam() const { return workRam_; }
  // The mapper chip's own RAM (a Namco 163's 128 bytes; empty on other boards).
  const std::vector<uint8_t>& ChipRam() const;
  // Write cycles that reached the work RAM chip without a battery.
  uint64_t WorkRamWrites() const { return workRamWrites_.load(); }
  // What the battery keeps, as a save file holds it: PrgRam, then the chip RAM
  // when the board has the battery (empty when the battery keeps nothing).
  std::vector<uint8_t> SaveBytes() const;
  // Keeps the battery memory in `path` from now on: loaded now when the file is
  // there (it must be exactly SaveBytes' size), written back by Persist. False with
  // `error` set when the file cannot be taken or the board keeps nothing.
  bool UseSaveFile(const std::string& path, std::string& error);
  const std::string& SavePath() const { return savePath_; }

 private:
  // CPU A0-A14 and PA0-PA13 as the cartridge sees them.
  uint16_t Cpu(const CardLines& l) const;
  uint16_t Picture(const CardLines& l) const;
  // What the cartridge drives on its program and picture data buses.
  Drive ProgramData(uint8_t control, uint16_t cpu) const;
  Drive PictureData(uint8_t control, uint16_t picture) const;
  // Whether a RAM answers at `picture`: the character RAM, or the RAM a board
  // carries beside its ROM.
  bool ChrRamAt(uint16_t picture) const;

  // The work RAM cell at `at` in the board's work RAM space (battery-backed chips
  // first, then the volatile one), or nullptr past it.
  uint8_t* RamCell(int32_t at);
  const uint8_t* RamCell(int32_t at) const;
  void LoadSaveBytes(const std::vector<uint8_t>& bytes);

  NesImage image_;
  NesBoardSize board_;
  std::vector<uint8_t> chr_;
  std::vector<uint8_t> prgRam_;
  std::vector<uint8_t> workRam_;
  std::unique_ptr<NesMapper> mapper_;
  std::vector<uint8_t>* chipRam_ = nullptr;  // inside mapper_
  std::atomic<uint64_t> stray_{0};
  std::atomic<uint64_t> workRamWrites_{0};
  CartridgeEdge edge_;
  mutable std::mutex mutex_;
  std::string savePath_;
  std::optional<std::vector<uint8_t>> persisted_;  // what the save file holds now
};

// What the board of a cartridge is made of, as its banking logic sees it.
NesBoardSize NesCartridgeBoard(const NesImage& image);

// Preset: "nes:FILE.nes", "nes:demo[:MAPPER]" (demo options prg=KB, chr=KB|ram,
// sub=N for the board's wiring, wram=KB battery RAM, ram=KB RAM without a
// battery), both with save=FILE for what the battery keeps, or "nes:none" (the
// extension without a cartridge).
std::shared_ptr<Extension> MakeNesExtension(const std::string& arg,
                                            const std::map<std::string, std::string>& options,
                                            std::string& error);

}  // namespace ostrel::sim
