#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "platform/Files.h"
#include "platform/Path.h"

using namespace testing_support;

namespace {

// Saves that were killed leave their temporary files in the target's folder;
// the next save of the target removes only those: names this program makes,
// that no process holds and nobody wrote for long. Users' files with similar
// names (an editor's swap file, a kept copy) are never touched.
TEST(SafeFile, TheNextSaveRemovesOnlyWhatKilledSavesOfItsTargetLeft) {
#ifdef _WIN32
  const bool anyCase = true;  // the system ignores letter case in names
#else
  const bool anyCase = false;
#endif
  const struct {
    const char* name;
    bool old;
    bool removedBySave;   // by the save of a.ipt
    bool removedAtStart;  // by the clean-up of the whole folder
  } cases[] = {
      {".a.ipt.qvtmp-Xk3ZpQ", true, true, true},
      {".A.IPT.QVTMP-Yk3ZpQ", true, anyCase, anyCase},
      {".a.ipt.qvtmp-live01", false, false, false},  // written just now: a save may run
      {".b.ipt.qvtmp-Xk3ZpQ", true, false, true},    // another target's
      {".a.ipt.swp", true, false, false},
      {".a.ipt.orig", true, false, false},
      {".a.ipt.Xk3ZpQ", true, false, false},
      {".a.ipt.qvtmp-Xk3Zp", true, false, false},
      {".a.ipt.qvtmp-Xk3Zp!", true, false, false},
      {".a.ipt.qvtmp-Xk3ZpQ.keep", true, false, false},
      {".report.xls.qvtmp-Ab12Cd", true, false, true},
  };
  for (bool wholeFolder : {false, true}) {
    SCOPED_TRACE(wholeFolder ? "start-up" : "save");
    TempDir dir;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
    for (const auto& c : cases) {
      writeFile(dir.file(c.name), std::string(100, 'x'));
      if (c.old) std::filesystem::last_write_time(dir.file(c.name), old);
    }
    // A temporary file that a save running now holds, however old.
    std::string held;
    int err = 0;
    std::FILE* holding = platform::createTempBeside(dir.file("a.ipt"), held, err);
    ASSERT_NE(holding, nullptr);
    std::filesystem::last_write_time(held, old);

    LogCapture log;
    if (wholeFolder) {
      EXPECT_GT(SafeFile::removeStaleTemps(dir.path()), 0);
    } else {
      ASSERT_EQ(SafeFile::writeAll(dir.file("a.ipt"), "new"), 0);
      EXPECT_EQ(readFile(dir.file("a.ipt")), "new");
    }
    std::set<std::string> removedLines;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const bool removed = wholeFolder ? c.removedAtStart : c.removedBySave;
      EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !removed);
      if (removed) removedLines.insert("TEMP FILE REMOVED : " + dir.file(c.name));
    }
    EXPECT_TRUE(std::filesystem::exists(held)) << "held by a save that runs";
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), removedLines);
    std::fclose(holding);
    platform::removeFile(held);
  }
}

// The temporary file of a save is named so that the clean-up knows it.
// A large save asks the system to start writing to disk as it goes (every
// few MiB): what lands is every byte in order, and a sync that fails after
// that still leaves the old file and no temporary file.
TEST(SafeFile, ALargeSaveWrittenBackAsItGoesIsWhole) {
  TempDir dir;
  const std::string target = dir.file("big.tls");
  for (bool syncFails : {false, true}) {
    SCOPED_TRACE(syncFails ? "the sync fails" : "all is well");
    writeFile(target, "old");
    SafeFile file;
    ASSERT_EQ(file.open(target), 0);
    std::string text;
    for (int i = 0; i < 700; ++i) {
      // Pieces of uneven sizes around 64 KiB, each telling its number.
      const std::string piece = std::to_string(i) + std::string(65536 + (i * 7919) % 4099, 'a' + i % 26);
      ASSERT_TRUE(file.write(piece));
      text += piece;
    }
    if (syncFails) platform::injectFileFault(platform::FileStep::Sync, "");
    EXPECT_EQ(file.commit() == 0, !syncFails);
    platform::clearFileFaults();
    EXPECT_EQ(readFile(target), syncFails ? std::string("old") : text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(SafeFile, ATemporaryFileCarriesTheMarkerAndARandomPart) {
  TempDir dir;
  std::string temp;
  int err = 0;
  std::FILE* f = platform::createTempBeside(dir.file("t.tls"), temp, err);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string name = platform::path::fileNameOf(temp);
  EXPECT_TRUE(platform::path::isTempNameOf(name, "t.tls")) << name;
  EXPECT_TRUE(platform::path::isTempNameOf(name, "")) << name;
  EXPECT_FALSE(platform::path::isTempNameOf(name, "t.tl")) << name;
  platform::removeFile(temp);
}

}  // namespace
