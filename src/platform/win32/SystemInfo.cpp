#include "platform/SystemInfo.h"

#include "platform/win32/Win32Text.h"

namespace platform {

namespace {

// No tab or line break may reach a cell; blanks at the ends go.
std::string cellText(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);

}  // namespace

std::string cpuName() {
  // The processor's own name, as the system shows it.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    wchar_t buffer[256] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS rc =
        RegQueryValueExW(key, L"ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
      std::string name = cellText(win32::narrow(buffer));
      if (!name.empty()) return name;
    }
  }
  // Else the description from the processor's architecture, level and
  // revision.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return windowsCpuName(info.wProcessorArchitecture, info.wProcessorLevel, info.wProcessorRevision);
}

std::string osName() {
  // RtlGetVersion tells the true version; GetVersionEx answers 6.2 for every
  // Windows after 8 to a program whose manifest does not name them.
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  bool extended = false;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto rtlGetVersion = ntdll != nullptr ? reinterpret_cast<RtlGetVersionFunction>(
                                              reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                                        : nullptr;
  if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) extended = true;
  if (!extended) return "";
  SYSTEM_INFO system;
  GetNativeSystemInfo(&system);
  WindowsVersion v;
  v.platform = info.dwPlatformId == VER_PLATFORM_WIN32s          ? WindowsVersion::Win32s
               : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? WindowsVersion::Windows9x
               : info.dwPlatformId == VER_PLATFORM_WIN32_NT      ? WindowsVersion::NT
                                                                 : WindowsVersion::Other;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.extended = true;
  v.productType = info.wProductType;
  v.suiteMask = info.wSuiteMask;
  v.architecture = system.wProcessorArchitecture;
  return windowsOsName(v);
}

}  // namespace platform
