// The operating-system calls of the core that are not part of the scan:
// names of this computer and user, the running program, error texts, durable
// file replacement and the system-wide instance lock. POSIX implementation in
// posix/Platform.cpp.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Full native path of the running program, "" when it cannot be found.
std::string executablePath();

// Native names of this computer and the user running the program; "" when the
// system does not tell.
std::string computerName();
std::string userName();

// The system's description of error number `err` (at most 1024 bytes).
std::string errorText(int err);

// Flushes the C stream and asks the system to put the file's data on disk.
bool syncFile(std::FILE* file);

// Moves `from` over `to` in one step (both in the same folder): a reader sees
// either the old or the new file, never a mix. Returns 0 or an error number.
int replaceFile(const std::string& from, const std::string& to);

// Creates a new empty file with a unique name in the folder of `target`, for
// writing; nullptr on failure with `err` set. `tempPath` receives its path.
std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err);

// Removes a file; returns 0 or an error number.
int removeFile(const std::string& path);

// A per-user folder for runtime files such as locks (created when missing).
std::string runtimeFolder();

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates one folder; returns 0 or an error number.
int makeDirectory(const std::string& path);

// Holds a system-wide lock named `name` for the life of the object.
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
  int fd_ = -1;
  bool acquired_ = false;
  int error_ = 0;
};

}  // namespace platform
