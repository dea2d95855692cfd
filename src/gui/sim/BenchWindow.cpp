#include "gui/sim/BenchWindow.h"

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "card/Registers.h"
#include "sim/Bench.h"
#include "sim/TestConnector.h"
#include "ui/Controls.h"

namespace ostrel::sim {

namespace {
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

constexpr const char* kFaultKeys[] = {"stuck0", "stuck1", "short"};
constexpr const char* kFaultTitles[] = {"Stuck at 0", "Stuck at 1", "Shorted to"};
// Options that belong to the card rather than to what is plugged.
constexpr const char* kCardOptions[] = {"base", "flaky", "seed"};
}  // namespace

PresetParts PresetParts::Of(const std::string& text) {
  PresetParts parts;
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (first) {
      parts.head = item;
      first = false;
    } else if (!item.empty()) {
      size_t eq = item.find('=');
      parts.options.emplace_back(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string PresetParts::Text() const {
  std::string text = head;
  for (const auto& [key, value] : options) text += "," + key + "=" + value;
  return text;
}

void PresetParts::Set(const std::string& key, const std::string& value) {
  Remove(key);
  options.emplace_back(key, value);
}

void PresetParts::Remove(const std::string& key) {
  std::erase_if(options, [&](const auto& o) { return o.first == key; });
}

BenchWindow::BenchWindow(Bench& bench, QWidget* parent) : QWidget(parent, Qt::Window), bench_(bench) {
  setWindowTitle("Simulated Bench");
  setWindowIcon(ProgramIcon(184));
  auto* layout = new QVBoxLayout(this);

  auto* now = new QFormLayout;
  plugged_ = new QLabel;
  plugged_->setWordWrap(true);
  jumperText_ = new QLabel;
  now->addRow("Plugged in:", plugged_);
  now->addRow("Card at:", jumperText_);
  layout->addLayout(now);

  auto* plug = new QGroupBox("Plug in");
  auto* plugForm = new QFormLayout(plug);
  kinds_ = new QComboBox;
  kinds_->setObjectName("kinds");
  for (const ExtensionKind& kind : ExtensionKinds()) kinds_->addItem(Q(kind.title), Q(kind.name));
  argument_ = new QLineEdit;
  argument_->setObjectName("argument");
  argument_->setPlaceholderText("demo, a file name, ...");
  usage_ = new QLabel;
  usage_->setWordWrap(true);
  usage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* plugButton = new QPushButton("Plug");
  plugForm->addRow("Extension:", kinds_);
  plugForm->addRow("Argument:", argument_);
  plugForm->addRow("Usage:", usage_);
  plugForm->addRow("", plugButton);
  layout->addWidget(plug);

  faults_ = new QGroupBox("Test connector faults");
  auto* faultRow = new QHBoxLayout(faults_);
  faultKind_ = new QComboBox;
  for (const char* title : kFaultTitles) faultKind_->addItem(title);
  lineA_ = new QComboBox;
  lineB_ = new QComboBox;
  for (int reg :
       {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, PPI_B_PORT_A, PPI_B_PORT_B, PPI_B_PORT_C, OUTPUT_BUFFER}) {
    for (int bit = 0; bit < 8; ++bit) {
      const QString name = Q(TestConnector::LineName({reg, bit}));
      lineA_->addItem(name);
      lineB_->addItem(name);
    }
  }
  auto* addFault = new QPushButton("Add");
  auto* clearFaults = new QPushButton("Clear");
  faultRow->addWidget(lineA_);
  faultRow->addWidget(faultKind_);
  faultRow->addWidget(lineB_);
  faultRow->addWidget(addFault);
  faultRow->addWidget(clearFaults);
  layout->addWidget(faults_);

  auto* card = new QFormLayout;
  jumper_ = new QComboBox;
  jumper_->addItem("0x300", 0x300);
  jumper_->addItem("0x310", 0x310);
  auto* presetRow = new QHBoxLayout;
  preset_ = new QLineEdit;
  preset_->setObjectName("preset");
  auto* applyPreset = new QPushButton("Apply");
  presetRow->addWidget(preset_);
  presetRow->addWidget(applyPreset);
  card->addRow("Card jumper:", jumper_);
  card->addRow("Preset:", presetRow);
  layout->addLayout(card);

  error_ = new QLabel;
  error_->setWordWrap(true);
  error_->setStyleSheet("color: #b00000;");
  layout->addWidget(error_);
  layout->addStretch();

  connect(kinds_, &QComboBox::currentIndexChanged, this, [this] { ChosenKindChanged(); });
  connect(plugButton, &QPushButton::clicked, this, [this] { PlugChosenKind(); });
  connect(argument_, &QLineEdit::returnPressed, this, [this] { PlugChosenKind(); });
  connect(addFault, &QPushButton::clicked, this, [this] {
    AddFault(kFaultKeys[faultKind_->currentIndex()], lineA_->currentText().toStdString(),
             lineB_->currentText().toStdString());
  });
  connect(clearFaults, &QPushButton::clicked, this, [this] { ClearFaults(); });
  connect(faultKind_, &QComboBox::currentIndexChanged, this, [this](int i) { lineB_->setEnabled(i == 2); });
  connect(jumper_, &QComboBox::activated, this,
          [this] { SetJumper(static_cast<uint16_t>(jumper_->currentData().toInt())); });
  connect(applyPreset, &QPushButton::clicked, this, [this] { PlugPreset(preset_->text().toStdString()); });
  connect(preset_, &QLineEdit::returnPressed, this, [this] { PlugPreset(preset_->text().toStdString()); });

  lineB_->setEnabled(false);
  lineA_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lineB_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The window takes the width of its widest content, the Test connector's fault row, whatever
  // is plugged at first: re-plugging never widens it past the screen edge it was placed at.
  // Its height follows the wrapped texts at that width (FitToContent), which a layout's own
  // minimum size does not count.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->activate();
  fullWidth_ = std::max(460, layout->totalMinimumSize().width());
  ChosenKindChanged();
  Refresh();
}

void BenchWindow::FitToContent() {
  if (fullWidth_ == 0) return;  // still being built
  // A label's new text reaches the heights its group box and the window's layout hold
  // only with their next layout request: until then they would answer for the text
  // before (the window then keeps the height of the usage shown last, and a longer one
  // runs under the Plug button). So every height held is dropped now.
  for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
  layout()->activate();
  const int height =
      std::max(layout()->totalMinimumSize().height(), layout()->totalHeightForWidth(fullWidth_));
  setMinimumSize(fullWidth_, height);
}

void BenchWindow::ChosenKindChanged() {
  for (const ExtensionKind& kind : ExtensionKinds()) {
    if (Q(kind.name) == kinds_->currentData().toString()) usage_->setText(Q(kind.usage));
  }
  FitToContent();
}

void BenchWindow::Refresh() {
  auto plugged = bench_.Plugged();
  plugged_->setText(plugged ? Q(plugged->Describe()) : "Nothing");
  jumperText_->setText(
      QString("0x%1").arg(bench_.Card().Base(), 3, 16, QChar('0')).toUpper().replace("0X", "0x"));
  jumper_->setCurrentIndex(bench_.Card().Base() == 0x310 ? 1 : 0);
  preset_->setText(Q(bench_.PresetText()));
  const PresetParts parts = PresetParts::Of(bench_.PresetText());
  const std::string kind = parts.Kind();
  // The Plug row shows what is plugged, so Plug plugs it again as it stands.
  const size_t colon = parts.head.find(':');
  argument_->setText(colon == std::string::npos ? QString() : Q(parts.head.substr(colon + 1)));
  faults_->setVisible(kind == "test");
  int index = kinds_->findData(Q(kind));
  if (index >= 0 && kinds_->currentIndex() != index) kinds_->setCurrentIndex(index);
  FitToContent();
}

std::string BenchWindow::Error() const {
  return error_->text().toStdString();
}

bool BenchWindow::PlugPreset(const std::string& preset) {
  std::string error;
  if (!bench_.Apply(preset, error)) {
    error_->setText(Q(error));
    preset_->setText(Q(preset));
    FitToContent();
    return false;
  }
  error_->clear();
  Refresh();
  return true;
}

bool BenchWindow::PlugChosenKind() {
  PresetParts current = PresetParts::Of(bench_.PresetText());
  PresetParts next;
  next.head = kinds_->currentData().toString().toStdString();
  const std::string arg = argument_->text().trimmed().toStdString();
  if (!arg.empty()) next.head += ":" + arg;
  for (const auto& [key, value] : current.options) {
    for (const char* keep : kCardOptions) {
      if (key == keep) next.options.emplace_back(key, value);
    }
  }
  return PlugPreset(next.Text());
}

bool BenchWindow::AddFault(const std::string& fault, const std::string& lineA, const std::string& lineB) {
  PresetParts parts = PresetParts::Of(bench_.PresetText());
  if (parts.Kind() != "test") parts = PresetParts{"test", {}};
  parts.options.emplace_back(fault, fault == "short" ? lineA + "+" + lineB : lineA);
  return PlugPreset(parts.Text());
}

bool BenchWindow::ClearFaults() {
  PresetParts parts = PresetParts::Of(bench_.PresetText());
  for (const char* key : kFaultKeys) parts.Remove(key);
  return PlugPreset(parts.Text());
}

bool BenchWindow::SetJumper(uint16_t base) {
  PresetParts parts = PresetParts::Of(bench_.PresetText());
  if (base == 0x300) {
    parts.Remove("base");
  } else {
    parts.Set("base", "0x310");
  }
  return PlugPreset(parts.Text());
}

}  // namespace ostrel::sim
