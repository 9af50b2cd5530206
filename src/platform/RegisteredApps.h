// The applications the system lists as registered, each with the path of its
// program file (on Windows the "App Paths" key of the local machine). Texts
// are native (UTF-8); the scan converts them to cp949 and applies the path
// length limits to that text.
#pragma once

#include <memory>
#include <string>

namespace platform {

class RegisteredApps {
 public:
  virtual ~RegisteredApps() = default;
  // Opens the list; false when it cannot be opened.
  virtual bool open() = 0;
  // The name of entry `index` (from 0); false past the last entry or when the
  // name cannot be read (at most 259 characters).
  virtual bool entryName(int index, std::string& name) = 0;
  // The program path that the entry names, as stored (quotes and environment
  // variables included); false when the entry or its value cannot be read.
  virtual bool entryPath(const std::string& name, std::string& value) = 0;
  virtual void close() = 0;
};

// The system's list. POSIX systems register none: the list opens and is
// empty.
std::unique_ptr<RegisteredApps> systemRegisteredApps();

// The value of the environment variable `name` (both native), false when it
// is not set. Thread-safe as long as nothing changes the environment.
bool environmentVariable(const std::string& name, std::string& value);

}  // namespace platform
