#include "platform/VersionResource.h"

namespace platform {

// POSIX has no reader of version resources; the audit's PE reader serves.
bool hasSystemVersionReader() { return false; }

bool readVersionBlockBySystem(const std::string&, std::string& block) {
  block.clear();
  return false;
}

}  // namespace platform
