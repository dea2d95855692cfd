#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// Game Boy dialog (155); the control numbers are in gameboy/GbControls.h.
inline constexpr int kGbPicture = 134;

const DialogTemplate& GbTemplate();

}  // namespace ostrel
