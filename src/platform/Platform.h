// The operating-system calls of the core that are not part of the scan:
// names of this computer and user, the running program, error texts and the
// system-wide instance lock. File access is in Files.h (included here). POSIX
// implementation in posix/Platform.cpp. Texts are native (UTF-8).
#pragma once

#include <memory>
#include <string>

#include "platform/Files.h"

namespace platform {

// Full native path of the running program, "" when it cannot be found.
std::string executablePath();

// Native names of this computer and the user running the program; "" when the
// system does not tell.
std::string computerName();
std::string userName();

// The processors this process may run on (its affinity: fewer than the
// machine has under taskset or a job object's limit); at least 1.
unsigned usableProcessors();

// The system's description of error number `err` (at most 1024 bytes).
std::string errorText(int err);

// A per-user folder for runtime files such as locks (created when missing).
std::string runtimeFolder();

// Holds a system-wide lock named `name` for the life of the object (POSIX: a
// flock on a file in runtimeFolder(); Windows: a named mutex). The kernel
// drops it when the process ends, however it ends.
class InstanceLock {
 public:
  explicit InstanceLock(const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this object holds the lock; false when another process holds it
  // (or the lock file cannot be made: then error() tells why).
  bool acquired() const { return acquired_; }
  int error() const { return error_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  bool acquired_ = false;
  int error_ = 0;
};

// Holds an exclusive lock on the file at `path` (created when missing) for the
// life of the object, for every user and process that asks for the same file
// (POSIX: a flock on it; Windows: the file held open without sharing). The
// system drops it when the process ends, however it ends.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when this object holds the lock; false when another holds it (then
  // error() is 0) or the file cannot be made or opened (error() tells why).
  bool acquired() const { return acquired_; }
  int error() const { return error_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  bool acquired_ = false;
  int error_ = 0;
};

}  // namespace platform
