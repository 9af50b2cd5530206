// Program files behind paths longer than the systems' plain limits (MAX_PATH
// on Windows) are listed and opened: an audit cannot be dodged by nesting.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Walks down the only folder of each level to `levels` levels and opens the
// one file there through the listing's openable path.
std::string readAtTheBottom(const std::string& root, int levels) {
  std::unique_ptr<platform::FileFinder> finder = platform::localFileSystem().openFolder(root);
  std::string path = root;
  for (int level = 0; finder && level <= levels; ++level) {
    bool descended = false;
    while (finder->next()) {
      if (finder->isDots()) continue;
      path = platform::path::join(path, finder->name());
      if (finder->isFolder()) {
        auto child = finder->openFolder();
        EXPECT_NE(child, nullptr) << "cannot list " << path << " (" << finder->openFolderError() << ")";
        finder = std::move(child);
        descended = true;
        break;
      }
      platform::RandomAccessFile file;
      if (!file.open(finder->openablePath(path))) return "cannot open " + path;
      std::string bytes(static_cast<size_t>(file.size()), '\0');
      if (!file.readAt(0, bytes.data(), bytes.size())) return "cannot read " + path;
      return bytes;
    }
    if (!descended) break;
  }
  return "not found";
}

}  // namespace

TEST(LongPaths, AFileBehindAPathOfOverAThousandCharactersIsListedAndRead) {
  TempDir dir;
  const int levels = 9;
  std::string folder = dir.path();
  for (int i = 0; i < levels; ++i) folder = platform::path::join(folder, std::string(120, 'a' + i));
  std::error_code ec;
  fs::create_directories(fs::u8path(folder), ec);
  ASSERT_FALSE(ec) << ec.message();
  int err = 0;
  std::FILE* f = platform::openFile(platform::path::join(folder, "deep.exe"), "wb", err);
  ASSERT_NE(f, nullptr) << err;
  std::fputs("MZ deep", f);
  std::fclose(f);
  EXPECT_GT(platform::path::join(folder, "deep.exe").size(), 1000u);
  EXPECT_EQ(readAtTheBottom(dir.path(), levels), "MZ deep");
}
