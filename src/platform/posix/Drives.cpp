/*
 * Builds the list of drives from the kernel's mount table. logicalDrives() reads the table,
 * parseMountInfo() turns its lines into entries, and drivesFromMounts() gives each entry a drive
 * type and drops repeated mounts. What a device is comes from a probe passed in as a function,
 * here probeBlockDevice(), so the selection itself touches no device. Nothing but a constant set
 * of type names is kept between calls.
 */
#include "platform/Drives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/posix/MountTable.h"

namespace platform::mounts {

namespace {

// The mount table separates fields by spaces and so writes a space inside a name as \040: 0 * 64 +
// 4 * 8 + 0 = 32. A backslash without three such digits is copied as it is.
std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // A first digit of at most 3 keeps the value within one byte (\377 is 255).
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The views point into `line`, so its text must outlive them. Runs of spaces produce no empty
// fields.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    if (end > pos) out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

bool isNetworkType(const std::string& type) {
  static const std::set<std::string> kTypes = {
      "nfs",  "nfs4",   "cifs",      "smb3",       "smbfs",      "ncpfs",       "afs",       "ceph",
      "9p",   "lustre", "glusterfs", "davfs",      "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs",
      "coda", "gfs2",   "ocfs2",     "fuse.davfs2"};
  return kTypes.count(type) > 0;
}

// A file that is missing or holds no number counts as false.
bool readFlag(const std::string& path) {
  std::ifstream in(path);
  int value = 0;
  return (in >> value) && value != 0;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> f = fields(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // The optional fields may be absent, so the dash stands at index 6 at the earliest: in "36 35
    // 98:0 / /mnt rw - ext4 /dev/sda1 rw" type and source are fields 7 and 8. A line without a
    // dash or without these two is skipped, and reading goes on.
    if (f.size() < 7 || dash + 2 >= f.size()) continue;
    MountEntry e;
    e.device = std::string(f[2]);
    e.root = unescape(f[3]);
    e.mountPoint = unescape(f[4]);
    e.fsType = unescape(f[dash + 1]);
    e.source = unescape(f[dash + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

// Works in two passes, since whether a mount is covered can depend on a later entry. The drives
// keep the order of `entries`.
std::vector<Drive> drivesFromMounts(const std::vector<MountEntry>& entries, const BlockDeviceProbe& probe) {
  struct Candidate {
    size_t index;
    DriveType type;
    std::string deviceId;  // "" when not on a block device
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < entries.size(); ++i) {
    const MountEntry& e = entries[i];
    // Decided by type before the probe runs, so no network source is examined. The empty device id
    // also exempts these mounts, like the RAM disks below, from the covering test.
    if (isNetworkType(e.fsType)) {
      candidates.push_back({i, DriveType::Remote, ""});
      continue;
    }
    if (e.fsType == "tmpfs" || e.fsType == "ramfs") {
      candidates.push_back({i, DriveType::RamDisk, ""});
      continue;
    }
    const BlockDevice dev = probe(e);
    if (!dev.isBlockDevice) continue;  // a pseudo file system: not a drive
    DriveType type = DriveType::Fixed;
    if (dev.ram)
      type = DriveType::RamDisk;
    else if (dev.optical || e.fsType == "iso9660" || e.fsType == "udf")
      type = DriveType::CdRom;
    else if (dev.removable)
      type = DriveType::Removable;
    candidates.push_back({i, type, dev.id});
  }
  // A part of a file system that is listed already (a bind mount of it, or
  // of a folder in it) is not a drive of its own; different parts of one
  // device (btrfs subvolumes, say) are.
  auto within = [](const std::string& outer, const std::string& inner) {
    if (outer == "/" || outer == inner) return true;
    // The slash test stops "/home2" from counting as a part of "/home".
    return inner.compare(0, outer.size(), outer) == 0 && inner.size() > outer.size() &&
           inner[outer.size()] == '/';
  };
  std::vector<Drive> drives;
  // With the roots "/@", "/@/var", "/@" and "/@home" on one device, the first and the last stay:
  // "/@/var" lies within "/@", and the third repeats the first.
  for (size_t k = 0; k < candidates.size(); ++k) {
    const Candidate& c = candidates[k];
    bool covered = false;
    // Looks at later candidates too, because a folder may be mounted before the file system that
    // contains it.
    for (size_t j = 0; j < candidates.size() && !c.deviceId.empty() && !covered; ++j) {
      const Candidate& o = candidates[j];
      if (j == k || o.deviceId != c.deviceId) continue;
      const std::string& mine = entries[c.index].root;
      const std::string& theirs = entries[o.index].root;
      // The same part is kept at its first mount; a smaller part goes.
      covered = mine == theirs ? j < k : within(theirs, mine);
    }
    if (!covered) drives.push_back({entries[c.index].mountPoint, c.type});
  }
  return drives;
}

// The source's own device number comes first, because a file system such as btrfs shows an
// anonymous "0:n" in the table. Its subvolumes thus get one common id, which drivesFromMounts()
// compares.
BlockDevice probeBlockDevice(const MountEntry& entry) {
  BlockDevice dev;
  std::string id;
  struct stat st;
  if (!entry.source.empty() && entry.source[0] == '/' && ::stat(entry.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    // st_rdev is the device that the node stands for; st_dev would be the file system that holds
    // the node.
    id = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  } else if (!entry.device.empty() && entry.device.compare(0, 2, "0:") != 0) {
    id = entry.device;
  } else {
    return dev;
  }
  const std::string sysPath = "/sys/dev/block/" + id;
  char resolved[PATH_MAX];
  // The entry is a link. Resolving it gives the real folder, in which a partition lies below its
  // disk. On failure the result still says that this is no block device.
  if (::realpath(sysPath.c_str(), resolved) == nullptr) return dev;
  std::string node = resolved;
  // A partition's flags are those of its disk, the folder above it.
  if (::access((node + "/partition").c_str(), F_OK) == 0) node = node.substr(0, node.rfind('/'));
  const std::string name = baseName(node);
  dev.isBlockDevice = true;
  // The id remains the partition's even when `node` has moved up to the disk, so two partitions of
  // one disk are not taken for the same file system.
  dev.id = id;
  dev.removable = readFlag(node + "/removable");
  dev.ram =
      name.compare(0, 3, "ram") == 0 || name.compare(0, 4, "zram") == 0 || name.compare(0, 3, "brd") == 0;
  dev.optical = name.compare(0, 2, "sr") == 0;
  return dev;
}

}  // namespace platform::mounts

namespace platform {

std::vector<Drive> logicalDrives() {
  // An unreadable table gives an empty list, the same as a table without drives.
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return mounts::drivesFromMounts(mounts::parseMountInfo(text.str()), mounts::probeBlockDevice);
}

std::string windowsDirectory() { return ""; }

}  // namespace platform
