#include "ui/OperationDlg.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>

#include "digests/DumpSummary.h"

#include "text/Format.h"
#include "worker/ProgressText.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr const char* kStopAndCloseCaption = "Ostrel: Stop and Close?";
}  // namespace

COperationDlg::COperationDlg(const DialogTemplate& tpl, QWidget* owner, OperationFamily family,
                             BackgroundOperation::Hooks hooks, OperationButtons buttons)
    : CDialog(tpl, owner), op_(*this, Dispatcher(), std::move(family), std::move(hooks)) {
  SetSharedButtons(buttons.preferences, buttons.help);
  if (buttons.mainMenu) On(buttons.mainMenu, Notify::Clicked, [this] { OnMainMenu(); });
  SetHandlers<COperationDlg>({
      {WM_OPERATION_STARTED, &COperationDlg::OnOperationStarted},
      {WM_OPERATION_FINISHED, &COperationDlg::OnOperationFinished},
      {IDC_COPY_REPORT, Notify::Clicked, &COperationDlg::OnCopyReport},
      {IDC_OPEN_FOLDER, Notify::Clicked, &COperationDlg::OnOpenFolder},
  });
}

COperationDlg::~COperationDlg() = default;

void COperationDlg::OnCancel() {
  if (!op_.MayClose()) {
    Beep();
    return;
  }
  op_.JoinFinished();
  EndDialog(IDCANCEL);
}

void COperationDlg::OnClose() {
  if (op_.AnyRunning()) {
    const std::string name = op_.RunningName();
    if (MessageBox(Format("\"%s\" is still running.\n\nStop it and close the window?", name.c_str()),
                   kStopAndCloseCaption, BoxKind::Warning) != BoxAnswer::Yes)
      return;
    op_.StopRunning();  // as its Stop button (it may have ended meanwhile)
  }
  OnCancel();
}

void COperationDlg::OnMainMenu() {
  if (op_.AnyRunning()) return;  // the button is disabled while an operation runs
  op_.JoinFinished();
  EndDialog(IDOK);
}

void COperationDlg::WireOperationButtons(const CartridgeSystem& system) {
  system_ = &system;
  for (const CartridgeOperation& op : system.operations) {
    if (!op.button || !op.job) continue;
    On(op.button, Notify::Clicked, [this, &op] {
      op_.StartOrStop(op.code, op.job(*this, VerifyRequestOf(*this)),
                      [this, &op] { return CheckBeforeStart(*system_, op, *this) == StartCheck::Go; });
    });
  }
}

void COperationDlg::UpdateOperationButtons() {
  if (!system_) return;
  const bool idle = !op_.AnyRunning();
  for (const CartridgeOperation& op : system_->operations) {
    if (!op.button || !op.job) continue;
    const bool running = op_.IsRunning(op.code);
    SetText(op.button, running ? "Stop" : op.idleText);
    Enable(op.button, (idle || running) && (op.fileField == 0 || !Text(op.fileField).empty()));
  }
}

void COperationDlg::OnOperationStarted(int wParam, int lParam) {
  (void)wParam;
  ClearSummary();
  StartProgress();
  op_.HandleStarted(lParam);
}

void COperationDlg::OnOperationFinished(int wParam, int lParam) {
  op_.HandleFinished(wParam != 0, lParam);
  // A run its opening ended never started: the last run's figures stay as they were.
  if (op_.LastRunStarted()) StopProgress(op_.LastEndedStopped());
}

namespace {
// The bar counts in thousandths, whatever the size of the job.
constexpr int kProgressSteps = 1000;
}  // namespace

void COperationDlg::StartProgress() {
  progressStart_ = std::chrono::steady_clock::now();
  progress_ = ProgressReport{};
  progressShown_ = false;
  if (auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS)) {
    bar->setRange(0, 0);  // activity
    bar->setValue(0);
  }
  SetText(IDC_PROGRESS_TEXT, "");
}

void COperationDlg::StopProgress(bool stopped) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progressStart_).count();
  if (progressShown_) {
    ShowProgress(stopped ? ProgressEnd::Stopped : ProgressEnd::Finished);
  } else {
    // A job that moved no bytes (an analysis, the Quick Test): its bar is full once it
    // finished, at rest where it stopped.
    if (auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS)) {
      bar->setRange(0, kProgressSteps);
      bar->setValue(stopped ? 0 : kProgressSteps);
    }
    SetText(IDC_PROGRESS_TEXT, stopped ? "Stopped" : "Done in " + DurationText(seconds));
  }
}

void COperationDlg::Progress(const ProgressReport& report) {
  progress_ = report;
  progressShown_ = true;
  ShowProgress(ProgressEnd::Running);
}

void COperationDlg::ShowProgress(ProgressEnd end) {
  ProgressFigures f;
  f.report = progress_;
  f.end = end;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progressStart_).count();
  if (auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS)) {
    const int percent = f.Percent();
    if (percent < 0 && end == ProgressEnd::Running) {
      bar->setRange(0, 0);
    } else {
      bar->setRange(0, kProgressSteps);
      const ProgressReport& r = f.report;
      // A progress bar repaints itself at once when its value moves (not at the event
      // loop's next paint), and a worker's last figures are shown inside its finishing
      // call: with updates off for the moment the bar is painted with the rest of the
      // dialog instead, and the worker does not wait for it.
      bar->setUpdatesEnabled(false);
      if (percent < 0)
        bar->setValue(0);  // stopped before the total was known
      else if (percent == 100)
        bar->setValue(kProgressSteps);
      else
        bar->setValue(static_cast<int>(r.done * kProgressSteps / r.total));
      bar->setUpdatesEnabled(true);  // schedules the bar's paint
    }
  }
  SetText(IDC_PROGRESS_TEXT, ProgressDetailText(f));
}

namespace {

// The verdict's colours by tone: dark text on a light ground with a frame of the same
// hue, readable whatever the desktop's theme (light or dark) and at any scale.
const char* ToneStyle(VerdictTone tone) {
  switch (tone) {
    case VerdictTone::Good:
      return "QLabel { background: #e3f4e1; color: #14501c; border: 2px solid #2e7d32; padding: 1px 4px; }";
    case VerdictTone::Unconfirmed:
      return "QLabel { background: #e8eef6; color: #1b3552; border: 2px solid #5a7896; padding: 1px 4px; }";
    case VerdictTone::Doubtful:
      return "QLabel { background: #fff3cd; color: #4f3900; border: 2px solid #b58500; padding: 1px 4px; }";
    case VerdictTone::Bad:
      return "QLabel { background: #fbe3e3; color: #6f0d0d; border: 2px solid #c62828; padding: 1px 4px; }";
  }
  return "";
}

// "Good: matches ...", "Doubtful: Content check: ...".
std::string VerdictLabel(const DumpSummary& summary) {
  std::string word = VerdictToneWord(summary.tone);
  if (!word.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word + ": " + VerdictReason(summary);
}

}  // namespace

void COperationDlg::ShowSummary(const DumpSummary& summary, std::string_view text) {
  reportText_.clear();
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) reportText_ += text[i];
  reportFolder_ = summary.path.empty() ? std::string() : std::filesystem::path(summary.path).parent_path().string();
  if (auto* label = ControlAs<QLabel>(IDC_VERDICT)) {
    const QString full = QString::fromStdString(VerdictLabel(summary));
    label->setStyleSheet(ToneStyle(summary.tone));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->ensurePolished();  // the frame and padding of its style count from here
    // As much as its lines hold; the whole of it in the tooltip and in the report.
    const QFontMetrics fm(bold);
    const int lines = std::max(1, (label->contentsRect().height() - 2) / std::max(1, fm.lineSpacing()));
    const int room = std::max(1, label->contentsRect().width() - 12) * lines - fm.averageCharWidth() * 4 * lines;
    label->setText(fm.elidedText(full, Qt::ElideRight, std::max(room, fm.averageCharWidth() * 8)));
    label->setToolTip(full);
    label->setAccessibleName(full);
  }
  Enable(IDC_COPY_REPORT, !reportText_.empty());
  Enable(IDC_OPEN_FOLDER, !reportFolder_.empty());
}

void COperationDlg::ClearSummary() {
  reportText_.clear();
  reportFolder_.clear();
  if (auto* label = ControlAs<QLabel>(IDC_VERDICT)) {
    label->setStyleSheet("");
    label->setFont(QFont());  // the dialog's again
    label->setText("");
    label->setToolTip("");
  }
  Enable(IDC_COPY_REPORT, false);
  Enable(IDC_OPEN_FOLDER, false);
}

void COperationDlg::OnCopyReport() {
  if (reportText_.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(reportText_));
}

void COperationDlg::OnOpenFolder() {
  if (!reportFolder_.empty()) OpenFolder(this, reportFolder_);
}

}  // namespace ostrel
