// Placeholder until the scan's system description lands.
#include "platform/SystemInfo.h"

namespace platform {

std::string cpuName() { return ""; }
std::string osName() { return ""; }

}  // namespace platform
