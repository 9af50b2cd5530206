/*
 * Names the processor and the system by reading a system text file and handing it to a parser; an
 * unreadable file gives "".
 */
#include "platform/SystemInfo.h"

#include "platform/Files.h"

namespace platform {

namespace {

bool readText(const char* path, std::string& text) {
  int err = 0;
  return readFile(path, text, err);
}

}  // namespace

std::string cpuName() {
  std::string text;
  if (!readText("/proc/cpuinfo", text)) return "";
  return cpuNameFromCpuInfo(text);
}

std::string osName() {
  std::string text;
  // The second path is tried only when the first cannot be read.
  if (!readText("/etc/os-release", text) && !readText("/usr/lib/os-release", text)) return "";
  return osNameFromOsRelease(text);
}

}  // namespace platform
