#pragma once
// Test doubles for the seam between jobs and dialogs.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "worker/BackgroundOperation.h"
#include "worker/OperationHost.h"
#include "worker/UiDispatcher.h"
#include "sim/Bench.h"
#include "sim/BusTrace.h"

namespace ostrel::sim {
// Test failures show an access as its trace line ("W 0x303 0x92").
inline void PrintTo(const BusAccess& access, std::ostream* os) { *os << BusTrace::Line(access); }
}  // namespace ostrel::sim

namespace ostrel::testing {

// A dialog stand-in: panes and fields are texts by control number (a pane is a
// control too, so SetControlText(pane, "") empties it), check boxes are flags,
// message boxes are recorded and answered from a script.
class FakeHost final : public OperationHost {
 public:
  struct Box {
    std::string text, caption;
    BoxKind kind;
  };

  void AppendToPane(int pane, std::string_view text) override;
  std::string ControlText(int id) override;
  bool IsChecked(int id) override;
  void SetControlText(int id, std::string_view text) override;
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override;
  void SendStarted(int code) override;
  void SendFinished(bool stopped, int code) override;
  void NoteDoubtful() override { events_.push_back("doubtful"); }
  // Appends that run a test's hook can end the run or fail: those are synchronous.
  bool AppendsMayBeQueued() const override { return !onAppend; }
  // Every progress update that reached the host, in order, with the number of
  // Events() recorded before it.
  struct ProgressUpdate {
    int64_t done, total;
    size_t events;
    std::string pass;
    int64_t passDone, passTotal;
  };
  void Progress(const ProgressReport& r) override {
    progress_.push_back({r.done, r.total, events_.size(), r.pass, r.passDone, r.passTotal});
  }
  const std::vector<ProgressUpdate>& ProgressUpdates() const { return progress_; }

  // Test side.
  std::string Pane(int id) const;
  void SetText(int id, std::string text) { texts_[id] = std::move(text); }
  void SetChecked(int id, bool on) { checks_[id] = on; }
  // Next answers for boxes; when the script is empty warnings and replace
  // questions get Yes, errors Ok, and the question whether to keep a doubtful result No.
  void Answer(BoxAnswer answer) { answers_.push_back(answer); }
  const std::vector<Box>& Boxes() const { return boxes_; }
  // "started 2", "finished 0 2" (stopped flag, code), "doubtful", in order.
  const std::vector<std::string>& Events() const { return events_; }
  // Where SendStarted/SendFinished go, as a dialog's handler table would send them.
  void Route(BackgroundOperation* op) { op_ = op; }
  // Runs inside every AppendToPane call (e.g. to press Stop in the middle).
  std::function<void(int pane, std::string_view text)> onAppend;

 private:
  std::map<int, std::string> texts_;
  std::map<int, bool> checks_;
  std::deque<BoxAnswer> answers_;
  std::vector<Box> boxes_;
  std::vector<std::string> events_;
  std::vector<ProgressUpdate> progress_;
  BackgroundOperation* op_ = nullptr;
};

// Runs jobs exactly as a dialog does: a real BackgroundOperation with a worker
// thread, the test's thread acting as the UI thread.
class OperationHarness {
 public:
  OperationHarness(FakeHost& host, OperationFamily family, BackgroundOperation::Hooks hooks = {});
  ~OperationHarness();

  // Presses the operation's button; true when a worker started.
  bool Press(int code, Job job, const std::function<bool()>& check = {});
  // Presses it again while it runs: Stop.
  void PressStop(int code) { op_->StartOrStop(code, Job{}); }
  // Pumps the UI queue until no operation runs, then joins the worker.
  void WaitForEnd();
  // Press and wait; true when the run finished (false: terminated).
  bool Run(int code, Job job);

  QueueDispatcher& Ui() { return ui_; }
  BackgroundOperation& Op() { return *op_; }
  JobFile& File() { return op_->File(); }

 private:
  FakeHost& host_;
  QueueDispatcher ui_;
  std::unique_ptr<BackgroundOperation> op_;
};

// A bench behind CardIo for one test: the settings at their defaults (address 0,
// no pause, warnings on) and every access recorded in `trace`.
class BenchFixture {
 public:
  explicit BenchFixture(const std::string& preset = "none");
  ~BenchFixture();
  sim::Bench& Bench() { return bench_; }
  sim::SimulatedCard& Card() { return bench_.Card(); }
  sim::BusTrace trace;

 private:
  sim::Bench bench_;
};

// The pane text after the header lines' times are pinned to "12:00:00".
void PinTime();

// A scratch directory, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// A scratch directory that is the current folder for the lifetime of the object (the
// one before comes back at its end), the header lines' times pinned (PinTime): where
// the jobs of a test write their files by relative names.
class WorkingTempDir {
 public:
  WorkingTempDir();
  ~WorkingTempDir();
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  const std::string& Dir() const { return dir_.Dir(); }
  WorkingTempDir(const WorkingTempDir&) = delete;
  WorkingTempDir& operator=(const WorkingTempDir&) = delete;

 private:
  std::filesystem::path previous_;
  TempDir dir_;
};

// A full disk for the lifetime of the object: no regular file of this process can
// grow beyond `bytes` (writes beyond fail with EFBIG, as on a full file system).
class FullDisk {
 public:
  explicit FullDisk(unsigned long long bytes = 0);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  unsigned long long oldSoft_ = 0;
};

// Points $XDG_DATA_HOME (and so the battery-RAM backups) at a scratch folder for the
// lifetime of the object.
class ScratchDataHome {
 public:
  ScratchDataHome();
  ~ScratchDataHome();
  std::string BackupFolder() const { return dir_.Path("ostrel/backups"); }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string old_;
  bool had_ = false;
};

// The files in a folder, sorted ("" entries when it does not exist).
std::vector<std::string> FilesIn(const std::string& folder);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The line a finished job's file gets just before the finished line: its path made
// absolute (from the current folder).
std::string WrittenLine(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// `size` bytes of a fixed pseudo-random sequence (xorshift), a different one per seed:
// cartridge and battery RAM contents with no pattern a wrong bank could match.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

}  // namespace ostrel::testing
