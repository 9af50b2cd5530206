// Windows: the system's reader of version blocks (GetFileVersionInfoW, which
// the audit uses there) and this program's own PE reader, over every file of
// the system folder and the npm fixtures' program files. On every file that
// both read, the translation and the four identity strings agree; the files
// that only one of them reads, and any that differ, are listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NpmFixtures.h"
#include "audit/FileVersionInfo.h"
#include "audit/VersionBlockSource.h"
#include "platform/Drives.h"
#include "platform/FileFinder.h"
#include "platform/Path.h"
#include "platform/VersionResource.h"

namespace {

struct Reading {
  bool loaded = false;
  uint32_t translation = 0;
  std::string company, product, version, original;

  bool operator==(const Reading&) const = default;
};

Reading readWith(VersionBlockSource& source, const std::string& path) {
  FileVersionInfo info;
  info.setSource(&source);
  Reading r;
  r.loaded = info.load(path);
  if (r.loaded) {
    r.translation = info.translation();
    r.company = info.companyName();
    r.product = info.productName();
    r.version = info.productVersion();
    r.original = info.originalFilename();
  }
  return r;
}

std::string shown(const Reading& r) {
  if (!r.loaded) return "(none)";
  char translation[16];
  std::snprintf(translation, sizeof translation, "%08X", static_cast<unsigned>(r.translation));
  return std::string(translation) + " [" + r.company + "] [" + r.product + "] [" + r.version + "] [" +
         r.original + "]";
}

std::vector<std::string> filesOf(const std::string& folder) {
  std::vector<std::string> out;
  auto finder = platform::localFileSystem().openFolder(folder);
  if (!finder) return out;
  while (finder->next())
    if (finder->isFile()) out.push_back(platform::path::join(folder, finder->name()));
  return out;
}

// The readings of one group of files.
struct Comparison {
  int files = 0, both = 0, neither = 0;
  std::vector<std::string> onlySystem, onlyOwn, differ;

  void compare(const std::vector<std::string>& paths) {
    VersionBlockSource& system = defaultVersionBlockSource();
    VersionBlockSource& own = peVersionBlockSource();
    for (const std::string& path : paths) {
      ++files;
      const Reading bySystem = readWith(system, path);
      const Reading byOwn = readWith(own, path);
      if (bySystem.loaded && byOwn.loaded) {
        ++both;
        if (!(bySystem == byOwn))
          differ.push_back(path + "\n    system: " + shown(bySystem) + "\n    own:    " + shown(byOwn));
      } else if (bySystem.loaded) {
        onlySystem.push_back(path + ": " + shown(bySystem));
      } else if (byOwn.loaded) {
        onlyOwn.push_back(path + ": " + shown(byOwn));
      } else {
        ++neither;
      }
    }
  }
  void print(const char* group) const {
    std::printf(
        "%s: %d files, %d read by both, %d by neither (no version information), %zu by the system only, "
        "%zu by the PE reader only, %zu read differently\n",
        group, files, both, neither, onlySystem.size(), onlyOwn.size(), differ.size());
    for (const std::string& f : onlySystem) std::printf("  system only: %s\n", f.c_str());
    for (const std::string& f : onlyOwn) std::printf("  PE reader only: %s\n", f.c_str());
    for (const std::string& f : differ) std::printf("  differ: %s\n", f.c_str());
  }
};

}  // namespace

// Under Wine the system folder holds Wine's own program files, about a third
// of them with version information, and no language resource (.mui) files.
TEST(SystemVersionReader, AgreesWithThePeReaderOnTheSystemsProgramFiles) {
  ASSERT_TRUE(platform::hasSystemVersionReader());
  const std::string windows = platform::windowsDirectory();
  ASSERT_FALSE(windows.empty());
  struct Group {
    const char* name;
    std::vector<std::string> files;
  };
  std::vector<Group> groups = {{"system32", filesOf(platform::path::join(windows, "system32"))}};
  ASSERT_FALSE(groups[0].files.empty()) << windows;
  const npm_fixtures::Result& fixtures = npm_fixtures::fixtures();
  if (fixtures.available)
    groups.push_back({"npm fixtures", fixtures.files});
  else
    std::printf("npm fixtures left out: %s\n", fixtures.reason.c_str());

  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    Comparison c;
    c.compare(g.files);
    c.print(g.name);
    EXPECT_GT(c.both, 0);
    EXPECT_TRUE(c.differ.empty()) << c.differ.size() << " files read differently (listed above)";
    EXPECT_TRUE(c.onlySystem.empty() && c.onlyOwn.empty())
        << "files that only one reader reads (listed above)";
  }
}
