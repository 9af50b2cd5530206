// The armed faults of injectFileFault(), shared by every system's file layer
// (FileFaults.cpp). Not for use outside src/platform.
#pragma once

#include <string>

#include "platform/Files.h"

namespace platform::detail {

// True when an armed fault for `step` on `path` fires now (it is then used
// up); `err` receives its error number. Cheap when nothing is armed.
bool fileFaultFires(FileStep step, const std::string& path, int& err);

}  // namespace platform::detail
