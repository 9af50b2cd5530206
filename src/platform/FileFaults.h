// The armed faults of injectFileFault(), shared by every system's file layer
// (FileFaults.cpp), and the plain steps each system's layer gives the shared
// one (Files.cpp). Not for use outside src/platform.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Files.h"

namespace platform::detail {

// True when an armed fault for `step` on `path` fires now (it is then used
// up); `err` receives its error number. Cheap when nothing is armed.
bool fileFaultFires(FileStep step, const std::string& path, int& err);

// The file at `path` as a C stream with the fopen `mode`, or nullptr with
// `err` set; no fault fires.
std::FILE* openStream(const std::string& path, const char* mode, int& err);
// Writes the flushed stream's bytes to the disk; false with errno set.
bool syncStream(std::FILE* file);
// Renames `from` to `to`, replacing it; 0 or an error number.
int renamePlain(const std::string& from, const std::string& to);

}  // namespace platform::detail
