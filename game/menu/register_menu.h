#pragma once
// Registers the menu's classes (mainManage, closeOnTap), the ad panels (MainAD, GameAD,
// VireoAD, EnableAD) and the loading screen (StartGame, PageBoot).
#include "engine/core/reflect.h"

namespace horde {

void registerMenuClasses(ClassRegistry& classes);

}  // namespace horde
