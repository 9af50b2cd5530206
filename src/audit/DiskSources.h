// An audit of a disk mounted here from another PC: the folders walked
// instead of this PC's fixed drives. The registry of the PC that runs the
// program is never read for such an audit: it describes another machine.
#pragma once

#include <string>
#include <vector>

#include "audit/CSearchThread.h"

// One folder walked as a drive root (`--root DIR`). Native path.
struct AuditRoot {
  std::string folder;
};

// What the scan looks at when it walks `roots` instead of the fixed drives:
// the local file system, `windowsDir` as the Windows directory ("" : none),
// and no registered applications of this PC.
ScanSources scanSourcesForRoots(const std::vector<AuditRoot>& roots, const std::string& windowsDir);
