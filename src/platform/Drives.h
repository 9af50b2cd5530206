// The drives of this computer as the audit sees them: roots with their
// types, in the order the system lists them, and the Windows directory.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The system's drive types, numbered as Windows numbers them.
enum class DriveType {
  Unknown = 0,
  NoRoot = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6
};

struct Drive {
  std::string root;  // native path of the root folder (C:\ on Windows, a mount point on POSIX)
  DriveType type = DriveType::Unknown;
};

// Every drive root in the system's order. On POSIX: the mounted file systems
// that stand on a block device (fixed unless the disk is removable, an
// optical disc or a RAM disk), network file systems (remote) and RAM file
// systems; pseudo file systems are not drives. A file system mounted more
// than once is listed once, at its first mount of the widest part of it.
// Thread-safe.
std::vector<Drive> logicalDrives();

// The Windows directory without a trailing separator; "" where the system
// has none (every POSIX system).
std::string windowsDirectory();

}  // namespace platform
