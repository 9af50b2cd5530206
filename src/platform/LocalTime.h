// The local time of a moment, thread-safe on every system.
#pragma once

#include <ctime>

namespace platform {

// Fills `out` with the local time of `t`; false when the system cannot.
inline bool localTime(std::time_t t, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &t) == 0;
#else
  return localtime_r(&t, &out) != nullptr;
#endif
}

}  // namespace platform
