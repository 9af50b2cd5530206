/*
 * Reads the SYSTEM and SOFTWARE hives below a Windows folder and keeps the computer name, the App
 * Paths entries, the environment, the system's name and the last user. load() resets the object
 * and runs readSystem() before readSoftware(), because the second settles the product type and
 * architecture only where the first left them open, and lays its own environment values over the
 * first's. The accessors then answer from memory. The SOFTWARE hive alone decides what load()
 * returns; without SYSTEM the fallbacks in readSoftware() apply.
 */
#include "audit/DiskRegistry.h"

#include <cstdio>
#include <memory>

#include "audit/HiveReader.h"
#include "audit/PeVersionReader.h"
#include "core/Codepage.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace {

const char* const kAppPaths = "Microsoft\\Windows\\CurrentVersion\\App Paths";

// Folds only a to z, so the bytes of UTF-8 letters beyond ASCII pass unchanged; names that differ
// in the case of such letters count as different.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return upperAscii(a) == upperAscii(b); }

// No tab or line break may reach a cell; blanks at the ends go.
std::string cellText(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Gives "" for a missing key, a missing value and an empty one alike, so callers take "" as absent
// and go on to their fallback.
std::string textOf(const hive::Hive& h, hive::Key key, const char* name) {
  hive::Value v;
  if (key == hive::kNoKey || !h.value(key, name, v)) return "";
  return hive::text(v);
}

bool numberOf(const hive::Hive& h, hive::Key key, const char* name, uint32_t& out) {
  hive::Value v;
  return key != hive::kNoKey && h.value(key, name, v) && hive::dword(v, out);
}

// A decimal number at the start of `text`; false when there is none.
bool leadingNumber(const std::string& text, size_t& pos, uint32_t& out) {
  const size_t start = pos;
  uint64_t n = 0;
  // The bound on `n` ends a long run of digits before the 64-bit sum can overflow. `pos` is left
  // behind the digits read, so that the caller can look for a dot there.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < 0xFFFFFFFFull)
    n = n * 10 + static_cast<uint64_t>(text[pos++] - '0');
  if (pos == start || n > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// The part after the last backslash: a name without its domain or computer.
std::string withoutDomain(const std::string& name) {
  const size_t cut = name.find_last_of('\\');
  return cellText(cut == std::string::npos ? name : name.substr(cut + 1));
}

// A hive file, read from the disk: missing, damaged or read.
enum class HiveState { kMissing, kDamaged, kRead };

// The hive is built on *source, so `source` is declared before it: members are destroyed in
// reverse order, and the source outlives the hive. A file that exists but does not open keeps the
// state kMissing.
struct HiveFile {
  std::string path;
  std::unique_ptr<pe::FileSource> source;
  std::unique_ptr<hive::Hive> hive;
  HiveState state = HiveState::kMissing;

  void open(const std::string& configFolder, const char* name) {
    path = configFolder.empty() ? "" : findIgnoringCase(configFolder, name);
    if (path.empty()) {
      // Nothing was found, but the expected path is kept for the message that load() makes from
      // it.
      path = platform::path::join(configFolder, name);
      return;
    }
    source = std::make_unique<pe::FileSource>(path);
    if (!source->isOpen()) return;
    hive = std::make_unique<hive::Hive>(*source);
    state = hive->valid() ? HiveState::kRead : HiveState::kDamaged;
  }
};

}  // namespace

// Tries the name as given first, which saves listing the folder; otherwise the first entry that
// matches without regard to ASCII case is returned in its own spelling. The result is "" when the
// folder cannot be listed or has no such name.
std::string findIgnoringCase(const std::string& folder, const std::string& name) {
  const std::string exact = platform::path::join(folder, name);
  if (platform::pathExists(exact)) return exact;
  std::unique_ptr<platform::FileFinder> finder = platform::localFileSystem().openFolder(folder);
  if (!finder) return "";
  while (finder->next())
    if (!finder->isDots() && sameIgnoringCase(finder->name(), name))
      return platform::path::join(folder, finder->name());
  return "";
}

bool DiskRegistry::load(const std::string& windowsDir) {
  *this = DiskRegistry();
  std::string config = windowsDir.empty() ? "" : findIgnoringCase(windowsDir, "System32");
  if (!config.empty()) config = findIgnoringCase(config, "config");
  if (config.empty()) config = platform::path::join(platform::path::join(windowsDir, "System32"), "config");

  HiveFile system;
  system.open(config, "SYSTEM");
  // An unreadable SYSTEM hive sets no `problem_`; it only leaves systemRead_ false.
  if (system.state == HiveState::kRead) {
    systemRead_ = true;
    readSystem(*system.hive);
  }

  HiveFile software;
  software.open(config, "SOFTWARE");
  if (software.state == HiveState::kRead) {
    softwareRead_ = true;
    readSoftware(*software.hive);
    // Damage met inside the cells: what was read before it stands, and the
    // hive is reported as damaged like one whose header is broken.
    if (software.hive->damageSeen()) problem_ = "HIVE DAMAGED : " + codepage::nativeToCp949(software.path);
  } else {
    problem_ = (software.state == HiveState::kMissing ? "HIVE MISSING : " : "HIVE DAMAGED : ") +
               codepage::nativeToCp949(software.path);
  }
  // Damage inside the cells gives false even though softwareRead_ is set and the entries read up
  // to then can be used.
  return softwareRead_ && problem_.empty();
}

void DiskRegistry::readSystem(const hive::Hive& h) {
  // The control set the system last started with.
  uint32_t current = 1;
  numberOf(h, h.find(h.root(), "Select"), "Current", current);
  char name[32];
  // The remainder holds the number to three digits: a Current of 2 gives "ControlSet002". Without
  // that value the 1 set above stands.
  std::snprintf(name, sizeof name, "ControlSet%03u", static_cast<unsigned>(current % 1000));
  hive::Key set = h.child(h.root(), name);
  if (set == hive::kNoKey) set = h.child(h.root(), "ControlSet001");
  computerName_ = cellText(textOf(h, h.find(set, "Control\\ComputerName\\ComputerName"), "ComputerName"));

  const hive::Key options = h.find(set, "Control\\ProductOptions");
  const std::string type = upperAscii(textOf(h, options, "ProductType"));
  // The 0 for an unknown type is a marker: readSoftware() then decides by InstallationType.
  version_.productType = type == "WINNT" ? 1 : type == "LANMANNT" ? 2 : type == "SERVERNT" ? 3 : 0;
  hive::Value suites;
  if (h.value(options, "ProductSuite", suites)) {
    // REG_MULTI_SZ: names each ended by a zero character.
    for (size_t at = 0; at + 1 < suites.data.size();) {
      // The search steps by two-byte units, because ASCII letters in UTF-16 have a zero as their
      // second byte. "Personal" fills bytes 0 to 15, its zero pair is at 16, and the next name
      // starts at 18. Data without a closing zero pair ends the search at its size.
      size_t end = at;
      while (end + 1 < suites.data.size() && (suites.data[end] != 0 || suites.data[end + 1] != 0)) end += 2;
      if (sameIgnoringCase(hive::utf16ToUtf8(std::string_view(suites.data).substr(at, end - at)), "Personal"))
        version_.suiteMask |= 0x200;
      at = end + 2;
    }
  }

  std::vector<hive::Value> values;
  if (h.values(h.find(set, "Control\\Session Manager\\Environment"), values))
    for (const hive::Value& v : values)
      if (!v.name.empty()) environment_[upperAscii(v.name)] = hive::text(v);
  // operator[] creates the entry when the name is missing. The erase below takes the empty one out
  // again, or environmentVariable() would report it as set.
  const std::string arch = upperAscii(environment_["PROCESSOR_ARCHITECTURE"]);
  version_.architecture = arch == "AMD64"   ? 9
                          : arch == "IA64"  ? 6
                          : arch == "ARM64" ? 12
                          : arch == "ARM"   ? 5
                                            : 0;
  if (arch.empty()) environment_.erase("PROCESSOR_ARCHITECTURE");
  architectureKnown_ = !arch.empty();
}

void DiskRegistry::readSoftware(const hive::Hive& h) {
  // App Paths: the 64-bit key, then the 32-bit view.
  for (const char* view : {"", "WOW6432Node\\"}) {
    const hive::Key key = h.find(h.root(), std::string(view) + kAppPaths);
    std::vector<std::pair<std::string, hive::Key>> children;
    h.subkeys(key, children);  // a damaged list still offers what was read
    for (const auto& [name, child] : children) {
      // The first view wins: the 32-bit view adds only names that are not in the list yet,
      // ignoring case.
      bool known = false;
      for (const Entry& e : entries_) known |= sameIgnoringCase(e.name, name);
      if (known) continue;
      hive::Value v;
      // An entry without a default value is kept: entryName() still lists it, while entryPath()
      // returns false for it.
      Entry entry{name, "", h.value(child, "", v)};
      if (entry.hasValue) entry.value = hive::text(v);
      entries_.push_back(entry);
    }
  }

  const hive::Key nt = h.find(h.root(), "Microsoft\\Windows NT\\CurrentVersion");
  const hive::Key cv = h.find(h.root(), "Microsoft\\Windows\\CurrentVersion");
  systemRoot_ = textOf(h, nt, "SystemRoot");
  // Without an architecture from SYSTEM, the presence of the 32-bit view is taken for a 64-bit
  // system and gives 9, the value readSystem() uses for AMD64.
  if (!architectureKnown_) version_.architecture = h.child(h.root(), "WOW6432Node") != hive::kNoKey ? 9 : 0;

  // The environment that the system gives every program.
  auto set = [this](const char* name, const std::string& value) {
    // An absent value must not wipe out what readSystem() stored under the same name.
    if (!value.empty()) environment_[upperAscii(name)] = value;
  };
  set("SystemRoot", systemRoot_);
  set("windir", systemRoot_);
  if (systemRoot_.size() >= 2 && systemRoot_[1] == ':') set("SystemDrive", systemRoot_.substr(0, 2));
  set("ProgramFiles", textOf(h, cv, "ProgramFilesDir"));
  set("ProgramFiles(x86)", textOf(h, cv, "ProgramFilesDir (x86)"));
  set("ProgramW6432", textOf(h, cv, "ProgramW6432Dir"));
  set("CommonProgramFiles", textOf(h, cv, "CommonFilesDir"));
  set("CommonProgramFiles(x86)", textOf(h, cv, "CommonFilesDir (x86)"));
  set("CommonProgramW6432", textOf(h, cv, "CommonW6432Dir"));
  // The values below go through expanded(), so SystemRoot and SystemDrive must be set by now: with
  // the system root "C:\WINDOWS", "%SystemDrive%\ProgramData" becomes "C:\ProgramData".
  const hive::Key profiles = h.find(nt, "ProfileList");
  set("ProgramData", expanded(textOf(h, profiles, "ProgramData")));
  set("ALLUSERSPROFILE", expanded(textOf(h, profiles, "ProgramData")));
  set("PUBLIC", expanded(textOf(h, profiles, "Public")));
  // The system environment's own values may name the ones above.
  for (auto& [name, value] : environment_) value = expanded(value);

  // The version, for the same name rules as the running system's.
  version_.platform = platform::WindowsVersion::NT;
  version_.extended = true;
  uint32_t major = 0, minor = 0;
  size_t pos = 0;
  const std::string current = textOf(h, nt, "CurrentVersion");
  // The numeric values go first because Windows 10 and later leave the text CurrentVersion at
  // "6.3". Older systems have only the text: "6.1" gives major 6, `pos` stops at the dot, and
  // minor 1 is read behind it.
  bool known = numberOf(h, nt, "CurrentMajorVersionNumber", major);
  if (known) {
    numberOf(h, nt, "CurrentMinorVersionNumber", minor);
  } else if (leadingNumber(current, pos, major)) {
    known = true;
    if (pos < current.size() && current[pos] == '.') {
      ++pos;
      leadingNumber(current, pos, minor);
    }
  }
  std::string build = textOf(h, nt, "CurrentBuildNumber");
  if (build.empty()) build = textOf(h, nt, "CurrentBuild");
  pos = 0;
  leadingNumber(build, pos, version_.build);
  version_.major = major;
  version_.minor = minor;
  if (version_.productType == 0) {
    const std::string installation = upperAscii(textOf(h, nt, "InstallationType"));
    // Both "Server" and "Server Core" give 3; any other text, and a missing value, counts as a
    // workstation, 1.
    version_.productType = installation.rfind("SERVER", 0) == 0 ? 3 : 1;
  }
  // Editions whose ID begins with "Core" get the same bit that readSystem() sets for the
  // "Personal" suite.
  if (upperAscii(textOf(h, nt, "EditionID")).rfind("CORE", 0) == 0) version_.suiteMask |= 0x200;
  const std::string productName = cellText(textOf(h, nt, "ProductName"));
  osName_ = known ? cellText(platform::windowsOsName(version_)) : "";
  // A version the rules do not name gives the edition alone: the product's
  // own name says more.
  if (osName_.empty() || osName_.rfind("Windows", 0) != 0) osName_ = productName;

  // The user who logged on last.
  const hive::Key logon = h.find(cv, "Authentication\\LogonUI");
  for (const char* name : {"LastLoggedOnSAMUser", "LastLoggedOnUser"}) {
    lastUser_ = withoutDomain(textOf(h, logon, name));
    if (!lastUser_.empty()) return;
  }
  lastUser_ = withoutDomain(textOf(h, h.find(nt, "Winlogon"), "DefaultUserName"));
}

// Replaces each %NAME% whose value is known and holds no percent sign itself; other text stays as
// written. The test on the value keeps a self-reference such as Path = "%Path%;C:\Tools" from
// being inserted into itself.
std::string DiskRegistry::expanded(const std::string& text) const {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) break;
    out += text.substr(pos, open - pos);
    const auto it = environment_.find(upperAscii(text.substr(open + 1, close - open - 1)));
    if (it != environment_.end() && it->second.find('%') == std::string::npos) {
      out += it->second;
      pos = close + 1;
    } else {
      out += text.substr(open, close - open);
      // The closing sign may open the next name, so it is read again: in "100%a%windir%" the
      // unknown "a" is copied as "%a", and "%windir%" is then expanded.
      pos = close;
    }
  }
  return out + text.substr(pos);
}

// Indexes run from 0 without gaps, so a caller can count up until the result is false.
bool DiskRegistry::entryName(int index, std::string& name) {
  name.clear();
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
  name = entries_[static_cast<size_t>(index)].name;
  return true;
}

// The name is compared exactly, case included, so it should be passed as entryName() gave it. An
// unknown name and an entry without a default value both give false and an empty `value`.
bool DiskRegistry::entryPath(const std::string& name, std::string& value) {
  value.clear();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) {
      if (!entries_[i].hasValue) return false;
      value = entries_[i].value;
      return true;
    }
  return false;
}

// Names are stored in capitals, so the case of `name` does not matter. A variable whose value is
// empty still gives true; only an unknown one gives false.
bool DiskRegistry::environmentVariable(const std::string& name, std::string& value) const {
  value.clear();
  const auto it = environment_.find(upperAscii(name));
  if (it == environment_.end()) return false;
  value = it->second;
  return true;
}
