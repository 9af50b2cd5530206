// The paths of a disk mounted from another PC as that PC knows them. A
// walked root may carry the drive letter it has there (`--root C:=/mnt/disk`):
// the audit then writes its paths as that PC would ("C:\Program Files\..."),
// and the paths that the PC's registry names are found below the root.
// Made before the scan; read only afterwards, from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class DiskRegistry;

class DiskPaths {
 public:
  // The walked root `root` (native) is drive `letter` ("C:") of the PC;
  // `shown`: the audit writes paths below it with that letter (else as
  // native paths, the letter only finding the registry's paths).
  void addDrive(const std::string& letter, const std::string& root, bool shown);
  // The drive letter of the root that holds the native `path`; "".
  std::string letterOf(const std::string& path) const;

  // The native `path` as the PC writes it when it lies below a shown root
  // ("C:", "C:\Program Files\7-Zip"); else `path` itself.
  std::string pcPath(const std::string& path) const;
  // Whether pcPath() changes `path`.
  bool isShown(const std::string& path) const;
  // The native path of the PC's `pcPath` ("C:\Program Files\x.exe", "\" or
  // "/" between names; "." and ".." taken as the PC takes them), each name
  // found ignoring letter case; false when its drive is none of the roots or
  // a name is missing. `shown` tells whether its root is a shown one.
  bool nativePath(const std::string& pcPath, std::string& native, bool& shown) const;

  // The Windows folder as the PC writes it ("C:\WINDOWS"): the registry's
  // own text when it names the walked Windows folder, else pcPath() of it;
  // "" when there is none. Native (UTF-8).
  std::string windowsDir;
  // What the PC's registry tells (nullptr: it could not be read).
  std::shared_ptr<const DiskRegistry> registry;

 private:
  struct Drive {
    std::string letter;  // "C:", capital
    std::string root;    // native, without trailing separator
    bool shown = false;
  };
  const Drive* driveOf(const std::string& path) const;
  std::vector<Drive> drives_;
};
