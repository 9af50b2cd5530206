/*
 * Translates between native paths below mounted roots and the drive-letter paths of the PC that
 * the disk belongs to. addDrive() fills a list with one root per letter. From native to PC,
 * driveOf() picks the deepest root that holds the path; the other way, the letter picks the root
 * and the names below it are looked up one by one in the real folders. The lookups read the list
 * without a lock, so all drives must be added before them.
 */
#include "audit/DiskPaths.h"

#include "audit/DiskRegistry.h"
#include "platform/Path.h"

namespace {

// The size test keeps a root that is a single separator: "/mnt/disk/" becomes "/mnt/disk", but "/"
// stays "/".
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && platform::path::isSeparator(path.back())) path.pop_back();
  return path;
}

// True when `path` starts with `prefix`, a separator matching any separator
// (on Windows "C:/disk" and "C:\\disk" are the same folder).
bool startsWith(const std::string& path, const std::string& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (path[i] != prefix[i] &&
        !(platform::path::isSeparator(path[i]) && platform::path::isSeparator(prefix[i])))
      return false;
  return true;
}

// Matches whole names only: "/mnt/disk" holds "/mnt/disk/a" but not "/mnt/disk2". The last test
// serves a root that itself ends in a separator, such as "/".
bool holds(const std::string& root, const std::string& path) {
  if (!startsWith(path, root)) return false;
  return path.size() == root.size() || platform::path::isSeparator(path[root.size()]) ||
         (!root.empty() && platform::path::isSeparator(root.back()));
}

}  // namespace

void DiskPaths::addDrive(const std::string& letter, const std::string& root, bool shown) {
  std::string capital = letter.substr(0, 2);
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z')
    capital[0] = static_cast<char>(capital[0] - 32);
  // The first root given for a letter wins; nativePath() relies on each letter being there once.
  for (const Drive& d : drives_)
    if (d.letter == capital) return;
  drives_.push_back({capital, withoutTrailingSeparators(root), shown});
}

const DiskPaths::Drive* DiskPaths::driveOf(const std::string& path) const {
  const Drive* best = nullptr;
  // Roots may nest, so the longest match wins: with "/mnt" and "/mnt/d", the path "/mnt/d/x"
  // belongs to the second.
  for (const Drive& d : drives_)
    if (holds(d.root, path) && (best == nullptr || d.root.size() > best->root.size())) best = &d;
  return best;
}

std::string DiskPaths::letterOf(const std::string& path) const {
  const Drive* d = driveOf(path);
  return d == nullptr ? "" : d->letter;
}

bool DiskPaths::isShown(const std::string& path) const {
  const Drive* d = driveOf(path);
  return d != nullptr && d->shown;
}

std::string DiskPaths::pcPath(const std::string& path) const {
  const Drive* d = driveOf(path);
  if (d == nullptr || !d->shown) return path;
  std::string rest = path.substr(d->root.size());
  // The root "/" is also the separator that must follow the letter, so it is kept: "/Windows"
  // gives "C:\Windows".
  if (d->root.size() == 1 && platform::path::isSeparator(d->root[0])) rest = path.substr(0);
  std::string out = d->letter;
  for (char c : rest) out.push_back(c == '/' ? '\\' : c);
  while (out.size() > 2 && out.back() == '\\') out.pop_back();
  return out;
}

bool DiskPaths::nativePath(const std::string& pcPath, std::string& native, bool& shown) const {
  native.clear();
  shown = false;
  if (pcPath.size() < 2 || pcPath[1] != ':') return false;
  std::string letter = pcPath.substr(0, 2);
  if (letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 32);
  const Drive* drive = nullptr;
  for (const Drive& d : drives_)
    if (d.letter == letter) drive = &d;
  if (drive == nullptr) return false;
  shown = drive->shown;
  // The names below the drive's root; ".." never climbs above it.
  std::vector<std::string> names;
  size_t pos = 2;
  while (pos <= pcPath.size()) {
    size_t cut = pcPath.find_first_of("\\/", pos);
    if (cut == std::string::npos) cut = pcPath.size();
    const std::string name = pcPath.substr(pos, cut - pos);
    pos = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string path = drive->root;
  for (const std::string& name : names) {
    // Each name is looked up in the folder found so far, as the disk may spell it in another case.
    // On a miss `native` stays empty, though `shown` is already set.
    path = findIgnoringCase(path, name);
    if (path.empty()) return false;
  }
  native = path;
  return true;
}
