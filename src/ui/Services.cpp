#include "ui/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/HelpWindow.h"

namespace ostrel {

namespace {

}  // namespace

QWidget* BoxAnchor(QWidget* owner) {
  // A dialog asks its warning while it opens, before it is on screen: the box then belongs
  // over the window the dialog opens from, not at the corner where the unshown one sits.
  QWidget* w = owner ? owner->window() : nullptr;
  while (w && !w->isVisible()) w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  return w;
}

namespace {

BoxAnswer QtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, BoxKind kind) {
  owner = BoxAnchor(owner);
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  if (owner) box.setWindowModality(Qt::WindowModal);
  if (kind == BoxKind::Warning || kind == BoxKind::Replace || kind == BoxKind::KeepDoubtful) {
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Enter alone must not replace a file, nor let a doubtful result take a name.
    box.setDefaultButton(kind == BoxKind::Warning ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
  }
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return BoxAnswer::Ok;
}

std::optional<std::string> QtChooseFile(QWidget* owner, const FileRequest& request) {
  owner = BoxAnchor(owner);
  QFileDialog dialog(owner, QString::fromStdString(request.title));
  dialog.setAcceptMode(request.existing ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.existing ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromStdString(request.filterText));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmReplace);
  dialog.selectFile(QString::fromStdString(request.initialName));
  if (owner) dialog.setWindowModality(Qt::WindowModal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

Services DefaultServices() {
  Services s;
  s.messageBox = QtMessageBox;
  s.chooseFile = QtChooseFile;
  s.showHelp = [](QWidget*, int topic) { return HelpWindow::ShowTopic(topic); };
  s.closeHelp = [] { HelpWindow::CloseAll(); };
  s.beep = [] { QApplication::beep(); };
  s.openFolder = [](QWidget*, const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
  };
  return s;
}

}  // namespace

Services& TheServices() {
  static Services services = DefaultServices();
  return services;
}

void RestoreDefaultServices() {
  TheServices() = DefaultServices();
}

BoxAnswer ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption, BoxKind kind) {
  return TheServices().messageBox(owner, std::string(text), std::string(caption), kind);
}

void ShowHelp(QWidget* owner, int topic) {
  if (!TheServices().showHelp(owner, topic)) {
    ShowMessageBox(owner, kHelpFailedText, kProgramCaption, BoxKind::Error);
  }
}

void CloseHelp() {
  TheServices().closeHelp();
}

void Beep() {
  TheServices().beep();
}

void OpenFolder(QWidget* owner, const std::string& folder) {
  if (TheServices().openFolder && TheServices().openFolder(owner, folder)) return;
  ShowMessageBox(owner, "The folder \"" + folder + "\" could not be shown: no file manager answered.",
                 kProgramCaption, BoxKind::Error);
}

namespace {
std::function<void(QWidget*)>& PreferencesRunner() {
  static std::function<void(QWidget*)> run;
  return run;
}
}  // namespace

void SetPreferencesRunner(std::function<void(QWidget* owner)> run) {
  PreferencesRunner() = std::move(run);
}

void RunPreferences(QWidget* owner) {
  if (PreferencesRunner()) PreferencesRunner()(owner);
}

}  // namespace ostrel
