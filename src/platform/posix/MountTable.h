// The mount table of a Linux system (/proc/self/mountinfo) and the rules by
// which its entries become drives.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"

namespace platform::mounts {

struct MountEntry {
  std::string root;        // the folder of the file system that is mounted here ("/" for all of it)
  std::string mountPoint;  // where it is mounted
  std::string fsType;
  std::string source;
  std::string device;  // "major:minor" of the mount (0:n for file systems without a device)
};

// Parses mountinfo text; lines that do not have its shape are left out.
// Octal escapes (\040 for a space) are decoded.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// What is known of the block device behind a source: whether it is one, and
// if so its identity (major:minor) and how removable it is.
struct BlockDevice {
  bool isBlockDevice = false;
  std::string id;          // "major:minor", the same for every mount of it
  bool removable = false;  // the disk's removable flag
  bool ram = false;        // a RAM disk (ram, zram, brd)
  bool optical = false;    // an optical drive (sr)
};
using BlockDeviceProbe = std::function<BlockDevice(const MountEntry& entry)>;

// The drives among the entries, in their order (see logicalDrives()).
std::vector<Drive> drivesFromMounts(const std::vector<MountEntry>& entries, const BlockDeviceProbe& probe);

// The probe of this system: the device node named as the source (or else the
// mount's own device number) looked up under /sys/dev/block.
BlockDevice probeBlockDevice(const MountEntry& entry);

}  // namespace platform::mounts
