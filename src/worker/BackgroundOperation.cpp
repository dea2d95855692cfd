#include "worker/BackgroundOperation.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "card/CardIo.h"
#include "text/Format.h"
#include "text/TimeText.h"
#include "worker/LeftLines.h"

namespace ostrel {

// ---- families ---------------------------------------------------------------

std::string OperationFamily::Name(int code) const {
  if (IsFixed()) return fixedName;
  auto it = names.find(code);
  return it == names.end() ? std::string() : it->second;
}

std::string OperationFamily::StartedLine(int code, const std::string& time) const {
  std::string line = Format("-------- %s started at %s --------\r\n\r\n", Name(code).c_str(), time.c_str());
  return blankLineBeforeStart ? "\r\n" + line : line;
}

std::string OperationFamily::FinishedLine(int code, const std::string& time) const {
  return Format("\r\n-------- %s finished at %s --------\r\n", Name(code).c_str(), time.c_str());
}

std::string OperationFamily::TerminatedLine(int code, const std::string& time) const {
  return Format("\r\n\r\n-------- %s terminated at %s --------\r\n\r\n", Name(code).c_str(), time.c_str());
}

OperationFamily QuickTestFamily() {
  OperationFamily f;
  f.fixedName = "Quick Test";
  f.panesEmptied = {1190};
  f.headerPane = 1190;
  return f;
}

OperationFamily CartridgeFamily(int statisticsPane, int statusPane, bool nes) {
  OperationFamily f;
  f.names = {{1, "Analyzing"}, {2, "Saving"}};
  if (!nes) {
    f.names[3] = "Testing";
    f.names[4] = "Clearing";
    f.names[5] = "Saving Static RAM";
    f.names[6] = "Restoring Static RAM";
  }
  f.panesEmptied = {statisticsPane, statusPane};
  f.headerPane = statusPane;
  return f;
}

OperationFamily BankSaveFamily(int statusPane) {
  OperationFamily f;
  f.fixedName = "Saving";
  f.headerPane = statusPane;
  f.blankLineBeforeStart = true;
  return f;
}

namespace {
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}
}  // namespace

// ---- the worker record --------------------------------------------------------

struct BackgroundOperation::Run {
  std::shared_ptr<StopState> stop = std::make_shared<StopState>();
  std::unique_ptr<MarshalledHost> host;
  std::thread thread;
  std::atomic<bool> ended{false};
};

namespace {
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::set<BackgroundOperation*>& Live() {
  static std::set<BackgroundOperation*> live;
  return live;
}
}  // namespace

BackgroundOperation::BackgroundOperation(OperationHost& dialog, UiDispatcher& ui, OperationFamily family,
                                         Hooks hooks)
    : dialog_(dialog), ui_(ui), family_(std::move(family)), hooks_(std::move(hooks)) {
  std::lock_guard lock(LiveMutex());
  Live().insert(this);
}

void BackgroundOperation::StopEveryOperation() {
  std::set<BackgroundOperation*> live;
  {
    std::lock_guard lock(LiveMutex());
    live = Live();
  }
  for (BackgroundOperation* op : live) op->StopRunning();
}

void BackgroundOperation::StopRunning() {
  if (AnyRunning()) dialog_.SendFinished(true, lastCode_);  // as the Stop press
}

BackgroundOperation::~BackgroundOperation() {
  {
    std::lock_guard lock(LiveMutex());
    Live().erase(this);
  }
  StopWorker();
  file_.Abandon();
}

bool BackgroundOperation::IsRunning(int code) const {
  auto it = running_.find(family_.IsFixed() ? 0 : code);
  return it != running_.end() && it->second;
}

bool BackgroundOperation::AnyRunning() const {
  for (const auto& [code, on] : running_)
    if (on) return true;
  return false;
}

bool BackgroundOperation::StartOrStop(int code, Job job, const std::function<bool()>& check) {
  if (IsRunning(code)) {
    dialog_.SendFinished(true, code);  // the press means Stop
    return false;
  }
  if (AnyRunning()) return false;  // another operation owns the dialog
  if (check && !check()) return false;
  JoinFinished();
  // A stopped worker can still be inside a call this thread is serving (Start pressed
  // from a nested event loop): its record must outlive that call, so nothing starts.
  if (run_ && run_->thread.joinable()) return false;
  running_[family_.IsFixed() ? 0 : code] = true;
  lastCode_ = code;
  runStarted_ = false;
  if (hooks_.updateButtons) hooks_.updateButtons();

  auto run = std::make_shared<Run>();
  run->host = std::make_unique<MarshalledHost>(*this, dialog_, run->stop);
  run_ = run;
  Run* r = run.get();
  try {
    r->thread = std::thread([this, r, code, job = std::move(job)] {
      ScopedStop guard(r->stop.get());
      MarshalledHost& host = *r->host;
      JobContext ctx{host, file_, code};
      // Whatever the card's ports held at the last job's end, they may not hold now.
      CardForgetPorts();
      try {
        // Asked before the start: a No leaves the dialog as it was.
        if (job.opening && !job.opening(ctx)) {
          host.SendFinished(true, code);
        } else {
          host.SendStarted(code);
          bool ok = job.body(ctx);
          host.SendFinished(!ok, code);
        }
      } catch (const OperationStopped&) {
        // Stopped: nothing more happens.
      } catch (const std::exception& e) {
        try {
          try {
            host.MessageBox(e.what(), "Ostrel", BoxKind::Error);
          } catch (const std::exception&) {
            // The box failed too; the dialog must still learn that the job ended.
          }
          host.SendFinished(true, code);
        } catch (const OperationStopped&) {
        } catch (const std::exception&) {
        }
      }
      r->ended.store(true);
    });
  } catch (const std::system_error& e) {
    // No thread to be had: the operation never ran, and the dialog must not stay busy.
    run_.reset();
    running_[family_.IsFixed() ? 0 : code] = false;
    if (hooks_.updateButtons) hooks_.updateButtons();
    dialog_.MessageBox(Format("The operation could not be started: no thread could be created for it (%s).", e.what()),
                       "Ostrel", BoxKind::Error);
    return false;
  }
  // Its start-up calls (the started handling, its fields) come next: served before the
  // repaint this press caused, the job does not wait for that.
  ui_.ExpectCalls();
  return true;
}

void BackgroundOperation::HandleStarted(int code) {
  runStarted_ = true;
  if (family_.IsFixed()) running_[0] = true;
  if (hooks_.updateButtons) hooks_.updateButtons();
  for (int pane : family_.panesEmptied) dialog_.SetControlText(pane, "");
  file_.Forget();
  summary_.reset();
  lastSummary_.reset();
  doubtfulNoted_ = false;
  dialog_.AppendToPane(family_.headerPane, family_.StartedLine(code, TimeText()));
  if (hooks_.started) hooks_.started(code);
}

void BackgroundOperation::HandleFinished(bool stopped, int code) {
  running_[family_.IsFixed() ? 0 : code] = false;
  if (stopped && run_ && !run_->ended.load()) {
    run_->stop->RequestStop();
    // Inside the worker's own call (its stop request) it cannot be joined here:
    // it leaves as soon as this handler returns, and is joined later.
    if (servingWorker_ == 0 && run_->thread.joinable()) run_->thread.join();
  }
  // A worker's appends made before it stopped are part of its pane text, as they were
  // when every append waited for the UI thread: they land before the terminated line.
  if (stopped && run_ && run_->host && (run_->ended.load() || !run_->thread.joinable()))
    run_->host->DeliverQueued();
  if (!runStarted_) {
    // Ended before its start (its opening was answered No, or it was stopped while
    // asking): the panes keep the last run's text, and no file was opened.
    file_.Abandon();
    lastEndedStopped_ = true;
    if (hooks_.updateButtons) hooks_.updateButtons();
    return;
  }
  // Only a finished job's output takes its target's place; a stopped or failed one
  // leaves the target alone and keeps what it wrote beside it.
  if (stopped) {
    file_.Abandon();
  } else if (!file_.Close()) {
    dialog_.MessageBox(Format("An error occurred while writing the file!\n\n%s", file_.Error().c_str()),
                       "Ostrel File Error!", BoxKind::Error);
    stopped = true;
  }
  // A dump or save that finished ends with its summary: what was read, the verdict and
  // where the file went, in place of the lines below.
  std::optional<DumpSummary> summary;
  if (!stopped) summary.swap(summary_);
  summary_.reset();
  std::string summaryText;
  if (summary) {
    const std::string written = file_.Committed(), partial = file_.Partial();
    summary->keptPartial = written.empty() && !partial.empty();
    summary->path = !written.empty() ? AbsolutePath(written) : !partial.empty() ? AbsolutePath(partial) : "";
    // The terminal's status for a finished run: 5 when anything noted a doubt.
    summary->exitStatus = summary->doubtful || doubtfulNoted_ ? 5 : 0;
    summaryText = DumpSummaryText(*summary, dialog_.ReportsExitStatus());
    dialog_.AppendToPane(family_.headerPane, "\r\n" + summaryText);
  }
  // Where the job's file ended up (its name may have been completed or lower-cased); only
  // a job that finished its file put it there.
  if (const std::string written = file_.Committed(); !written.empty() && !summary)
    dialog_.AppendToPane(family_.headerPane, Format("Written: %s\r\n", AbsolutePath(written).c_str()));
  if (const std::string partial = file_.Partial(); !partial.empty() && !summary) {
    if (file_.HeldBack())
      dialog_.AppendToPane(family_.headerPane,
                           Format("\r\nThe doubtful result is kept in \"%s\"; its own name was left as it was.\r\n",
                                  partial.c_str()));
    else
      dialog_.AppendToPane(family_.headerPane,
                           Format("\r\nWhat was read so far is kept in \"%s\".\r\n", partial.c_str()));
  }
  dialog_.AppendToPane(family_.headerPane, stopped ? family_.TerminatedLine(code, TimeText())
                                                   : family_.FinishedLine(code, TimeText()));
  lastEndedStopped_ = stopped;
  lastSummary_ = summary;
  if (summary) dialog_.ShowSummary(*summary, summaryText);
  if (hooks_.finished) hooks_.finished(stopped, code);
  if (hooks_.updateButtons) hooks_.updateButtons();
}

bool BackgroundOperation::FinishLostWorker() {
  if (!run_ || !run_->ended.load() || run_->stop->Stopped() || !AnyRunning()) return false;
  dialog_.SendFinished(true, lastCode_);  // as the dialog's own finish message
  return true;
}

void BackgroundOperation::JoinFinished() {
  if (!run_ || !run_->thread.joinable()) return;
  if (servingWorker_ > 0) return;
  if (!run_->ended.load() && !run_->stop->Stopped() && AnyRunning()) return;  // still working
  run_->thread.join();
}

void BackgroundOperation::StopWorker() {
  if (!run_) return;
  run_->stop->RequestStop();
  if (run_->thread.joinable()) run_->thread.join();
}

// ---- the worker's side ----------------------------------------------------------

// Pane appends on their way to the UI thread, shared by the worker's host and the
// turns that deliver them. While appends flow, a turn is either queued on the UI
// thread or set to come kAppendTurnInterval after the last one (`turnPending`), and
// each turn takes everything queued by then: a dump's progress dots cost a few
// wake-ups of the UI thread a second, not one each. The first append after a quiet
// spell goes at once.
struct MarshalledHost::Appends {
  struct Text {
    int pane;
    std::string text;
  };
  Appends(BackgroundOperation& o, OperationHost& d, std::shared_ptr<StopState> s)
      : op(o), dialog(d), stop(std::move(s)) {}

  // A turn can come long after its run was stopped and its record is gone (a toolkit
  // queue keeps it): the operation and the dialog are touched only while the run is
  // not stopped. A run that is not stopped still has both: the operation stops its
  // run before it goes, and a run that ends by itself does so through a synchronous
  // call, which first delivers every append queued before it.
  BackgroundOperation& op;
  OperationHost& dialog;
  std::shared_ptr<StopState> stop;

  std::mutex mutex;
  std::vector<Text> queued;
  bool turnPending = false;
  std::exception_ptr failure;  // an append that threw on the UI thread

  // UI thread: appends everything queued, in order, each run of texts for one pane
  // as one append (the same text: such a host's appends only add text, and a pane
  // lays its text out once per append, not once per dot). Stop ends it at once:
  // nothing follows the terminated line; what the stopped worker appended before it
  // left is delivered by the stop itself (`evenIfStopped`), just ahead of that line.
  // False when nothing was queued.
  bool Deliver(bool evenIfStopped = false) {
    std::vector<Text> taken;
    {
      std::lock_guard lock(mutex);
      if (failure) queued.clear();
      taken.swap(queued);
    }
    std::vector<Text> batch;
    for (Text& t : taken) {
      if (!batch.empty() && batch.back().pane == t.pane)
        batch.back().text += t.text;
      else
        batch.push_back(std::move(t));
    }
    for (const Text& t : batch) {
      if (!evenIfStopped && stop->Stopped()) return true;
      ++op.servingWorker_;
      try {
        dialog.AppendToPane(t.pane, t.text);
      } catch (...) {
        // Nobody waits for an append: the worker meets the failure at its next
        // call and ends as a failed call ends it.
        --op.servingWorker_;
        std::lock_guard lock(mutex);
        failure = std::current_exception();
        queued.clear();
        return true;
      }
      --op.servingWorker_;
    }
    return !batch.empty();
  }
};

namespace {
// How often a running job's pane text reaches its dialog at most.
constexpr auto kAppendTurnInterval = std::chrono::milliseconds(16);
// Appends a worker may queue before it waits for the UI thread to catch up.
constexpr size_t kMaxQueuedAppends = 4096;

void AppendTurn(const std::shared_ptr<MarshalledHost::Appends>& appends, UiDispatcher& ui) {
  if (appends->stop->Stopped()) return;  // the run is over; so are its turns
  if (!appends->Deliver()) {
    std::lock_guard lock(appends->mutex);
    if (appends->queued.empty()) {
      appends->turnPending = false;  // quiet: the next append posts a turn at once
      return;
    }
  }
  // More may follow: they wait for the next turn.
  ui.PostAfter(kAppendTurnInterval, [appends, &ui] { AppendTurn(appends, ui); });
}
}  // namespace

// The latest progress figures on their way to the UI thread. Like the appends' turns,
// a turn touches the dialog only while its run is not stopped (and not ended: once
// the finish message went, the dialog may be gone without a stop).
struct MarshalledHost::Progresses {
  Progresses(OperationHost& d, std::shared_ptr<StopState> s) : dialog(d), stop(std::move(s)) {}
  OperationHost& dialog;
  std::shared_ptr<StopState> stop;

  std::mutex mutex;
  bool waiting = false;      // figures not shown yet
  bool turnPending = false;  // a turn is posted and will show them
  bool ended = false;
  ProgressReport report;
  std::chrono::steady_clock::time_point shown{};  // when figures were last shown

  // UI thread: shows the waiting figures, if any.
  void Show() {
    ProgressReport r;
    {
      std::lock_guard lock(mutex);
      turnPending = false;
      if (!waiting || ended || stop->Stopped()) return;
      waiting = false;
      r = report;
      shown = std::chrono::steady_clock::now();
    }
    try {
      dialog.Progress(r);
    } catch (...) {
      // Only a display: the job goes on, and the next figures try again.
    }
  }
};

namespace {
// How often a running job's progress reaches its dialog at most (ten times a second).
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// UI thread: shows the latest figures, or comes back when the interval is up.
void ProgressTurn(const std::shared_ptr<MarshalledHost::Progresses>& progress, UiDispatcher& ui) {
  std::chrono::milliseconds wait{0};
  {
    std::lock_guard lock(progress->mutex);
    if (progress->ended || progress->stop->Stopped()) {
      progress->turnPending = false;
      return;
    }
    const auto since = std::chrono::steady_clock::now() - progress->shown;
    if (since < kProgressInterval)
      wait = std::chrono::duration_cast<std::chrono::milliseconds>(kProgressInterval - since) +
             std::chrono::milliseconds(1);
  }
  if (wait.count() > 0) {
    ui.PostAfter(wait, [progress, &ui] { ProgressTurn(progress, ui); });
    return;
  }
  progress->Show();
}
}  // namespace

MarshalledHost::MarshalledHost(BackgroundOperation& op, OperationHost& dialog, std::shared_ptr<StopState> stop)
    : op_(op),
      dialog_(dialog),
      stop_(stop),
      appends_(std::make_shared<Appends>(op, dialog, stop)),
      progress_(std::make_shared<Progresses>(dialog, std::move(stop))),
      queueAppends_(dialog.AppendsMayBeQueued()) {}

void MarshalledHost::DeliverQueued() {
  if (queueAppends_) appends_->Deliver(true);
}

void MarshalledHost::RethrowAppendFailure() {
  // Taken once: the worker's top frame reports it through calls of its own.
  std::exception_ptr failure;
  {
    std::lock_guard lock(appends_->mutex);
    failure.swap(appends_->failure);
  }
  if (failure) std::rethrow_exception(failure);
}

void MarshalledHost::Call(const std::function<void()>& fn) {
  StopPoint();
  if (queueAppends_) RethrowAppendFailure();
  CallOnUi(op_.Ui(), stop_.get(), [this, &fn] {
    // Appends queued before this call land first.
    if (queueAppends_) {
      appends_->Deliver();
      if (stop_->Stopped()) return;
      RethrowAppendFailure();
    }
    ++op_.servingWorker_;
    try {
      fn();
    } catch (...) {
      --op_.servingWorker_;
      throw;
    }
    --op_.servingWorker_;
  });
}

void MarshalledHost::AppendToPane(int pane, std::string_view text) {
  if (!queueAppends_ || op_.Ui().OnUiThread()) {
    Call([&] { dialog_.AppendToPane(pane, text); });
    return;
  }
  StopPoint();
  RethrowAppendFailure();
  bool post = false;
  size_t queued = 0;
  {
    std::lock_guard lock(appends_->mutex);
    appends_->queued.push_back({pane, std::string(text)});
    queued = appends_->queued.size();
    post = !appends_->turnPending;
    appends_->turnPending = true;
  }
  if (post) {
    UiDispatcher& ui = op_.Ui();
    ui.Post([appends = appends_, &ui] { AppendTurn(appends, ui); });
  }
  // A worker far ahead of the UI thread waits for it, so the queue stays small.
  if (queued >= kMaxQueuedAppends) Call([] {});
}

std::string MarshalledHost::ControlText(int id) {
  std::string text;
  Call([&] { text = dialog_.ControlText(id); });
  return text;
}

bool MarshalledHost::IsChecked(int id) {
  bool checked = false;
  Call([&] { checked = dialog_.IsChecked(id); });
  return checked;
}

void MarshalledHost::SetControlText(int id, std::string_view text) {
  Call([&] { dialog_.SetControlText(id, text); });
}

BoxAnswer MarshalledHost::MessageBox(std::string_view text, std::string_view caption, BoxKind kind) {
  BoxAnswer answer = BoxAnswer::No;
  Call([&] { answer = dialog_.MessageBox(text, caption, kind); });
  return answer;
}

void MarshalledHost::SendStarted(int code) {
  Call([&] { dialog_.SendStarted(code); });
}

void MarshalledHost::SendFinished(bool stopped, int code) {
  // A run that ends early still names the contacts it found, ahead of its last line.
  if (stopped) {
    const LeftLines left = TakeLeftLines();
    if (left.pane >= 0) {
      try {
        AppendToPane(left.pane, "\r\n" + left.text);
      } catch (const OperationStopped&) {
        // Stopped by the user: the lines go with the rest of the run.
      }
    }
  }
  Call([&] {
    // The last figures belong to the run (a finished dump's bar at its maximum).
    progress_->Show();
    {
      std::lock_guard lock(progress_->mutex);
      progress_->ended = true;
    }
    dialog_.SendFinished(stopped, code);
  });
}

void MarshalledHost::Progress(const ProgressReport& report) {
  UiDispatcher& ui = op_.Ui();
  if (ui.OnUiThread()) {
    dialog_.Progress(report);
    return;
  }
  StopPoint();
  {
    std::lock_guard lock(progress_->mutex);
    progress_->report = report;
    progress_->waiting = true;
    if (progress_->turnPending) return;  // the posted turn takes these figures
    progress_->turnPending = true;
  }
  ui.Post([progress = progress_, &ui] { ProgressTurn(progress, ui); });
}

void MarshalledHost::NoteDoubtful() {
  Call([&] {
    op_.doubtfulNoted_ = true;
    dialog_.NoteDoubtful();
  });
}

void MarshalledHost::NoteSummary(const DumpSummary& summary) {
  // Kept by the operation, which adds where the file went when the run finishes.
  Call([&] { op_.summary_ = summary; });
}

}  // namespace ostrel
