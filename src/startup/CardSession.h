#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "card/PortBus.h"
#include "card/PortTrace.h"
#include "sim/Bench.h"

namespace ostrel {

// What a run of either program drives: the simulated bench (--simulate PRESET) or the real
// card behind its card lock, and between them and every card access the --trace file when one
// is asked for. Set up in that order, then connected (card/CardIo.h: SetPortBus); End() takes
// it down again and says what could not be finished. Gone, it lets go of the card lock.
class CardSession {
 public:
  CardSession() = default;
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  // The bench, with `preset` plugged in. False with `error` set to the bench's complaint.
  bool UseBench(const std::string& preset, std::string& error);
  // The real card over the ports start-up obtained, once its card lock is taken
  // (card/PortAccess.h: OpenCardBus). False with `error` set to why it cannot be reached; the
  // card accesses then go nowhere.
  bool UseCard(std::string& error);
  // Every access from the connection on goes to the file at `path` too, one line each
  // (card/PortTrace.h); with `flushEachLine` each line is written at once. False with `error`
  // set ("the trace file F could not be created: why").
  bool StartTrace(const std::string& path, bool flushEachLine, std::string& error);
  // Makes the card accesses go through the trace, to the bench or the card (or nowhere).
  void Connect();

  sim::Bench* Bench() const { return bench_.get(); }

  // What End() could not finish; nothing when it went well.
  struct Ending {
    std::optional<std::string> traceFailure;      // "the trace file F could not be written: why"
    std::optional<std::string> writeBackFailure;  // why the bench's battery RAM was not written back
  };
  // Disconnects (the accesses go nowhere), closes the trace file and writes the bench's
  // battery RAM back now, so that a failure can be told.
  Ending End();

 private:
  std::unique_ptr<sim::Bench> bench_;
  std::unique_ptr<PortBus> card_;
  NullPortBus nowhere_;
  std::string tracePath_;
  std::FILE* traceFile_ = nullptr;
  std::unique_ptr<TracingPortBus> traced_;

  PortBus& Driven();
  std::optional<std::string> CloseTrace();
};

}  // namespace ostrel
