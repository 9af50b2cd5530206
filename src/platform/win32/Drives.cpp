/*
 * Lists the drive roots with their types and finds the Windows folder.
 */
#include "platform/Drives.h"

#include "platform/win32/Win32Text.h"

namespace platform {

std::vector<Drive> logicalDrives() {
  std::vector<Drive> drives;
  // Without a buffer the call returns the length it needs.
  DWORD size = GetLogicalDriveStringsW(0, nullptr);
  if (size == 0) return drives;
  std::wstring buffer(size + 1, L'\0');
  size = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
  // A size above the buffer's means that the list grew between the two calls.
  if (size == 0 || size > buffer.size()) return drives;
  // "C:\", "D:\", ... each ended by a zero, the list by a second one.
  for (const wchar_t* root = buffer.c_str(); *root != L'\0'; root += wcslen(root) + 1) {
    Drive d;
    d.root = win32::narrow(root);
    const UINT type = GetDriveTypeW(root);
    // The cast relies on DriveType having the same numbers as the Win32 constants.
    d.type = type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
    drives.push_back(std::move(d));
  }
  return drives;
}

std::string windowsDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return "";
  // Trailing separators go, but a root such as "C:\" keeps its three characters.
  std::wstring dir(buffer, n);
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return win32::narrow(dir);
}

}  // namespace platform
