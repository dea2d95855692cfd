#include "app/PlaceholderDlgs.h"

#include "app/PlaceholderTemplates.h"

namespace ostrel {

CMasterSystemDlg::CMasterSystemDlg(QWidget* owner) : CDialog(MasterSystemTemplate(), owner) {}
CGenesisDlg::CGenesisDlg(QWidget* owner) : CDialog(GenesisTemplate(), owner) {}
CGameGearDlg::CGameGearDlg(QWidget* owner) : CDialog(GameGearTemplate(), owner) {}

}  // namespace ostrel
