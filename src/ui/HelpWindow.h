#pragma once
#include <QWidget>

class QTextBrowser;

namespace ostrel {

// The program's help: our own pages (res/help/<topic>.html), shown in one window of its own
// that stays usable while dialogs are open. Escape closes it, as it closes a dialog.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the page of `topic`; false when the program has no such page.
  static bool ShowTopic(int topic);
  static void CloseAll();
  static HelpWindow* Current();  // nullptr when closed
  static bool HasTopic(int topic);
  int Topic() const { return topic_; }

 private:
  HelpWindow();
  ~HelpWindow() override;
  void keyPressEvent(QKeyEvent* event) override;
  void Load(int topic);
  QTextBrowser* browser_;
  int topic_ = 0;
};

}  // namespace ostrel
