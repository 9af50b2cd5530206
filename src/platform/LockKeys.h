// The state of the keyboard's three lock keys, as the system reports it, for
// the main window's status bar.
#pragma once

namespace platform {

struct LockKeys {
  bool known = false;  // false: the system does not say; the others are false
  bool capsLock = false;
  bool numLock = false;
  bool scrollLock = false;
};

// Windows: GetKeyState's toggle bits. Elsewhere the system's keyboard is the
// window system's: unknown here (the desktop program asks its display).
LockKeys lockKeys();

}  // namespace platform
