// The steps of the walk that the one-thread and the parallel walk share.
// Private to the scan engine's sources.
#pragma once

#include <string>
#include <string_view>

#include "core/Codepage.h"
#include "core/Logger.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace walkstep {

inline bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

inline std::string childPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && platform::path::isSeparator(folder.back())) return folder + name;
  return folder + platform::path::separator() + name;
}

inline void logUnlisted(const std::string& path, int error) {
  Logger::instance().write("a folder could not be examined: " + codepage::nativeToCp949(path) + " (" +
                           platform::errorText(error) + ")");
}

// `error`: why, when it is known (0: no regular file any more).
inline void logUnexamined(const std::string& path, int error = 0) {
  Logger::instance().write("a file could not be examined: " + codepage::nativeToCp949(path) +
                           (error != 0 ? " (" + platform::errorText(error) + ")" : std::string()));
}

}  // namespace walkstep
