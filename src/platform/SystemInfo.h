// Description of the computer that an audit records: the processor and the
// operating system. The texts are native (UTF-8), without tabs or line breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The processor's name as the audit records it; "" when the system does not
// tell. POSIX: the first "model name" of /proc/cpuinfo. Thread-safe.
std::string cpuName();
// The operating system's name as the audit records it; "" when unknown.
// POSIX: PRETTY_NAME of /etc/os-release (else /usr/lib/os-release).
std::string osName();

// What the Windows version query reports, for the name rules below.
struct WindowsVersion {
  enum Platform { Win32s = 0, Windows9x = 1, NT = 2, Other = 3 };
  Platform platform = Other;
  uint32_t major = 0;
  uint32_t minor = 0;
  bool extended = false;      // the extended structure was obtained
  uint8_t productType = 0;    // 1 workstation, 2 domain controller, 3 server
  uint16_t suiteMask = 0;     // 0x200: personal (Home Edition)
  uint16_t architecture = 0;  // native processor architecture, 9 = x64
  uint32_t build = 0;         // build number (tells Windows 11 from 10)
};

// The operating system's name by the Windows rules ("Windows XP
// Professional", "Windows 2003 Server", "" for a version the rules do not
// name, followed by the edition on NT).
std::string windowsOsName(const WindowsVersion& v);

// "%s %s Revision %x" from the processor architecture, level and revision,
// as Windows reports them ("Intel Pentinum Pro or Pentium II Revision f06").
std::string windowsCpuName(uint16_t architecture, uint16_t level, uint16_t revision);

// The value of the first "model name" line of /proc/cpuinfo text; "".
std::string cpuNameFromCpuInfo(std::string_view cpuinfo);
// PRETTY_NAME of os-release text, unquoted; "" when it has none.
std::string osNameFromOsRelease(std::string_view osRelease);

}  // namespace platform
