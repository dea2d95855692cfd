#include "FakeHost.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Settings.h"
#include "card/CardIo.h"
#include "text/TimeText.h"

namespace ostrel::testing {

void FakeHost::AppendToPane(int pane, std::string_view text) {
  texts_[pane].append(text);
  if (onAppend) onAppend(pane, text);
}

std::string FakeHost::ControlText(int id) { return texts_[id]; }
bool FakeHost::IsChecked(int id) { return checks_[id]; }
void FakeHost::SetControlText(int id, std::string_view text) { texts_[id] = std::string(text); }

BoxAnswer FakeHost::MessageBox(std::string_view text, std::string_view caption, BoxKind kind) {
  boxes_.push_back({std::string(text), std::string(caption), kind});
  if (!answers_.empty()) {
    BoxAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  if (kind == BoxKind::Error) return BoxAnswer::Ok;
  // A doubtful result is kept under its name only when a test says so.
  return kind == BoxKind::KeepDoubtful ? BoxAnswer::No : BoxAnswer::Yes;
}

void FakeHost::SendStarted(int code) {
  events_.push_back("started " + std::to_string(code));
  ResetProgress();
  progress_.clear();
  if (op_) op_->HandleStarted(code);
}

void FakeHost::SendFinished(bool stopped, int code) {
  events_.push_back("finished " + std::to_string(stopped ? 1 : 0) + " " + std::to_string(code));
  if (op_) op_->HandleFinished(stopped, code);
}

std::string FakeHost::Pane(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

OperationHarness::OperationHarness(FakeHost& host, OperationFamily family, BackgroundOperation::Hooks hooks)
    : host_(host), op_(std::make_unique<BackgroundOperation>(host, ui_, std::move(family), std::move(hooks))) {
  host_.Route(op_.get());
}

OperationHarness::~OperationHarness() {
  host_.Route(nullptr);
  op_.reset();
  ui_.RunPending();  // calls cancelled by Stop are dropped here
}

bool OperationHarness::Press(int code, Job job, const std::function<bool()>& check) {
  return op_->StartOrStop(code, std::move(job), check);
}

void OperationHarness::WaitForEnd() {
  ui_.RunUntil([this] { return !op_->AnyRunning(); }, std::chrono::milliseconds(5));
  op_->JoinFinished();
  ui_.RunPending();
}

bool OperationHarness::Run(int code, Job job) {
  size_t before = host_.Events().size();
  if (!Press(code, std::move(job))) return false;
  WaitForEnd();
  for (size_t i = host_.Events().size(); i-- > before;)
    if (host_.Events()[i].rfind("finished", 0) == 0) return host_.Events()[i].rfind("finished 0", 0) == 0;
  return false;
}

BenchFixture::BenchFixture(const std::string& preset) {
  Settings& s = TheSettings();
  s.CardAddress = 0;
  s.PulsateDelay = 0;
  s.Warnings = 1;
  s.Backups = 1;
  std::string error;
  if (!bench_.Apply(preset, error)) ADD_FAILURE() << "bench preset '" << preset << "': " << error;
  bench_.Card().SetTrace(&trace);
  SetPortBus(&bench_.Card());
}

BenchFixture::~BenchFixture() {
  SetPortBus(nullptr);
  bench_.Card().SetTrace(nullptr);
}

void PinTime() {
  SetTimeTextSourceForTesting([] { return std::string("12:00:00"); });
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  dir_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

WorkingTempDir::WorkingTempDir() : previous_(std::filesystem::current_path()) {
  PinTime();
  std::filesystem::current_path(dir_.Dir());
}

WorkingTempDir::~WorkingTempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

FullDisk::FullDisk(unsigned long long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = oldSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

ScratchDataHome::ScratchDataHome() {
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    old_ = old;
    had_ = true;
  }
  setenv("XDG_DATA_HOME", dir_.Dir().c_str(), 1);
}

ScratchDataHome::~ScratchDataHome() {
  if (had_) {
    setenv("XDG_DATA_HOME", old_.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 0x9E3779B9u * (seed + 1u);
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 3);
  }
  return bytes;
}

std::string WrittenLine(const std::string& path) {
  return "Written: " + std::filesystem::absolute(path).lexically_normal().string() + "\r\n";
}

}  // namespace ostrel::testing
