#include "platform/FileBrowser.h"

#include "platform/Files.h"
#include "platform/win32/Win32Text.h"
// after windows.h
#include <objbase.h>
#include <shellapi.h>

namespace platform {

bool hasFileBrowserCall() { return true; }

bool openInFileBrowser(const std::string& path) {
  // A path that is no folder never reaches the shell, which would answer it
  // with a message box of its own.
  if (path.empty() || !isDirectory(path)) return false;
  const std::wstring wide = win32::widePath(path);
  // Shell extensions may use COM: initialise it on this thread unless it is
  // already (the desktop program's main thread has it from Qt).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result = ShellExecuteW(nullptr, L"explore", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  // Values above 32 mean success.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace platform
