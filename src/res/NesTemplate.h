#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// The NES dialog (153), its checksum dialog (183) and its advanced dialog (185);
// the control numbers are in nes/NesControls.h.
inline constexpr int kNesPicture = 139;
inline constexpr int kNesChecksumIcon = 184;

const DialogTemplate& NesTemplate();
const DialogTemplate& NesChecksumTemplate();
const DialogTemplate& NesAdvancedTemplate();

}  // namespace ostrel
