// The platform layer on its own: this program links quorvanta_platform and
// nothing else of the system, so a call from the platform into the core
// would not link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"

namespace {

namespace fs = std::filesystem;

// Exercises text conversion, path splitting, file operations, injected faults and the two kinds of
// lock. TempFolder gives a test a folder of its own that goes away with its contents at the end of
// the scope. writeText() and readText() work through the platform's own openFile() and readFile(),
// so a break in those two shows up in many tests at once. An armed fault outlives the call that
// armed it, so tests that inject faults use the FileFaults fixture, which disarms them afterwards.
class TempFolder {
 public:
  TempFolder() {
    // Shared by the instances of one run, so two folders differ in name even if rand() repeats a
    // number.
    static int counter = 0;
    const std::string base = (fs::temp_directory_path() / "qv-platform-").string();
    // Only EEXIST asks for another name, for example when an earlier run left a folder behind; any
    // other result ends the loop.
    do {
      path_ = base + std::to_string(std::rand()) + "-" + std::to_string(counter++);
    } while (platform::makeDirectory(path_) == EEXIST);
  }
  ~TempFolder() {
    // With an error_code remove_all() reports a failure instead of throwing; an exception leaving
    // a destructor would end the whole program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Returns void because ASSERT_* needs that. A failed ASSERT here leaves only this helper, and the
// calling test goes on. The "wb" mode keeps "\r\n" as written on Windows too.
void writeText(const std::string& path, const std::string& text) {
  int err = 0;
  std::FILE* f = platform::openFile(path, "wb", err);
  ASSERT_NE(f, nullptr) << path << ": " << err;
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  // Buffered bytes may reach the file only at the close, so a failed write can show up here first.
  ASSERT_EQ(std::fclose(f), 0);
}

// Uses EXPECT because a function that returns a value cannot use ASSERT; after a failure the test
// is marked failed and goes on with whatever bytes were filled in.
std::string readText(const std::string& path) {
  std::string bytes;
  int err = 0;
  EXPECT_TRUE(platform::readFile(path, bytes, err)) << path;
  return bytes;
}

class FileFaults : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early, and before dir_ is destroyed.
  void TearDown() override { platform::clearFileFaults(); }
  TempFolder dir_;
};

TEST(TextCodec, StrictConversions) {
  ASSERT_TRUE(platform::cp949CodecAvailable());
  std::string out;
  EXPECT_TRUE(platform::utf8ToCp949("한글 1", out));
  // C7 D1 is 한 and B1 DB is 글; the space and the digit stay single bytes.
  EXPECT_EQ(out, "\xC7\xD1\xB1\xDB 1");
  // This pair lies outside the EUC-KR range, whose trail bytes start at A1: here the trail byte 63
  // is also the letter c. A plain EUC-KR converter would fail on it.
  EXPECT_TRUE(platform::cp949ToUtf8("\x8C\x63", out));
  EXPECT_EQ(out, "똠");
  std::u16string u16;
  // The literal is split because a hex escape takes in every hex digit that follows: "\xD1a" would
  // be read as one escape.
  EXPECT_TRUE(
      platform::cp949ToUtf16("\xC7\xD1"
                             "a",
                             u16));
  EXPECT_EQ(u16, u"한a");
  EXPECT_TRUE(platform::utf16ToCp949(u"한a", out));
  EXPECT_EQ(out,
            "\xC7\xD1"
            "a");
  EXPECT_TRUE(platform::utf8ToCp949("", out));
  EXPECT_EQ(out, "");

  // Any part that does not convert fails the whole call.
  EXPECT_FALSE(platform::utf8ToCp949("a😀", out)) << "emoji";
  EXPECT_FALSE(platform::utf8ToCp949("caf\xC3\xA9", out)) << "no cp949 form";
  EXPECT_FALSE(platform::utf8ToCp949("a\xFF", out)) << "invalid UTF-8";
  // E1 84 begins a three-byte sequence whose last byte is missing.
  EXPECT_FALSE(platform::utf8ToCp949("\xE1\x84", out)) << "cut off";
  EXPECT_FALSE(platform::cp949ToUtf8("a\xB0", out)) << "lone lead byte";
  EXPECT_FALSE(platform::cp949ToUtf8("\xC9\xA1", out)) << "unassigned pair";
  EXPECT_FALSE(platform::cp949ToUtf16("\x80", u16));
  EXPECT_FALSE(platform::utf16ToCp949(u"\xD800", out)) << "lone surrogate";
}

TEST(Path, BothSeparators) {
  namespace path = platform::path;
  // Each row holds a path, its expected folder and its expected name. A root keeps its separator:
  // "C:\\b.ipt" gives "C:\\", because "C:" alone means the current folder of that drive, as in the
  // row "C:b.ipt".
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/a/b.ipt", "/home/a", "b.ipt"},
      {"C:\\Audit\\b.ipt", "C:\\Audit", "b.ipt"},
      {"C:\\Audit/mixed\\b.ipt", "C:\\Audit/mixed", "b.ipt"},
      {"D:/x/b.ipt", "D:/x", "b.ipt"},
      {"/b.ipt", "/", "b.ipt"},
      {"\\b.ipt", "\\", "b.ipt"},
      {"C:\\b.ipt", "C:\\", "b.ipt"},
      {"C:b.ipt", "C:", "b.ipt"},
      {"b.ipt", "", "b.ipt"},
      {"folder/", "folder", ""},
      {"", "", ""},
      // A cp949 name whose trail bytes are letters: no byte of it is a separator.
      {"C:\\\x81\x41\\\xC7\xD1.ipt", "C:\\\x81\x41", "\xC7\xD1.ipt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path::folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(path::fileNameOf(c.path), c.name) << c.path;
  }

  // join() adds the system's own separator only where neither part brings one, so these
  // expectations are built from separator() while the ones with a given separator are fixed texts.
  const std::string sep(1, path::separator());
  EXPECT_EQ(path::join("/home/a", "b"), "/home/a" + sep + "b");
  EXPECT_EQ(path::join("/home/a/", "b"), "/home/a/b");
  EXPECT_EQ(path::join("C:\\a\\", "b"), "C:\\a\\b");
  EXPECT_EQ(path::join("C:\\a", "\\b"), "C:\\a\\b");
  EXPECT_EQ(path::join("/a/", "/b"), "/a/b");
  // An empty part adds no separator; otherwise "" and "b" would become a path from the root.
  EXPECT_EQ(path::join("", "b"), "b");
  EXPECT_EQ(path::join("a", ""), "a");
  EXPECT_EQ(path::withTrailingSeparator("/a"), "/a" + sep);
  EXPECT_EQ(path::withTrailingSeparator("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(path::withTrailingSeparator(""), "");
}

TEST(Files, OpenReadRenameRemove) {
  TempFolder dir;
  const std::string a = dir.file("한글.txt");  // native names are UTF-8
  writeText(a, "one\r\ntwo");
  EXPECT_TRUE(platform::isRegularFile(a));
  EXPECT_FALSE(platform::isDirectory(a));
  uint64_t size = 0;
  EXPECT_TRUE(platform::fileSize(a, size));
  // Three letters, CR, LF and three letters: 8 bytes, so no line end was translated on the way.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(readText(a), "one\r\ntwo");

  const std::string b = dir.file("b.txt");
  writeText(b, "old");
  EXPECT_EQ(platform::renameFile(a, b), 0);  // replaces b
  EXPECT_FALSE(platform::pathExists(a));
  EXPECT_EQ(readText(b), "one\r\ntwo");
  EXPECT_EQ(platform::removeFile(b), 0);
  // The error comes back as the return value, 0 for success, so a file already gone can be told
  // from other failures.
  EXPECT_EQ(platform::removeFile(b), ENOENT);

  std::string bytes;
  int err = 0;
  EXPECT_FALSE(platform::readFile(b, bytes, err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(platform::openFile(b, "rb", err), nullptr);
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(platform::fileSize(b, size));
}

TEST(Files, FoldersAndAbsolutePaths) {
  TempFolder dir;
  const std::string sub = dir.file("sub");
  EXPECT_EQ(platform::makeDirectory(sub), 0);
  EXPECT_EQ(platform::makeDirectory(sub), EEXIST);
  EXPECT_TRUE(platform::isDirectory(sub));
  EXPECT_FALSE(platform::isRegularFile(sub));
  // Only the last folder of a path is made; "no" is missing, so the call fails.
  EXPECT_EQ(platform::makeDirectory(dir.file("no/such")), ENOENT);

#ifdef _WIN32
  // A path from the root of the current drive gets that drive.
  EXPECT_EQ(platform::absolutePath("C:\\x\\y"), "C:\\x\\y");
#else
  EXPECT_EQ(platform::absolutePath("/x/y"), "/x/y");
#endif
  const std::string cwd = fs::current_path().string();
  // "a/b" need not exist: the path is worked out from the current folder.
  EXPECT_EQ(platform::absolutePath("a/b"), platform::path::join(cwd, "a/b"));
}

TEST(Files, TempFileBesideAndReplace) {
  TempFolder dir;
  const std::string target = dir.file("t.rst");
  writeText(target, "old");
  ::chmod(target.c_str(), 0640);
  std::string temp;
  int err = 0;
  std::FILE* f = platform::createTempBeside(target, temp, err);
  ASSERT_NE(f, nullptr);
  // The temporary file must be in the target's folder, because a rename cannot cross file systems.
  EXPECT_EQ(platform::path::folderOf(temp), dir.path());
  std::fputs("new", f);
  // Syncing needs the stream still open, and comes before the replacement so that the new bytes
  // are written out before the target's name points to them.
  EXPECT_TRUE(platform::syncFile(f));
  std::fclose(f);
  EXPECT_EQ(platform::replaceFile(temp, target), 0);
  EXPECT_EQ(readText(target), "new");
#ifndef _WIN32  // file modes are POSIX's
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's mode";
#endif
}

TEST(Files, RandomAccessReadsAndRefusesWhatIsNoFile) {
  TempFolder dir;
  const std::string path = dir.file("image.bin");
  writeText(path, "0123456789");
  platform::RandomAccessFile file;
  ASSERT_TRUE(file.open(path));
  EXPECT_EQ(file.size(), 10u);
  char buffer[4] = {};
  // Offset 6 plus 4 bytes ends exactly at the size of 10, the last read of this length that fits.
  EXPECT_TRUE(file.readAt(6, buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // 8 + 4 is 12, over the size of 10: the whole read is refused, with no short read of two bytes.
  EXPECT_FALSE(file.readAt(8, buffer, 4)) << "past the end";
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.readAt(0, buffer, 1));

  EXPECT_FALSE(file.open(dir.path())) << "a folder";
#ifndef _WIN32
  const std::string fifo = dir.file("fifo");
  // A plain open of a FIFO for reading waits until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(file.open(fifo)) << "a FIFO (must not block)";
#endif
  EXPECT_FALSE(file.open(dir.file("missing")));
}

TEST_F(FileFaults, EachStepFailsWhenArmed) {
  const std::string a = dir_.file("a.ipt");
  const std::string b = dir_.file("b.ipt");
  writeText(a, "A");
  int err = 0;

  // The arguments are the step, a part of the path, which matching call fails, and the error it
  // reports.
  platform::injectFileFault(platform::FileStep::Open, "a.ipt", 1, EACCES);
  EXPECT_EQ(platform::openFile(b, "rb", err), nullptr) << "b does not exist";
  EXPECT_EQ(platform::pendingFileFaults(), 1) << "a path that does not match leaves the fault armed";
  std::string bytes;
  EXPECT_FALSE(platform::readFile(a, bytes, err));
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(platform::pendingFileFaults(), 0);
  EXPECT_TRUE(platform::readFile(a, bytes, err)) << "a fault fires once";

  // The text matches the new name here; the old name, a.ipt, does not contain it.
  platform::injectFileFault(platform::FileStep::Rename, "b.ipt", 1, EXDEV);
  EXPECT_EQ(platform::renameFile(a, b), EXDEV);
  EXPECT_TRUE(platform::pathExists(a));
  platform::injectFileFault(platform::FileStep::Rename, "b.ipt", 1, EXDEV);
  // replaceFile() goes through the same Rename step, so one kind of fault covers both calls.
  EXPECT_EQ(platform::replaceFile(a, b), EXDEV);

  platform::injectFileFault(platform::FileStep::Remove, "a.ipt");
  // No error was given when arming, so the default EIO is reported.
  EXPECT_EQ(platform::removeFile(a), EIO);
  EXPECT_TRUE(platform::pathExists(a));

  platform::injectFileFault(platform::FileStep::MakeDirectory, "sub", 1, ENOSPC);
  EXPECT_EQ(platform::makeDirectory(dir_.file("sub")), ENOSPC);
  EXPECT_FALSE(platform::pathExists(dir_.file("sub")));

  platform::RandomAccessFile file;
  platform::injectFileFault(platform::FileStep::Open, "a.ipt");
  EXPECT_FALSE(file.open(a));

  std::string temp;
  // Armed with the target's name, since the temporary name is not known beforehand.
  platform::injectFileFault(platform::FileStep::Create, "b.ipt", 1, ENOSPC);
  EXPECT_EQ(platform::createTempBeside(b, temp, err), nullptr);
  EXPECT_EQ(err, ENOSPC);
}

TEST_F(FileFaults, TheNthStepFails) {
  const std::string a = dir_.file("a.tls");
  writeText(a, "A");
  // An empty text matches any path. Armed after writeText(), so its open is not counted: reads one
  // and two pass, the third fails, the fourth passes again.
  platform::injectFileFault(platform::FileStep::Open, "", 3);
  std::string bytes;
  int err = 0;
  EXPECT_TRUE(platform::readFile(a, bytes, err));
  EXPECT_TRUE(platform::readFile(a, bytes, err));
  EXPECT_FALSE(platform::readFile(a, bytes, err));
  EXPECT_TRUE(platform::readFile(a, bytes, err));
}

TEST_F(FileFaults, WritesAndSyncFail) {
  const std::string target = dir_.file("c.rst");
  std::string temp;
  int err = 0;
  // Creating the file still succeeds; the fault shows at fwrite() itself and again at syncFile().
  platform::injectFileFault(platform::FileStep::Write, "c.rst");
  std::FILE* f = platform::createTempBeside(target, temp, err);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(std::fwrite("x", 1, 1, f), 1u);
  EXPECT_FALSE(platform::syncFile(f));
  std::fclose(f);
  // A failed write leaves the temporary file in place, so removing it is the caller's job.
  EXPECT_EQ(platform::removeFile(temp), 0);

  platform::injectFileFault(platform::FileStep::Write, "log.txt");
  f = platform::openFile(dir_.file("log.txt"), "ab", err);
  ASSERT_NE(f, nullptr) << "the file is opened (and made)";
  EXPECT_TRUE(platform::isRegularFile(dir_.file("log.txt")));
  EXPECT_NE(std::fwrite("x", 1, 1, f), 1u);
  std::fclose(f);

  f = platform::createTempBeside(target, temp, err);
  ASSERT_NE(f, nullptr);
  // Fires once: the first sync fails and the second, on the same stream, succeeds.
  platform::injectFileFault(platform::FileStep::Sync, "");
  EXPECT_EQ(std::fwrite("x", 1, 1, f), 1u);
  EXPECT_FALSE(platform::syncFile(f));
  EXPECT_TRUE(platform::syncFile(f));
  std::fclose(f);
  platform::removeFile(temp);
}

TEST(InstanceLock, SecondHolderIsRefused) {
  // The process id keeps test programs running at the same time from refusing each other.
  const std::string name = "qv-platform-test-" + std::to_string(::getpid());
  platform::InstanceLock first(name);
  EXPECT_TRUE(first.acquired());
  {
    platform::InstanceLock second(name);
    EXPECT_FALSE(second.acquired());
    // Error 0 with acquired() false means that someone else holds the lock, not that locking
    // failed.
    EXPECT_EQ(second.error(), 0);
  }
}

// The update's lock: one file in the program folder, whoever asks for it.
TEST(FileLock, OneHolderAtATimeAndAClearErrorWhereTheFileCannotBe) {
  TempFolder dir;
  const std::string path = dir.file("update.lock");
  {
    platform::FileLock first(path);
    EXPECT_TRUE(first.acquired());
    // Refused even within one process: the lock belongs to the object, not to the process.
    platform::FileLock second(path);
    EXPECT_FALSE(second.acquired());
    EXPECT_EQ(second.error(), 0);
  }
  // Both earlier objects are gone, so the path can be locked again.
  platform::FileLock again(path);
  EXPECT_TRUE(again.acquired());
  platform::FileLock nowhere(dir.file("no-such-folder/update.lock"));
  EXPECT_FALSE(nowhere.acquired());
  EXPECT_EQ(nowhere.error(), ENOENT);
}

}  // namespace
