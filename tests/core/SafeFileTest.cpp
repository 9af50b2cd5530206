#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "core/SafeFile.h"

using namespace testing_support;

namespace {

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Saves that were killed leave their temporary files in the target's folder;
// the next save of the same target removes those that nobody writes any more.
TEST(SafeFile, TheNextSaveRemovesWhatKilledSavesOfItsTargetLeft) {
  TempDir dir;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {".a.ipt.Xk3ZpQ", ".a.ipt.9f2c0001", ".b.ipt.Xk3ZpQ", ".a.ipt.live01"}) {
    writeFile(dir.file(name), std::string(1000, 'x'));
    if (std::string(name) != ".a.ipt.live01") std::filesystem::last_write_time(dir.file(name), old);
  }
  ASSERT_EQ(SafeFile::writeAll(dir.file("a.ipt"), "new"), 0);
  EXPECT_EQ(readFile(dir.file("a.ipt")), "new");
  // Another target's leftovers and a temporary file that is being written
  // (a save running now) stay.
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.ipt", ".b.ipt.Xk3ZpQ", ".a.ipt.live01"}));
}

}  // namespace
