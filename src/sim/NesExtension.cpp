// The NES extension: a passive adapter from the card's 8255 lines to a cartridge
// slot. Everything active is on the cartridge: its ROM and RAM chips and the
// board's banking logic.
#include "sim/NesExtension.h"

#include <algorithm>
#include <map>
#include <utility>

#include "card/Registers.h"
#include "files/JobFile.h"
#include "sim/Bench.h"
#include "sim/CartridgeFaults.h"
#include "sim/SaveFile.h"

namespace ostrel::sim {

namespace {

constexpr uint8_t kChrRd = 0x01, kChrWr = 0x02, kPrgSel = 0x04, kCpuRw = 0x08, kCpuClk = 0x10;
constexpr uint8_t kControlLines = 0x1F;
constexpr CartridgeContacts kNesContacts{"NES", 15, "CPU A0-A14", 14};

uint8_t Control(const CardLines& l) {
  return l.Byte(PPI_B_PORT_C) & kControlLines;
}
// The card's sixteen address lines: A0-A13 reach both CPU A0-A13 and PA0-PA13 of
// the cartridge, A14 its CPU A14 only.
uint16_t Address(const CardLines& l) {
  return static_cast<uint16_t>(l.Byte(PPI_A_PORT_A) | (l.Byte(PPI_A_PORT_B) << 8));
}
constexpr uint16_t kCpuLines = 0x7FFF, kPictureLines = 0x3FFF;

// The cartridge edge has no A15: the select line stands for it.
uint16_t RomAddress(uint16_t cpu) {
  return static_cast<uint16_t>(0x8000 | cpu);
}
// With the select high the cartridge sees CPU addresses below 0x8000.
bool InWorkRam(uint16_t cpu) {
  return cpu >= 0x6000;
}

// Character memory answers the picture bus's lower 8 kB only: PPU A13 is its chip
// enable (0x2000 and up is the console's name-table RAM).
bool ChrSelected(uint16_t picture) {
  return (picture & 0x2000) == 0;
}

}  // namespace

namespace {

// What RAM holds at power-up, or what a battery RAM's game left in it: a fixed
// pattern per chip, no two 8 kB pages alike.
void FillPattern(std::vector<uint8_t>& bytes, uint32_t seed) {
  uint32_t x = seed;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 7);
  }
}

const std::vector<uint8_t> kNoBytes;

// "0, 1, 2, ... or 232": every mapper of the bench catalogue, in number order.
std::string BenchMapperList() {
  std::vector<int> numbers;
  for (const NesBenchBoard& b : NesBenchBoards()) numbers.push_back(b.mapper);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i)
    text += (i == 0 ? "" : i + 1 == numbers.size() ? " or " : ", ") + std::to_string(numbers[i]);
  return text;
}

std::string SizeWords(size_t bytes) {
  return bytes % 1024 ? std::to_string(bytes) + " bytes of" : std::to_string(bytes / 1024) + " kB";
}

}  // namespace

NesBoardSize NesCartridgeBoard(const NesImage& image) {
  NesBoardSize size;
  const uint32_t chrRam = image.chrRamBytes + image.chrNvramBytes;
  size.prgBytes = uint32_t(image.prg.size());
  size.chrBytes = image.ChrRam() ? (chrRam ? chrRam : 0x2000) : uint32_t(image.chr.size());
  size.mapper = image.mapper;
  size.submapper = image.submapper;
  size.prgRamBytes = image.prgRamBytes;
  size.chrRam = image.ChrRam();
  size.prgVolatileBytes = image.prgVolatileBytes;
  size.battery = image.battery;
  size.nes2 = image.nes2;
  size.vertical = image.vertical;
  size.fourScreen = image.fourScreen;
  return size;
}

NesExtension::NesExtension(NesImage image) : image_(std::move(image)) {
  const uint32_t chrRam = image_.chrRamBytes + image_.chrNvramBytes;
  chr_ = image_.ChrRam() ? std::vector<uint8_t>(chrRam ? chrRam : 0x2000, 0) : image_.chr;
  board_ = NesCartridgeBoard(image_);
  if (const uint32_t inside = NesChipWorkRamBytes(board_)) {
    // A RAM inside the mapper chip (the MMC6's 1 kB, the Taito chips' own) has its
    // size whatever the header says, kept by the battery where the board has one.
    const bool kept = image_.prgRamBytes || (image_.battery && !image_.prgVolatileBytes);
    board_.prgRamBytes = kept ? inside : 0;
    board_.prgVolatileBytes = kept ? 0 : inside;
  }
  if (const uint32_t eeprom = NesBoardEepromBytes(board_)) {
    // A serial EEPROM keeps its bytes without a battery: any battery-kept memory the
    // header gives (an iNES 1.0 battery flag's 8 kB too) is the chip; mapper 159
    // always carries one.
    const bool fitted = image_.mapper == 159 || image_.prgRamBytes || image_.battery;
    board_.prgRamBytes = fitted ? eeprom : 0;
    board_.prgVolatileBytes = 0;
  }
  prgRam_.assign(board_.prgRamBytes, 0);
  FillPattern(prgRam_, 0x2545F491u);
  workRam_.assign(board_.prgVolatileBytes, 0);
  FillPattern(workRam_, 0x6C8E9CF5u);
  mapper_ = MakeNesMapper(image_.mapper, board_);
  if (mapper_) {
    chipRam_ = mapper_->ChipRam();
    mapper_->KeepNonvolatile(prgRam_);
    if (!image_.ChrRam()) chr_.resize(chr_.size() + mapper_->ChrRamBesideRom(), 0);
  }
  if (chipRam_) FillPattern(*chipRam_, 0x1B873593u);
}

std::string NesExtension::BoardName() const {
  return NesMapperBoardName(image_.mapper, NesBoardSubmapper(board_));
}

std::string NesExtension::Describe() const {
  if (!mapper_) return "NES extension, no cartridge";
  std::string text = "NES extension, mapper " + std::to_string(image_.mapper) + " (" + BoardName() + "), " +
                     std::to_string(image_.prg.size() / 1024) + " kB PRG ROM, " +
                     std::to_string((image_.ChrRam() ? chr_.size() : image_.chr.size()) / 1024) + " kB CHR " +
                     (image_.ChrRam() ? "RAM" : "ROM");
  if (!image_.ChrRam() && chr_.size() > image_.chr.size())
    text += ", " + SizeWords(chr_.size() - image_.chr.size()) + " CHR RAM";
  if (!prgRam_.empty())
    text += ", " + SizeWords(prgRam_.size()) +
            (NesBoardEepromBytes(board_) ? " serial EEPROM" : image_.battery ? " battery RAM" : " work RAM");
  if (!workRam_.empty()) text += ", " + SizeWords(workRam_.size()) + " work RAM";
  if (chipRam_ && image_.battery) text += ", " + SizeWords(chipRam_->size()) + " chip RAM kept by the battery";
  if (!savePath_.empty()) text += " (" + savePath_ + ")";
  return text;
}

const std::vector<uint8_t>& NesExtension::ChipRam() const {
  return chipRam_ ? *chipRam_ : kNoBytes;
}

std::vector<uint8_t> NesExtension::SaveBytes() const {
  std::vector<uint8_t> bytes = prgRam_;
  if (chipRam_ && image_.battery) bytes.insert(bytes.end(), chipRam_->begin(), chipRam_->end());
  return bytes;
}

void NesExtension::LoadSaveBytes(const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(prgRam_.size()), prgRam_.begin());
  if (chipRam_ && image_.battery)
    std::copy(bytes.begin() + std::ptrdiff_t(prgRam_.size()), bytes.end(), chipRam_->begin());
}

bool NesExtension::UseSaveFile(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  const std::vector<uint8_t> now = SaveBytes();
  if (now.empty()) {
    error = "this cartridge keeps nothing on a battery for " + path;
    return false;
  }
  SaveFileImage save;
  if (!ReadSaveFile(path, now.size(), save, error, false)) return false;
  savePath_ = path;
  persisted_.reset();
  if (save.existed) {
    LoadSaveBytes(save.ram);
    persisted_ = save.ram;
  }
  return true;
}

bool NesExtension::Persist(std::string& error) {
  std::lock_guard lock(mutex_);
  if (savePath_.empty()) return true;
  const std::vector<uint8_t> bytes = SaveBytes();
  if (persisted_ && *persisted_ == bytes) return true;  // unchanged: the file stays as it is
  // Written beside the old save and renamed over it, so a failed write leaves the
  // old save whole instead of a half-written one.
  std::string why;
  if (!WriteFileReplacing(savePath_, bytes.data(), bytes.size(), why)) {
    error = "cannot write save file " + savePath_ + ": " + why;
    return false;
  }
  persisted_ = bytes;
  return true;
}

bool NesExtension::SetCartridgeFaults(const CartridgeFaults& faults) {
  edge_.Set(faults);
  return true;
}

const uint8_t* NesExtension::RamCell(int32_t at) const {
  if (at < 0) return nullptr;
  const size_t i = size_t(at);
  if (i < prgRam_.size()) return &prgRam_[i];
  if (i - prgRam_.size() < workRam_.size()) return &workRam_[i - prgRam_.size()];
  return nullptr;
}

uint8_t* NesExtension::RamCell(int32_t at) {
  return const_cast<uint8_t*>(std::as_const(*this).RamCell(at));
}

void NesExtension::LinesChanged(const CardLines& before, const CardLines& after) {
  std::lock_guard lock(mutex_);
  if (!mapper_ || edge_.Gone()) return;
  const uint8_t cb = Control(before), ca = Control(after);
  const bool selected = !(ca & kPrgSel);
  const bool writing = !(ca & kCpuRw) && selected;
  // The mapper chips sample on every falling CPU clock that ends with a write
  // cycle on the lines; a discrete 74161 loads on every rising /ROMSEL with its
  // /LOAD (R/W) still low. Address and data count as they stood before the edge.
  bool takes = false;
  int strobe = 0;
  if (mapper_->LatchEdge() == NesMapper::Latch::CpuClockFall) {
    takes = writing && (cb & kCpuClk) && !(ca & kCpuClk);
    strobe = 4;
  } else {
    takes = !(cb & kCpuRw) && !(cb & kPrgSel) && (ca & kPrgSel);
    strobe = 2;
  }
  if (takes && mapper_->HasRegisters()) {
    const uint16_t cpu = RomAddress(Cpu(before));
    uint8_t value = before.Byte(PPI_A_PORT_C);
    if (mapper_->BusConflicts()) value &= image_.prg[mapper_->PrgOffset(cpu)];
    mapper_->Write(cpu, edge_.Received(value));
    if (!OnlyLineMoved(before, after, PPI_B_PORT_C, strobe,
                       {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, PPI_B_PORT_C}))
      ++stray_;
  }
  // Below the ROM: a write cycle with the select high all through, taken on the
  // falling CPU clock by the boards that decode registers there.
  const bool lowWrite = !(cb & kCpuRw) && !(ca & kCpuRw) && (cb & kPrgSel) && (ca & kPrgSel) &&
                        (cb & kCpuClk) && !(ca & kCpuClk);
  if (lowWrite && mapper_->WriteLow(Cpu(before), edge_.Received(before.Byte(PPI_A_PORT_C))) &&
      !OnlyLineMoved(before, after, PPI_B_PORT_C, 4,
                     {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, PPI_B_PORT_C}))
    ++stray_;
  // The falling clock that ends a read cycle below the ROM.
  if ((cb & kCpuRw) && (cb & kPrgSel) && (cb & kCpuClk) && !(ca & kCpuClk)) mapper_->ReadLowEnded(Cpu(before));
  // The work RAM is a static RAM at 0x6000-0x7FFF, enabled by the clock high and
  // the select high (with the board's own enable), written while CPU_RW is low,
  // again whenever address or data change meanwhile.
  const auto ramWriting = [&](const CardLines& l) {
    const uint8_t c = Control(l);
    const uint16_t cpu = Cpu(l);
    return !(c & kCpuRw) && (c & kCpuClk) && (c & kPrgSel) && InWorkRam(cpu) &&
           mapper_->PrgRamOffset(cpu, true) >= 0;
  };
  if ((!prgRam_.empty() || !workRam_.empty()) && ramWriting(after)) {
    const uint16_t cpu = Cpu(after);
    const uint8_t value = edge_.Received(after.Byte(PPI_A_PORT_C));
    const bool continuing =
        ramWriting(before) && Cpu(before) == cpu && edge_.Received(before.Byte(PPI_A_PORT_C)) == value;
    const int32_t at = mapper_->PrgRamOffset(cpu, true);
    if (uint8_t* cell = continuing ? nullptr : RamCell(at)) {
      *cell = value;
      if (size_t(at) >= prgRam_.size()) ++workRamWrites_;
      if (!OnlyLineMoved(before, after, PPI_B_PORT_C, 4,
                         {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, PPI_B_PORT_C}))
        ++stray_;
    }
  }
  // A picture read ends when CHR_RD rises or the address moves on under it: the
  // latch boards act on the address read.
  if (!(cb & kChrRd) && ChrSelected(Picture(before)) && ((ca & kChrRd) || Picture(after) != Picture(before)))
    mapper_->ChrFetched(Picture(before) & 0x1FFF);
  // The character RAM is a static RAM on the picture bus, enabled by PPU A13 low
  // and written whenever CHR_WR is low, again whenever address or data change
  // meanwhile.
  const auto chrWriting = [this](const CardLines& l) {
    return !(Control(l) & kChrWr) && ChrSelected(Picture(l)) && mapper_->ChrWritable() &&
           ChrRamAt(Picture(l));
  };
  if (chrWriting(after)) {
    const uint16_t picture = Picture(after);
    const uint8_t value = after.Byte(PPI_B_PORT_B);
    const bool continuing =
        chrWriting(before) && Picture(before) == picture && before.Byte(PPI_B_PORT_B) == value;
    if (!continuing) {
      chr_[mapper_->ChrOffset(picture & 0x1FFF)] = value;
      if (!OnlyLineMoved(before, after, PPI_B_PORT_C, 1,
                         {PPI_A_PORT_A, PPI_A_PORT_B, PPI_B_PORT_B, PPI_B_PORT_C}))
        ++stray_;
    }
  }
}

bool NesExtension::ChrRamAt(uint16_t picture) const {
  return image_.ChrRam() || mapper_->ChrOffset(picture & 0x1FFF) >= image_.chr.size();
}

uint16_t NesExtension::Cpu(const CardLines& l) const {
  return static_cast<uint16_t>(edge_.Address(Address(l) & kCpuLines));
}

uint16_t NesExtension::Picture(const CardLines& l) const {
  return static_cast<uint16_t>(edge_.Picture(Address(l) & kPictureLines));
}

Drive NesExtension::ProgramData(uint8_t c, uint16_t cpu) const {
  if (!(c & kPrgSel) && (c & kCpuRw)) {
    const int32_t ram = mapper_->PrgWindowRam(RomAddress(cpu));
    if (ram == -1) return {image_.prg[mapper_->PrgOffset(RomAddress(cpu))], 0xFF};
    if (const uint8_t* cell = RamCell(ram)) return {*cell, 0xFF};
    return {};  // the RAM's window, and no RAM there
  }
  // Below the ROM the chips answer while the clock is high with the select high:
  // a mapper's own port, or the work RAM.
  if ((c & kPrgSel) && (c & kCpuRw) && (c & kCpuClk)) {
    if (const std::optional<uint8_t> own = mapper_->ReadLow(cpu)) return {*own, mapper_->ReadLowMask(cpu)};
    const int32_t at = InWorkRam(cpu) ? mapper_->PrgRamOffset(cpu, false) : -1;
    if (at == NesMapper::kReadsZero) return {0x00, 0xFF};
    if (const uint8_t* cell = RamCell(at)) return {*cell, 0xFF};
  }
  return {};
}

Drive NesExtension::PictureData(uint8_t c, uint16_t picture) const {
  // A RAM whose write enable is low keeps its outputs off.
  const bool ramWriting = ChrRamAt(picture) && !(c & kChrWr);
  if (!(c & kChrRd) && !ramWriting && ChrSelected(picture) && mapper_->ChrDriven(picture & 0x1FFF))
    return {chr_[mapper_->ChrOffset(picture & 0x1FFF)], 0xFF};
  return {};
}

Drive NesExtension::DriveLines(int reg, const CardLines& lines) {
  std::lock_guard lock(mutex_);
  if (!mapper_) return {};
  const uint8_t c = Control(lines);
  if (reg == PPI_A_PORT_C)
    return edge_.Read(EdgeBus::Data, Cpu(lines), [&](uint32_t at) { return ProgramData(c, uint16_t(at)); });
  if (reg == PPI_B_PORT_B)
    return edge_.Read(EdgeBus::Picture, Picture(lines),
                      [&](uint32_t at) { return PictureData(c, uint16_t(at)); });
  return {};
}

std::shared_ptr<Extension> MakeNesExtension(const std::string& arg,
                                            const std::map<std::string, std::string>& options,
                                            std::string& error) {
  const auto benchKey = [](const std::string& key) {
    return key == "base" || key == "flaky" || key == "seed";
  };
  const bool demo = arg.empty() || arg == "demo" || arg.rfind("demo:", 0) == 0;
  std::string savePath;
  if (auto it = options.find("save"); it != options.end()) {
    if (arg == "none") {
      error = "nes:none (no cartridge) takes no option save=";
      return nullptr;
    }
    if (it->second.empty()) {
      error = "nes: save=FILE needs a file name";
      return nullptr;
    }
    savePath = it->second;
  }
  if (!demo) {
    for (const auto& option : options) {
      if (benchKey(option.first) || (option.first == "save" && arg != "none")) continue;
      error = arg == "none"
                  ? "nes:none (no cartridge) takes no option " + option.first + "="
                  : "nes: unknown option " + option.first +
                        "= for an iNES file (its header gives the board; prg=, chr=, sub=, wram= and ram= are "
                        "for nes:demo)";
      return nullptr;
    }
  }
  if (arg == "none") return std::make_shared<NesExtension>();
  std::shared_ptr<NesExtension> extension;
  if (demo) {
    unsigned long long mapper = 1, prg = 0;  // the NES dialog opens on mapper 1
    if (arg.size() > 5 && (!ParseNumber(arg.substr(5), mapper) || !NesMapperKnown(int(mapper)))) {
      error = "nes:demo takes a mapper the bench has: " + BenchMapperList();
      return nullptr;
    }
    int prgKb = 0, chrKb = -1;
    std::optional<uint32_t> wramKb, ramKb;
    std::optional<unsigned> submapper;
    const auto ramSize = [](const std::string& value, std::optional<uint32_t>& kb) {
      unsigned long long n = 0;
      if (!ParseNumber(value, n) || !(n == 0 || n == 1 || n == 2 || n == 8 || n == 16 || n == 32 || n == 64))
        return false;
      kb = uint32_t(n);
      return true;
    };
    for (const auto& [key, value] : options) {
      unsigned long long n = 0;
      if (key == "sub" && ParseNumber(value, n) && n <= 15) {
        submapper = unsigned(n);
      } else if (key == "prg" && ParseNumber(value, prg) && prg >= 16 && prg % 16 == 0 && prg <= 4096) {
        prgKb = int(prg);
      } else if (key == "chr" && value == "ram") {
        chrKb = 0;
      } else if (key == "chr" && ParseNumber(value, n) && n >= 8 && n % 8 == 0 && n <= 2048) {
        chrKb = int(n);
      } else if (key == "wram" || key == "ram") {
        if (!ramSize(value, key == "wram" ? wramKb : ramKb)) {
          error = "nes:demo: " + key + "=KB takes 0, 1, 2, 8, 16, 32 or 64, not " + value;
          return nullptr;
        }
      } else if (!benchKey(key) && key != "save") {
        error = "nes:demo: bad option " + key + "=" + value +
                " (prg=KB, chr=KB|ram, sub=N, wram=KB, ram=KB, save=FILE)";
        return nullptr;
      }
    }
    NesImage image = MakeNesDemo(int(mapper), prgKb, chrKb, submapper.value_or(0));
    if (submapper) image.nes2 = true;  // a submapper is NES 2.0's to give
    if (wramKb) {
      image.prgRamBytes = *wramKb * 1024;
      image.battery = *wramKb > 0;
    }
    if (ramKb) image.prgVolatileBytes = *ramKb * 1024;
    // A Namco 163 with a battery keeps its own 128 bytes, with or without the 8 kB RAM.
    if (mapper == 19 && !savePath.empty()) image.battery = true;
    // RAM an iNES 1.0 header cannot tell takes a NES 2.0 one.
    if (image.prgVolatileBytes || (image.prgRamBytes && image.prgRamBytes != 0x2000)) image.nes2 = true;
    std::string why;
    if (!NesBoardTakes(NesCartridgeBoard(image), why)) {
      error = "nes:demo: " + why;
      return nullptr;
    }
    extension = std::make_shared<NesExtension>(std::move(image));
  } else {
    NesImage image;
    if (!LoadINesFile(arg, image, error)) return nullptr;
    extension = std::make_shared<NesExtension>(std::move(image));
  }
  if (!savePath.empty() && !extension->UseSaveFile(savePath, error)) {
    error = "nes: " + error;
    return nullptr;
  }
  return extension;
}

ExtensionKind NesExtensionKind() {
  return {
      "nes",
      "NES extension",
      "nes:FILE.nes | nes:demo[:MAPPER][,prg=KB][,chr=KB|ram][,sub=N][,wram=KB][,ram=KB] | nes:none; "
      "[,save=FILE] keeps the battery RAM",
      [](const Preset& preset, std::string& error) {
        return MakeNesExtension(preset.arg, preset.options, error);
      },
      kNesContacts,
  };
}

}  // namespace ostrel::sim
