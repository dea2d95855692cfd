#include "startup/CardSession.h"

#include <cerrno>
#include <cstring>

#include "card/CardIo.h"
#include "card/PortAccess.h"

namespace ostrel {

CardSession::~CardSession() {
  SetPortBus(nullptr);
  CloseTrace();
}

bool CardSession::UseBench(const std::string& preset, std::string& error) {
  bench_ = std::make_unique<sim::Bench>();
  if (bench_->Apply(preset, error)) return true;
  bench_.reset();
  return false;
}

bool CardSession::UseCard(std::string& error) {
  card_ = OpenCardBus(error);
  return card_ != nullptr;
}

bool CardSession::StartTrace(const std::string& path, bool flushEachLine, std::string& error) {
  traceFile_ = std::fopen(path.c_str(), "w");
  if (!traceFile_) {
    error = "the trace file " + path + " could not be created: " + std::strerror(errno);
    return false;
  }
  tracePath_ = path;
  traced_ = std::make_unique<TracingPortBus>(Driven(), traceFile_, flushEachLine);
  return true;
}

PortBus& CardSession::Driven() {
  if (bench_) return bench_->Card();
  if (card_) return *card_;
  return nowhere_;
}

void CardSession::Connect() {
  SetPortBus(traced_ ? traced_.get() : &Driven());
}

CardSession::Ending CardSession::End() {
  SetPortBus(nullptr);
  Ending ending;
  ending.traceFailure = CloseTrace();
  std::string error;
  if (bench_ && !bench_->Persist(error)) ending.writeBackFailure = error;
  return ending;
}

// The reason of the first write that failed, or of the close.
std::optional<std::string> CardSession::CloseTrace() {
  if (!traceFile_) return std::nullopt;
  const bool failed = std::ferror(traceFile_) != 0;
  int reason = traced_->Failure();
  if (std::fclose(traceFile_) != 0 && reason == 0) reason = errno;
  traceFile_ = nullptr;
  traced_.reset();
  if (!failed && reason == 0) return std::nullopt;
  return "the trace file " + tracePath_ +
         " could not be written: " + (reason != 0 ? std::strerror(reason) : "a write failed");
}

}  // namespace ostrel
