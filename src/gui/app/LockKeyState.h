// The lock keys as the desktop program finds them: the X server's keyboard
// indicators when it runs on X11, else what the platform layer says
// (Windows: GetKeyState). Unknown (blank panes) on the other window systems.
#pragma once

#include "platform/LockKeys.h"

namespace ui {

platform::LockKeys systemLockKeys();

}  // namespace ui
