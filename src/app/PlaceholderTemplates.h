#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// The dialogs behind the Sega buttons (156-158): OK and Cancel only.
inline constexpr int IDD_MASTER_SYSTEM = 156;
inline constexpr int IDD_GENESIS = 157;
inline constexpr int IDD_GAME_GEAR = 158;

const DialogTemplate& MasterSystemTemplate();
const DialogTemplate& GenesisTemplate();
const DialogTemplate& GameGearTemplate();

}  // namespace ostrel
