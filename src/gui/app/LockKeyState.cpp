/*
 * Reads the lock keys from the X server's named indicators and falls back on the platform layer
 * when that gives no answer. The X11 part is compiled in only with XKB and Qt's xcb support, and
 * at run time it gives way when the application has no X display.
 */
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
  // The indicators' names are asked once per display: the panes poll.
  static Display* named = nullptr;
  static Atom atoms[3] = {None, None, None};
  if (named != display) {
    const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    // With True as its last argument XInternAtom creates nothing: a name unknown to the server
    // gives None, which the lambda below treats as no answer.
    for (int i = 0; i < 3; ++i) atoms[i] = XInternAtom(display, names[i], True);
    named = display;
  }
  auto indicator = [display](Atom atom, bool& on) {
    Bool state = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) return false;
    on = state != False;
    return true;
  };
  // Three separate calls, because joining them with || would stop at the first answer and leave
  // the other keys unread. One answer is enough for `known`.
  const bool caps = indicator(atoms[0], keys.capsLock);
  const bool num = indicator(atoms[1], keys.numLock);
  const bool scroll = indicator(atoms[2], keys.scrollLock);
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
