#include "sim/BusTrace.h"

#include "card/PortTrace.h"

namespace ostrel::sim {

void BusTrace::Record(bool write, uint16_t port, uint8_t value) {
  std::lock_guard lock(mutex_);
  accesses_.push_back({write, port, value});
}

std::vector<BusAccess> BusTrace::Accesses() const {
  std::lock_guard lock(mutex_);
  return accesses_;
}

std::vector<BusAccess> BusTrace::Writes() const {
  std::lock_guard lock(mutex_);
  std::vector<BusAccess> out;
  for (const auto& a : accesses_)
    if (a.write) out.push_back(a);
  return out;
}

size_t BusTrace::Size() const {
  std::lock_guard lock(mutex_);
  return accesses_.size();
}

void BusTrace::Clear() {
  std::lock_guard lock(mutex_);
  accesses_.clear();
}

std::string BusTrace::Line(const BusAccess& a) {
  return PortTraceLine(a.write, a.port, a.value);
}

std::string BusTrace::Text() const {
  std::string out;
  for (const auto& a : Accesses()) out += Line(a) + "\n";
  return out;
}

}  // namespace ostrel::sim
