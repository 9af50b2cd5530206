#include "gui/app/LockKeyState.h"

#include <QGuiApplication>

#if defined(QUORVANTA_HAVE_XKB) && QT_CONFIG(xcb)
// Xlib's macros (None, Bool, KeyPress...) come after every Qt header.
#include <X11/XKBlib.h>
#define QUORVANTA_ASK_X11 1
#endif

namespace ui {

namespace {

#ifdef QUORVANTA_ASK_X11
bool x11LockKeys(platform::LockKeys& keys) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return false;
  auto indicator = [display](const char* name, bool& on) {
    Bool state = False;
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) return false;
    on = state != False;
    return true;
  };
  const bool caps = indicator("Caps Lock", keys.capsLock);
  const bool num = indicator("Num Lock", keys.numLock);
  const bool scroll = indicator("Scroll Lock", keys.scrollLock);
  keys.known = caps || num || scroll;
  return keys.known;
}
#endif

}  // namespace

platform::LockKeys systemLockKeys() {
#ifdef QUORVANTA_ASK_X11
  platform::LockKeys keys;
  if (x11LockKeys(keys)) return keys;
#endif
  return platform::lockKeys();
}

}  // namespace ui
