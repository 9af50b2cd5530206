// An audit of a disk mounted here from another PC: the folders walked
// instead of this PC's fixed drives, each optionally with the drive letter it
// has on its own PC. The registry of the PC that runs the program is never
// read for such an audit: it describes another machine. When a root holds a
// Windows installation (a folder "Windows" with its registry hives in
// System32\config, any letter case, or the --windows-dir folder), that
// installation's own hives give the
// registered applications, the environment their paths name, the operating
// system's name, the computer name and the last user.
#pragma once

#include <string>
#include <vector>

#include "audit/AuditRun.h"
#include "audit/CSearchThread.h"

// One folder walked as a drive root: `--root DIR` or `--root C:=DIR`.
struct AuditRoot {
  std::string letter;  // "C:" (capital) or "" : paths are written as native paths
  std::string folder;  // native
};

// Reads a --root value: "X:=DIR" (a letter A-Z in either case) gives the
// letter and DIR, anything else is a folder alone. False with `error` when
// the letter is given twice among `earlier`, or the folder is empty.
bool parseAuditRoot(const std::string& value, const std::vector<AuditRoot>& earlier, AuditRoot& root,
                    std::string& error);

// What the scan looks at when it walks `roots` instead of the fixed drives:
// the local file system, the Windows folder (`windowsDir`, else the one
// found under a root; "" : none), the installation's registered applications
// (none, with the reason as registryNote, when its SOFTWARE hive is missing
// or its header damaged, or no installation is there; those read before the
// damage, with the reason, when the damage is inside the hive's cells) and
// the disk's paths (`disk`).
ScanSources scanSourcesForRoots(const std::vector<AuditRoot>& roots, const std::string& windowsDir);

// The audited machine as the disk's own registry names it (cp949): computer
// name, last user and operating system where the hives tell them, "-" where
// they do not and for the processor, which cannot be known from the disk;
// all empty when no hive of a Windows installation could be read (the
// running machine's values stay).
AuditRun::AuditedMachine auditedMachineOf(const ScanSources& sources);
