#include "audit/DiskSources.h"

#include <memory>

#include "audit/DiskPaths.h"
#include "audit/DiskRegistry.h"
#include "core/Codepage.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"

bool parseAuditRoot(const std::string& value, const std::vector<AuditRoot>& earlier, AuditRoot& root,
                    std::string& error) {
  root = AuditRoot();
  error.clear();
  const char c = value.size() >= 3 ? value[0] : '\0';
  if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && value[1] == ':' && value[2] == '=') {
    root.letter = std::string(1, static_cast<char>(c >= 'a' ? c - 32 : c)) + ":";
    root.folder = value.substr(3);
    for (const AuditRoot& e : earlier)
      if (e.letter == root.letter) {
        error = "drive " + root.letter + " is given twice";
        return false;
      }
  } else {
    root.folder = value;
  }
  if (root.folder.empty()) {
    error = "--root " + value + ": no folder";
    return false;
  }
  return true;
}

namespace {

// The Windows folder under one of the roots: "Windows" holding its registry
// (System32\config\SOFTWARE or SYSTEM), every name in any letter case; ""
// when none has one. A folder of that name without a registry is walked
// like any other.
std::string windowsFolderUnder(const std::vector<AuditRoot>& roots) {
  for (const AuditRoot& root : roots) {
    const std::string windows = findIgnoringCase(root.folder, "Windows");
    if (windows.empty() || !platform::isDirectory(windows)) continue;
    std::string config = findIgnoringCase(windows, "System32");
    if (!config.empty()) config = findIgnoringCase(config, "config");
    if (!config.empty() &&
        (!findIgnoringCase(config, "SOFTWARE").empty() || !findIgnoringCase(config, "SYSTEM").empty()))
      return windows;
  }
  return "";
}

}  // namespace

ScanSources scanSourcesForRoots(const std::vector<AuditRoot>& roots, const std::string& windowsDir) {
  ScanSources sources;
  for (const AuditRoot& root : roots) sources.drives.push_back({root.folder, platform::DriveType::Fixed});
  sources.windowsDir = windowsDir.empty() ? windowsFolderUnder(roots) : windowsDir;
  // A disk given as a drive of its PC is walked in that PC's order, so the
  // copy of a product found first is the one the PC itself finds first.
  bool lettered = false;
  for (const AuditRoot& root : roots) lettered |= !root.letter.empty();
  sources.fileSystem = lettered ? &platform::windowsOrderFileSystem() : &platform::localFileSystem();

  auto disk = std::make_shared<DiskPaths>();
  for (const AuditRoot& root : roots)
    if (!root.letter.empty()) disk->addDrive(root.letter, root.folder, true);
  if (sources.windowsDir.empty()) {
    sources.registryNote = "NO WINDOWS INSTALLATION ON THE AUDITED DISK";
  } else {
    auto registry = std::make_shared<DiskRegistry>();
    if (!registry->load(sources.windowsDir)) sources.registryNote = registry->problem();
    // The Windows folder's root without a letter of its own is the drive
    // that the registry names it on, for finding the registry's paths.
    const std::string& systemRoot = registry->systemRoot();
    if (systemRoot.size() >= 2 && systemRoot[1] == ':' && disk->letterOf(sources.windowsDir).empty())
      for (const AuditRoot& root : roots)
        if (sources.windowsDir.compare(0, root.folder.size(), root.folder) == 0) {
          disk->addDrive(systemRoot.substr(0, 2), root.folder, false);
          break;
        }
    std::string native;
    bool shown = false;
    if (!systemRoot.empty() && disk->nativePath(systemRoot, native, shown) &&
        platform::sameFile(native, sources.windowsDir))
      disk->windowsDir = systemRoot;
    else if (disk->isShown(sources.windowsDir))
      disk->windowsDir = disk->pcPath(sources.windowsDir);
    if (registry->open()) {
      sources.registeredApps = registry.get();
      sources.ownedApps = registry;
    }
    disk->registry = registry;
    // What the hives do not tell is absent ("-"), never this PC's.
    const std::string os = codepage::nativeToCp949(registry->osName());
    if (registry->anyHiveRead()) sources.osName = os.empty() ? "-" : os;
  }
  sources.disk = disk;
  return sources;
}

AuditRun::AuditedMachine auditedMachineOf(const ScanSources& sources) {
  AuditRun::AuditedMachine machine;
  if (!sources.disk || !sources.disk->registry || !sources.disk->registry->anyHiveRead()) return machine;
  const DiskRegistry& r = *sources.disk->registry;
  auto given = [](const std::string& text) {
    return text.empty() ? std::string("-") : codepage::nativeToCp949(text);
  };
  machine.pcName = given(r.computerName());
  machine.userName = given(r.lastUser());
  machine.osName = given(r.osName());
  machine.cpuName = "-";
  return machine;
}
