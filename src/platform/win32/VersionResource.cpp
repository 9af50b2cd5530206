#include "platform/VersionResource.h"

#include "platform/win32/Win32Text.h"

namespace platform {

bool hasSystemVersionReader() { return true; }

// GetFileVersionInfoW also takes in the strings of the file's language
// resource (.mui) where the system keeps them apart, as the system itself
// shows the file's version.
bool readVersionBlockBySystem(const std::string& path, std::string& block) {
  block.clear();
  const std::wstring wide = win32::widePath(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return false;
  std::string buffer(size, '\0');
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, buffer.data())) return false;
  block = std::move(buffer);
  return true;
}

}  // namespace platform
