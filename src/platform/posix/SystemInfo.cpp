#include "platform/SystemInfo.h"

#include <fstream>
#include <sstream>

#include "core/Codepage.h"

namespace platform {

namespace {

bool readText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

std::string cpuName() {
  std::string text;
  if (!readText("/proc/cpuinfo", text)) return "";
  return codepage::nativeToCp949(cpuNameFromCpuInfo(text));
}

std::string osName() {
  std::string text;
  if (!readText("/etc/os-release", text) && !readText("/usr/lib/os-release", text)) return "";
  return codepage::nativeToCp949(osNameFromOsRelease(text));
}

}  // namespace platform
