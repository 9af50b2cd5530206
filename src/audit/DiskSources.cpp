#include "audit/DiskSources.h"

#include "platform/FileFinder.h"

ScanSources scanSourcesForRoots(const std::vector<AuditRoot>& roots, const std::string& windowsDir) {
  ScanSources sources;
  for (const AuditRoot& root : roots) sources.drives.push_back({root.folder, platform::DriveType::Fixed});
  sources.windowsDir = windowsDir;
  sources.fileSystem = &platform::localFileSystem();
  sources.registryNote = "NO REGISTRY OF THE AUDITED DISK";
  return sources;
}
