// wine_registry_hives SYSTEM_REG CONFIG_DIR: writes the registry of a Wine
// prefix (its system.reg text) as the two hive files a Windows disk holds,
// CONFIG_DIR/SOFTWARE and CONFIG_DIR/SYSTEM, for the end-to-end test that
// audits a prefix's drive once under Wine and once from outside. Only what
// an audit reads is carried over: the App Paths of both views with their
// values, the values of the two CurrentVersion keys and ProfileList, the
// computer name, the product options and the system environment. Strings,
// expandable strings and numbers; other value types are left out.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "HiveBuilder.h"

namespace {

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && startsWithNoCase(a, b);
}

void appendUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A quoted text of system.reg from `pos` (at the opening quote): its
// escapes \\, \", \n, \t, \0 and \xHHHH undone; `pos` ends after the
// closing quote.
std::string quoted(const std::string& line, size_t& pos) {
  std::string out;
  ++pos;
  while (pos < line.size() && line[pos] != '"') {
    if (line[pos] == '\\' && pos + 1 < line.size()) {
      const char e = line[pos + 1];
      pos += 2;
      if (e == 'x') {
        unsigned c = 0;
        int n = 0;
        while (n < 4 && pos < line.size() && std::isxdigit(static_cast<unsigned char>(line[pos]))) {
          c = c * 16 + static_cast<unsigned>(std::stoi(std::string(1, line[pos]), nullptr, 16));
          ++pos;
          ++n;
        }
        appendUtf8(out, c);
      } else if (e == 'n') {
        out.push_back('\n');
      } else if (e == 't') {
        out.push_back('\t');
      } else if (e == '0') {
        out.push_back('\0');
      } else {
        out.push_back(e);
      }
    } else {
      out.push_back(line[pos++]);
    }
  }
  ++pos;
  return out;
}

// Which hive and key a key of system.reg (below HKEY_LOCAL_MACHINE) goes to,
// and whether its subkeys are kept too; false when it is left out.
bool place(const std::string& key, bool& software, std::string& path) {
  static const char* const kSoftware[] = {
      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
      "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths",
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
  };
  static const char* const kSoftwareValues[] = {
      "Software\\Microsoft\\Windows NT\\CurrentVersion",
      "Software\\Microsoft\\Windows\\CurrentVersion",
      "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion",
  };
  for (const char* k : kSoftware)
    if (startsWithNoCase(key, k) &&
        (key.size() == std::string(k).size() || key[std::string(k).size()] == '\\')) {
      if (startsWithNoCase(key, std::string(kSoftware[2]) + "\\")) return false;  // no profiles
      software = true;
      path = key.substr(9);
      return true;
    }
  for (const char* k : kSoftwareValues)
    if (equalsNoCase(key, k)) {
      software = true;
      path = key.substr(9);
      return true;
    }
  static const char* const kSystem[] = {
      "Control\\ComputerName\\ComputerName",
      "Control\\ProductOptions",
      "Control\\Session Manager\\Environment",
  };
  for (const char* set : {"System\\CurrentControlSet\\", "System\\ControlSet001\\"})
    for (const char* k : kSystem)
      if (equalsNoCase(key, std::string(set) + k)) {
        software = false;
        path = std::string("ControlSet001\\") + k;
        return true;
      }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wine_registry_hives SYSTEM_REG CONFIG_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "wine_registry_hives: %s cannot be read\n", argv[1]);
    return 1;
  }
  HiveBuilder software, system;
  system.setDword("Select", "Current", 1);
  std::string line;
  bool inKey = false, toSoftware = false;
  std::string path;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // [Key\\Path] timestamp: the name with its backslashes doubled.
      const size_t end = line.find(']');
      std::string key;
      for (size_t i = 1; i < end; ++i) {
        if (line[i] == '\\' && i + 1 < end && line[i + 1] == '\\') ++i;
        key.push_back(line[i]);
      }
      inKey = place(key, toSoftware, path);
      if (inKey) (toSoftware ? software : system).key(path);
      continue;
    }
    if (!inKey || line.empty() || (line[0] != '"' && line[0] != '@')) continue;
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;
    } else {
      name = quoted(line, pos);
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    HiveBuilder& hive = toSoftware ? software : system;
    if (line.compare(pos, 1, "\"") == 0) {
      hive.setString(path, name, quoted(line, pos), 1);
    } else if (line.compare(pos, 7, "str(2):") == 0) {
      pos += 7;
      hive.setString(path, name, quoted(line, pos), 2);
    } else if (line.compare(pos, 6, "dword:") == 0) {
      hive.setDword(path, name, static_cast<uint32_t>(std::stoul(line.substr(pos + 6), nullptr, 16)));
    }
  }
  const std::string dir = argv[2];
  for (const auto& [name, hive] : {std::pair<const char*, HiveBuilder*>{"SOFTWARE", &software},
                                   std::pair<const char*, HiveBuilder*>{"SYSTEM", &system}}) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    const std::string bytes = hive->bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "wine_registry_hives: %s/%s cannot be written\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
