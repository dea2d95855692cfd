#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "card/PortBus.h"
#include "sim/Extension.h"
#include "sim/OutputLatch.h"
#include "sim/Ppi8255.h"

namespace ostrel::sim {

class BusTrace;

// The Ostrel card on the bench: two 8255s and the output latch at nine ports from
// its jumpered base (0x300 or 0x310). Other ports read 0xFF and ignore writes.
// After each write the extension sees the lines change; each read of an input
// port asks it what it drives. Safe to re-plug from another thread while a job runs.
class SimulatedCard final : public PortBus {
 public:
  explicit SimulatedCard(uint16_t base = 0x300);

  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;

  void Plug(std::shared_ptr<Extension> extension);  // nullptr: nothing plugged
  std::shared_ptr<Extension> Plugged() const;
  void SetBase(uint16_t base);
  uint16_t Base() const;
  // Each read of an input port flips one random data bit with probability `rate`.
  void SetFlaky(double rate, uint64_t seed);
  double FlakyRate() const;
  void SetTrace(BusTrace* trace);  // nullptr: no trace
  CardLines Lines() const;
  // Power-on state: all ports inputs, latch 0.
  void Reset();

 private:
  CardLines LinesLocked() const;
  uint8_t ReadLocked(int reg);

  mutable std::mutex mutex_;
  uint16_t base_;
  Ppi8255 ppiA_, ppiB_;
  OutputLatch latch_;
  std::shared_ptr<Extension> extension_;
  BusTrace* trace_ = nullptr;
  double flakyRate_ = 0.0;
  std::mt19937_64 random_;
};

}  // namespace ostrel::sim
