#include "platform/Path.h"

namespace platform::path {
namespace {

bool hasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

char separator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty()) return std::string(name);
  if (name.empty()) return out;
  const bool folderEnds = isSeparator(out.back());
  const bool nameStarts = isSeparator(name.front());
  if (folderEnds && nameStarts)
    name.remove_prefix(1);
  else if (!folderEnds && !nameStarts)
    out += separator();
  out += name;
  return out;
}

std::string folderOf(std::string_view path) {
  const size_t slash = lastSeparator(path);
  if (slash == std::string_view::npos) return hasDrivePrefix(path) ? std::string(path.substr(0, 2)) : "";
  // The separator of a root stays: "/", "\\", "C:\\".
  if (slash == 0) return std::string(path.substr(0, 1));
  if (slash == 2 && hasDrivePrefix(path)) return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

std::string fileNameOf(std::string_view path) {
  const size_t slash = lastSeparator(path);
  if (slash != std::string_view::npos) return std::string(path.substr(slash + 1));
  if (hasDrivePrefix(path)) return std::string(path.substr(2));
  return std::string(path);
}

std::string withTrailingSeparator(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && !isSeparator(out.back())) out += separator();
  return out;
}

}  // namespace platform::path
