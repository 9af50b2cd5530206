// The Windows naming rules: pure functions, shared by every platform so that
// they can be tested anywhere.
#include "platform/SystemInfo.h"

#include <cstdio>

namespace platform {

// Win32s and the 9x family return a finished name at once. NT picks a base name by version first
// and then appends the edition to it.
std::string windowsOsName(const WindowsVersion& v) {
  std::string name;
  switch (v.platform) {
    case WindowsVersion::Win32s:
      return "Microsoft Win32s";
    case WindowsVersion::Windows9x:
      if (v.major == 4 && v.minor == 0) return "Windows 95";
      if (v.major == 4 && v.minor == 10) return "Windows 98";
      if (v.major == 4 && v.minor == 90) return "Windows Me";
      return "";
    case WindowsVersion::NT:
      break;
    default:
      return "";
  }
  // Both flags steer the base name as well as the edition: 5.2 is "Windows XP Professional x64
  // Edition" only when both hold, else "Windows 2003".
  const bool workstation = v.productType == 1;
  const bool x64 = v.architecture == 9;
  if (v.major == 6 && v.minor == 0)
    name = workstation ? "Windows Vista" : "Windows Server Longhorn";
  else if (v.major == 6 && v.minor == 1)
    name = workstation ? "Windows 7" : "Windows Server 2008 R2";
  else if (v.major == 6 && v.minor == 2)
    name = workstation ? "Windows 8" : "Windows Server 2012";
  else if (v.major == 6 && v.minor == 3)
    name = workstation ? "Windows 8.1" : "Windows Server 2012 R2";
  else if (v.major == 10 && v.minor == 0) {
    // Version 10.0 covers several systems, so the build number decides, with the highest limit
    // tested first. A workstation of build 19045 is "Windows 10" and 22631 is "Windows 11"; a
    // server of build 17763 reaches "Windows Server 2019" because it is below 20348.
    if (workstation)
      name = v.build >= 22000 ? "Windows 11" : "Windows 10";
    else
      name = v.build >= 20348 ? "Windows Server 2022"
                              : (v.build >= 17763 ? "Windows Server 2019" : "Windows Server 2016");
  } else if (v.major == 5 && v.minor == 2)
    name = (workstation && x64) ? "Windows XP Professional x64 Edition" : "Windows 2003";
  else if (v.major == 5 && v.minor == 1)
    name = "Windows XP";
  else if (v.major == 5 && v.minor == 0)
    name = "Windows 2000";
  else if (v.major <= 4)
    name = "Windows NT";
  if (v.extended) {
    // An x64 workstation takes neither branch and keeps the bare name. On x86, 5.1 with suite mask
    // 0x200 becomes "Windows XP Home Edition", and without that bit "Windows XP Professional".
    if (workstation && !x64) {
      if (v.major == 4)
        name += " Workstation";
      else if (v.suiteMask & 0x200)
        name += " Home Edition";
      else
        name += " Professional";
    } else if (v.productType == 2 || v.productType == 3) {
      name += " Server";
    }
  }
  return name;
}

// A level outside 3 to 6 is written as its decimal number while the revision is hexadecimal: (0,
// 15, 0x401) gives "Intel 15 Revision 401".
std::string windowsCpuName(uint16_t architecture, uint16_t level, uint16_t revision) {
  const char* first = "";
  switch (architecture) {
    case 0:
      first = "Intel";
      break;
    case 1:
      first = "MIPS";
      break;
    case 2:
      first = "ALPHA";
      break;
    case 3:
      first = "PPC";
      break;
    case 65535:
      first = "Other";
      break;
    default:
      break;
  }
  std::string second;
  switch (level) {
    case 3:
      second = "80386";
      break;
    case 4:
      second = "80486";
      break;
    case 5:
      second = "Pentinum";
      break;
    case 6:
      second = "Pentinum Pro or Pentium II";
      break;
    default:
      second = std::to_string(level);
      break;
  }
  // The longest text has 46 characters (5 for the first word, 26 for the second, 4 hex digits and
  // the fixed part), so nothing is cut. A longer name must still fit.
  char text[160];
  std::snprintf(text, sizeof text, "%s %s Revision %x", first, second.c_str(),
                static_cast<unsigned>(revision));
  return text;
}

namespace {

// The result is a view into the caller's text. Removing '\r' lets files with CRLF line ends work,
// since forEachLine cuts at '\n' only.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// `f` returns true to go on and false to stop. Its view excludes the line break and is valid only
// as long as `text` is.
template <typename F>
void forEachLine(std::string_view text, F f) {
  size_t pos = 0;
  // With `<=`, a text that ends in a line break yields one more, empty line, and an empty text
  // yields one empty line, so `f` must accept that.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (!f(text.substr(pos, end - pos))) return;
    pos = end + 1;
  }
}

// No tab or line break may reach a cell.
std::string cellText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

std::string cpuNameFromCpuInfo(std::string_view cpuinfo) {
  std::string result;
  forEachLine(cpuinfo, [&](std::string_view line) {
    const size_t colon = line.find(':');
    // The whole trimmed key has to match, so a "model" line is passed over. Only the first colon
    // divides, and later ones stay in the value.
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "model name") return true;
    result = cellText(trim(line.substr(colon + 1)));
    return false;
  });
  return result;
}

std::string osNameFromOsRelease(std::string_view osRelease) {
  std::string result;
  forEachLine(osRelease, [&](std::string_view line) {
    line = trim(line);
    // On a shorter line substr gives what there is and the comparison fails, so the substr(12)
    // below is reached only with at least 12 characters.
    if (line.substr(0, 12) != "PRETTY_NAME=") return true;
    std::string_view value = trim(line.substr(12));
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // Shell quoting: a backslash keeps the next character.
    std::string unquoted;
    for (size_t i = 0; i < value.size(); ++i) {
      // A\"B becomes A"B. A backslash at the very end has nothing to keep and is copied itself.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unquoted.push_back(value[i]);
    }
    result = cellText(unquoted);
    return false;
  });
  return result;
}

}  // namespace platform
