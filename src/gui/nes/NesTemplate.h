#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// The NES dialog (153), its checksum dialog (183) and its advanced dialog (185);
// the control numbers are in nes/NesControls.h.
inline constexpr int kNesPicture = 139;
inline constexpr int kNesChecksumIcon = 184;
// Where the checksum dialog shows its icon, in dialog units (x, y, w, h).
inline constexpr int kNesChecksumIconRect[4] = {24, 5, 18, 20};

const DialogTemplate& NesTemplate();
const DialogTemplate& NesChecksumTemplate();
const DialogTemplate& NesAdvancedTemplate();

}  // namespace ostrel
