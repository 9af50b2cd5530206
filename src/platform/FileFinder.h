// The file system as the scan walks it: the entries of one folder in the
// order the file system keeps them, with the attribute tests the scan makes,
// and the look-up of one named file. A listing never leaves the file system
// of the folder it started in and never follows a symbolic link.
#pragma once

#include <memory>
#include <string>

namespace platform {

class RandomAccessFile;
class FileFinder;

// A subfolder found by a listing, to be opened later, on any thread, while
// the listing goes on or after it closed: its parent's handle stays open
// for it until it is opened or dropped.
class LaterFolder {
 public:
  virtual ~LaterFolder() = default;
  // Opens it once, as the listing's openFolder() would have; nullptr when it
  // is not listed, with `passedOver` true when it is compressed or temporary
  // (a walk passes over it without a trace) and else `error` as
  // openFolderError() would tell.
  virtual std::unique_ptr<FileFinder> open(bool& passedOver, int& error) = 0;
};

// The entries of one folder, one at a time. A listing is used by one thread
// at a time; different listings may be used on different threads at once.
class FileFinder {
 public:
  virtual ~FileFinder() = default;

  // Moves to the next entry; false when there are no more, or when the
  // listing failed part way (listingError() then tells why; the rest of the
  // folder cannot be had). "." and ".." may come too.
  virtual bool next() = 0;
  // After next() gave false: an error number when the listing failed part
  // way, 0 at its true end.
  virtual int listingError() const { return 0; }

  // The current entry's name (native, without folder).
  virtual const std::string& name() const = 0;
  virtual bool isDots() const = 0;
  // A folder (a symbolic link to one is not a folder).
  virtual bool isFolder() const = 0;
  // A regular file (a symbolic link to one is not a file).
  virtual bool isFile() const = 0;
  virtual bool isCompressed() const = 0;
  virtual bool isTemporary() const = 0;
  virtual bool isSystem() const = 0;

  // A listing of the current entry, which must be a folder on the same file
  // system as this one; nullptr when it is not, or cannot be listed. While
  // the returned listing is open, this one is used no further (a walk goes
  // depth first); it may lend its handle to the child meanwhile.
  virtual std::unique_ptr<FileFinder> openFolder() = 0;
  // True when a listing that openFolder() returns borrows nothing of this
  // one: both may be used at once (on two threads), and either may close
  // first. False (the default): the depth-first rule above holds.
  virtual bool childrenAreIndependent() const { return false; }
  // The current entry, a folder that childrenAreIndependent() lets go to
  // another thread, to be opened later; nothing of it has been looked at
  // yet (not even whether it is compressed). nullptr where the listing
  // cannot do this: openFolder() then.
  virtual std::unique_ptr<LaterFolder> laterFolder() { return nullptr; }
  // Why the last openFolder() gave nullptr: an error number when the folder
  // could not be listed (no access, too many open files, ...); 0 when it is
  // not walked on purpose (no folder, a link, another file system).
  virtual int openFolderError() const { return 0; }
  // A native path by which the current entry can be opened while this
  // listing is open, given its full path: the full path itself, or a shorter
  // one through the folder's open handle where the full path is too long
  // for the system to open.
  virtual std::string openablePath(const std::string& fullPath) const { return fullPath; }
  // True when openFile() opens entries itself (through the folder's handle,
  // with no second look-up of the path); false: open openablePath().
  virtual bool opensFiles() const { return false; }
  // Opens the current entry, a regular file, for positioned reads; false
  // when it cannot be opened or is no regular file (any more).
  virtual bool openFile(RandomAccessFile& file) {
    (void)file;
    return false;
  }
};

// One file found by its path.
struct FoundFile {
  std::string name;  // without folder
  std::string path;  // full native path
  bool isFolder = false;
  bool isCompressed = false;
  bool isTemporary = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A listing of the native `folder`; nullptr when it cannot be listed.
  virtual std::unique_ptr<FileFinder> openFolder(const std::string& folder) = 0;
  // The file that the native `path` names; false when there is none.
  virtual bool findFile(const std::string& path, FoundFile& found) = 0;
  // About how many files and listings this process may hold open at once.
  virtual int openFileLimit() const { return 1024; }
};

// The file system of this computer. Thread-safe.
FileSystem& localFileSystem();
// The same, each folder listed in the order Windows lists a folder of its
// own disks (by the names in capitals), for a Windows disk walked as the PC
// itself would walk it; on Windows localFileSystem() itself. Thread-safe.
FileSystem& windowsOrderFileSystem();

}  // namespace platform
