#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// SNES dialog (154); the control numbers are in snes/SnesControls.h.
inline constexpr int kSnesPicture = 130;

const DialogTemplate& SnesTemplate();

}  // namespace ostrel
