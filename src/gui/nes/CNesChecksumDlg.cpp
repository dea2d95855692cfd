#include "gui/nes/CNesChecksumDlg.h"

#include <QLabel>

#include "gui/nes/CNesDlg.h"
#include "gui/nes/NesTemplate.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesControls.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

void PlaceOverParent(QWidget& child, const QWidget& parent) {
  // Before it is shown the child has no frame yet; it will get the parent's.
  const QRect p = parent.frameGeometry();
  const int frameWidth = child.width() + (p.width() - parent.width());
  child.move(p.left() + (p.width() - frameWidth) / 2, p.top() + 30);
  child.update();
}

CNesChecksumDlg::CNesChecksumDlg(CNesDlg& parent) : CDialog(NesChecksumTemplate(), &parent), parent_(parent) {
  SetHelpTopic(kNesChecksumHelpTopic);
  SetSharedButtons(IDC_NES_PREFERENCES, IDC_NES_HELP);
  SetHandlers<CNesChecksumDlg>({
      {IDC_NES_PRG_CHECKSUM, Notify::Clicked, &CNesChecksumDlg::OnProgram},
      {IDC_NES_CHR_CHECKSUM, Notify::Clicked, &CNesChecksumDlg::OnCharacter},
  });
}

bool CNesChecksumDlg::OnInitDialog() {
  PlaceOverParent(*this, parent_);
  const QIcon icon = ProgramIcon(kNesChecksumIcon);
  setWindowIcon(icon);
  const int* r = kNesChecksumIconRect;
  auto* picture = new QLabel(this);
  picture->setGeometry(DluToPixelsX(r[0]), DluToPixelsY(r[1]), DluToPixelsX(r[2]), DluToPixelsY(r[3]));
  picture->setPixmap(icon.pixmap(picture->size()));
  picture->setAlignment(Qt::AlignCenter);
  return true;
}

void CNesChecksumDlg::OnProgram() {
  NesReader reader{parent_, parent_.Verify().level, kNesSaving};
  NesProgramChecksums(reader);
}

void CNesChecksumDlg::OnCharacter() {
  NesReader reader{parent_, parent_.Verify().level, kNesSaving};
  NesCharacterChecksums(reader);
}

}  // namespace ostrel
