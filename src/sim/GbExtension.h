#pragma once
// The Game Boy extension: a cartridge slot wired straight to the card. The first
// 8255's ports A and B carry address lines A0-A15, its port C the data lines D0-D7;
// port C of the second 8255 carries the write strobe (bit 0), the read enable (bit
// 1) and the static-RAM select (bit 2), all active low. The cartridge drives the
// data lines while the read enable is low: ROM and controller space always, the
// RAM at 0xA000-0xBFFF only while the RAM select is low too (and the controller
// has the RAM enabled). The RAM is written whenever write strobe and select are
// both low, with the lines as they stand; the controller's registers latch on the
// rising write strobe.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/CartridgeEdge.h"
#include "sim/Extension.h"
#include "sim/GbCartridge.h"
#include "sim/SaveFile.h"

namespace ostrel::sim {

class GbExtension final : public Extension {
 public:
  // `cartridge` may be null (an empty slot). With `savePath`, the cartridge's
  // battery RAM is written there by Persist.
  // `save` is what LoadGbSaveFile found there: its clock footer goes back out behind
  // the RAM, and a RAM that still holds what the file holds is not written again.
  explicit GbExtension(std::unique_ptr<GbCartridge> cartridge, std::string savePath = {},
                       const SaveFileImage& save = {});

  std::string Describe() const override;
  void LinesChanged(const CardLines& before, const CardLines& after) override;
  Drive DriveLines(int reg, const CardLines& lines) override;
  bool Persist(std::string& error) override;
  uint64_t StrayWrites() const override;
  bool SetCartridgeFaults(const CartridgeFaults& faults) override;

  // For the bench window and tests; not while a job runs on the card.
  GbCartridge* Cartridge() { return cartridge_.get(); }

 private:
  // A0-A15 as the cartridge sees them.
  uint16_t Seen(const CardLines& lines) const;
  // What the cartridge drives on the data lines with its address lines at
  // `address` and the control lines as they stand; nothing while the read enable
  // is high. With the lock held.
  Drive CartridgeDrive(uint16_t address, const CardLines& lines) const;
  // The byte the cartridge's chips see on the data lines: the card's driven bits,
  // the cartridge's where it drives, pull-ups elsewhere. With the lock held.
  uint8_t DataOn(const CardLines& lines) const;

  mutable std::mutex mutex_;
  uint64_t stray_ = 0;
  std::unique_ptr<GbCartridge> cartridge_;
  std::string savePath_;
  std::vector<uint8_t> footer_;
  std::optional<std::vector<uint8_t>> persisted_;  // the RAM image the file holds now
  CartridgeEdge edge_;
};

// Reads a save file into the cartridge's battery RAM. A missing file leaves the RAM
// as it is (a fresh battery); false with `error` set when the file is no regular
// file, cannot be read or has a size other than the RAM's (plus a clock footer).
bool LoadGbSaveFile(GbCartridge& cartridge, const std::string& path, std::string& error,
                    SaveFileImage* save = nullptr);

}  // namespace ostrel::sim
