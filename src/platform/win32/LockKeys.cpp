/*
 * Reports whether three lock keys are switched on, using the toggle bit of GetKeyState, not its
 * pressed bit.
 */
#include "platform/LockKeys.h"

#include <windows.h>

namespace platform {

LockKeys lockKeys() {
  LockKeys keys;
  keys.known = true;
  keys.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  keys.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  keys.scrollLock = (GetKeyState(VK_SCROLL) & 1) != 0;
  return keys;
}

}  // namespace platform
