/*
 * Joins and splits paths purely as text, without asking the file system whether anything exists.
 * The splitting functions share one search for the last separator and one test for a drive prefix,
 * so folderOf() and fileNameOf() cut a path at the same place. Names are compared through one
 * helper that ignores ASCII letter case on Windows only, which temporary names and extensions both
 * depend on. tempNameFor() and isTempNameOf() are a pair: a change to the layout built by one must
 * be made in the other.
 */
#include "platform/Path.h"

namespace platform::path {
namespace {

bool hasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool sameName(std::string_view a, std::string_view b) {
  // Equal lengths are settled first, so the loop below can index both names with one counter.
  if (a.size() != b.size()) return false;
#ifdef _WIN32
  // The file system ignores the case of letters (ASCII is enough here: a
  // byte of a UTF-8 sequence is never a letter).
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
#else
  return a == b;
#endif
}

bool isAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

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
  // Three cases: "a/" and "/b" lose one separator, "a" and "b" gain one, and when just one side
  // has it the texts are simply put together.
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
  // Index 2 is the separator right after the drive, so "C:\x" gives "C:\", while "C:\a\b" is cut
  // at index 4 and gives "C:\a".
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
  // An empty folder is left alone because a lone separator would turn a relative path into one
  // from the root.
  if (!out.empty() && !isSeparator(out.back())) out += separator();
  return out;
}

std::string tempNameFor(std::string_view targetName, std::string_view random) {
  std::string name = ".";
  name += targetName;
  name += kTempMarker;
  name += random;
  return name;
}

bool isTempNameOf(std::string_view name, std::string_view targetName) {
  const size_t tail = kTempMarker.size() + kTempRandomLength;
  // The least length is the dot, one character of target name and the tail; this also keeps the
  // subtractions below from wrapping around.
  if (name.size() < 2 + tail || name[0] != '.') return false;
  // Measured from the end, so a target name may itself contain the marker. The tail is 7 + 6 = 13,
  // so ".a.ipt.qvtmp-Ab12Z9" with 19 characters leaves 5 for the target, "a.ipt".
  const std::string_view target = name.substr(1, name.size() - 1 - tail);
  if (!sameName(name.substr(name.size() - tail, kTempMarker.size()), kTempMarker)) return false;
  for (char c : name.substr(name.size() - kTempRandomLength))
    if (!isAlphanumeric(c)) return false;
  return targetName.empty() || sameName(target, targetName);
}

bool hasExtension(std::string_view name, std::string_view extension) {
  // The length test comes first because the subtraction would wrap for a name shorter than the
  // extension.
  return name.size() > extension.size() && sameName(name.substr(name.size() - extension.size()), extension);
}

}  // namespace platform::path
