// The desktop's file browser, where the system has a call of its own that
// opens a folder in it. Windows: the shell's "explore" verb (ShellExecuteW),
// which opens the folder in Explorer with its folder tree. POSIX has none
// here; the desktop program asks the desktop's services (xdg-open, through
// Qt) instead.
#pragma once

#include <string>

namespace platform {

// True when openInFileBrowser() is implemented on this system.
bool hasFileBrowserCall();

// Opens the folder at the native `path` in the desktop's file browser and
// returns without waiting for it. False when `path` is no folder, the shell
// cannot open it, and always on a system without a call of its own. Call it
// from the desktop program's main thread.
bool openInFileBrowser(const std::string& path);

}  // namespace platform
