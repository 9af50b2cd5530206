// Description of the computer that an audit records.
#pragma once

#include <string>

namespace platform {

// The processor's name as the audit records it; "" when the system does not tell.
std::string cpuName();
// The operating system's name as the audit records it; "" when unknown.
std::string osName();

}  // namespace platform
