// The POSIX platform layer of the audit: drives from the mount table, the
// file finder's walk rules, the system description and the Windows naming
// rules.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>

#include "TestSupport.h"
#include "platform/Drives.h"
#include "platform/FileFinder.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/RegisteredApps.h"
#include "platform/SystemInfo.h"
#ifndef _WIN32
#include "platform/posix/MountTable.h"
#endif

using platform::DriveType;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;
#ifndef _WIN32
using platform::mounts::BlockDevice;
using platform::mounts::MountEntry;
#endif

// Runs the parsers and naming functions on fixed texts and tables, and the file finder on small
// trees in a TempDir that are changed during a listing or broken by armed faults. A walk starts
// with openFolder() and calls next() until it returns false; isFolder(), openFolder() and the like
// speak of the entry reached last. laterFolder() hands out a subfolder that can still be opened
// once the listing has moved on. No fixture disarms faults here, so tests that arm one call
// clearFileFaults() themselves. names() turns a drive list into one text of roots and type numbers
// for a single comparison.
std::string names(const std::vector<platform::Drive>& drives) {
  std::string out;
  for (const auto& d : drives) out += d.root + "=" + std::to_string(static_cast<int>(d.type)) + " ";
  return out;
}

}  // namespace

// POSIX only: the mount table, symbolic links, file modes.
#ifndef _WIN32
TEST(MountTable, ParsesMountInfo) {
  // The number of fields before the lone "-" varies: the second line has shared:1 and master:2
  // there, the others nothing. Type and source must therefore be found from the dash, not by a
  // fixed position.
  const std::string text =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
      "40 28 8:17 / /media/my\\040stick rw - vfat /dev/sdb1 rw\n"
      "garbage line\n"
      "41 28 0:50 /sub /mnt/x rw - nfs4 server:/export rw\n";
  auto e = platform::mounts::parseMountInfo(text);
  // Five lines give four entries, since the garbage line is skipped. ASSERT, because the checks
  // below index into the list.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1].mountPoint, "/");
  EXPECT_EQ(e[1].fsType, "ext4");
  EXPECT_EQ(e[1].source, "/dev/vda");
  EXPECT_EQ(e[1].device, "254:0");
  // The kernel writes a space in a path as octal \040, because plain spaces separate the fields.
  EXPECT_EQ(e[2].mountPoint, "/media/my stick");
  // The garbage line took no place, so index 3 is the nfs4 line. Its root shows that only a part
  // of the remote file system is mounted.
  EXPECT_EQ(e[3].root, "/sub");
  EXPECT_EQ(e[3].fsType, "nfs4");
}

TEST(MountTable, DrivesAndTheirTypes) {
  // Each entry holds root, mount point, file system type, source and device number.
  const std::vector<MountEntry> entries = {
      {"/", "/proc", "proc", "proc", "0:21"},
      {"/", "/", "ext4", "/dev/vda", "254:0"},
      {"/srv", "/mnt/srv-bind", "ext4", "/dev/vda", "254:0"},  // part of / again
      {"/", "/again", "ext4", "/dev/vda", "254:0"},            // all of / again
      {"/", "/media/usb", "vfat", "/dev/sdb1", "8:17"},
      {"/", "/mnt/nfs", "nfs", "srv:/x", "0:60"},
      {"/", "/dev/shm", "tmpfs", "tmpfs", "0:24"},
      {"/", "/mnt/zram", "ext4", "/dev/zram0", "252:0"},
      {"/", "/mnt/cd", "iso9660", "/dev/sr0", "11:0"},
      {"/@", "/sys-root", "btrfs", "/dev/sda2", "0:45"},  // two subvolumes of one device
      {"/@home", "/home", "btrfs", "/dev/sda2", "0:46"},
      {"/", "/sys/fs/cgroup", "cgroup2", "cgroup2", "0:39"},
      {"/", "/data", "xfs", "/dev/sdc", "8:32"},
  };
  // What the probe tells of each source. Of the last three flags, the first is set for the stick
  // and the disc, the second for zram and the third for the disc only.
  std::map<std::string, BlockDevice> devices = {
      {"/dev/vda", {true, "254:0", false, false, false}},  {"/dev/sdb1", {true, "8:17", true, false, false}},
      {"/dev/zram0", {true, "252:0", false, true, false}}, {"/dev/sr0", {true, "11:0", true, false, true}},
      {"/dev/sda2", {true, "8:2", false, false, false}},   {"/dev/sdc", {true, "8:32", false, false, false}},
  };
  // Stands in for asking the system about a device. A source without a row, such as srv:/x or
  // tmpfs, gets a default BlockDevice, so the type of those two must come from the entry itself.
  auto probe = [&](const MountEntry& e) {
    auto it = devices.find(e.source);
    return it == devices.end() ? BlockDevice{} : it->second;
  };
  // Thirteen entries give nine drives: /proc, the cgroup mount and the two repeats of / drop out.
  // Both subvolumes of /dev/sda2 stay, since they show different files. The numbers match those of
  // Windows' GetDriveType: 2 removable, 3 fixed, 4 network, 5 disc, 6 RAM disk.
  EXPECT_EQ(names(platform::mounts::drivesFromMounts(entries, probe)),
            "/=3 /media/usb=2 /mnt/nfs=4 /dev/shm=6 /mnt/zram=6 /mnt/cd=5 /sys-root=3 /home=3 /data=3 ");
}

TEST(MountTable, ThisSystemListsOnlyRealFileSystems) {
  // Which drives exist depends on the machine, so only rules that hold on any of them are checked.
  for (const platform::Drive& d : platform::logicalDrives()) {
    SCOPED_TRACE(d.root);
    EXPECT_NE(d.root, "/proc");
    EXPECT_NE(d.root, "/sys");
    if (d.type == DriveType::Fixed) EXPECT_TRUE(fs::is_directory(d.root));
  }
  EXPECT_EQ(platform::windowsDirectory(), "");
}

TEST(FileFinder, ListsWithoutFollowingLinks) {
  TempDir dir;
  fs::create_directories(dir.file("sub/inner"));
  writeFile(dir.file("sub/inner/x.exe"), "x");
  writeFile(dir.file("file.exe"), "y");
  fs::create_directory_symlink(dir.file("sub"), dir.file("link-to-folder"));
  fs::create_symlink(dir.file("file.exe"), dir.file("link-to-file.exe"));
  // A walk that followed this link would go round without end.
  fs::create_directory_symlink(dir.path(), dir.file("sub/loop"));  // a loop back up

  auto finder = platform::localFileSystem().openFolder(dir.path());
  ASSERT_NE(finder, nullptr);
  std::map<std::string, std::string> seen;
  while (finder->next()) {
    // Dots are asked about first, because "." and ".." are folders themselves.
    std::string kind = finder->isDots()     ? "dots"
                       : finder->isFolder() ? "folder"
                       : finder->isFile()   ? "file"
                                            : "other";
    seen[finder->name()] = kind;
    // The link leads to a real folder, yet opening it is refused: the finder goes by the entry and
    // not by what it points to.
    if (finder->name() == "link-to-folder") EXPECT_EQ(finder->openFolder(), nullptr);
    if (finder->name() == "file.exe") EXPECT_EQ(finder->openFolder(), nullptr);
    if (finder->name() == "sub") {
      auto child = finder->openFolder();
      ASSERT_NE(child, nullptr);
      int entries = 0;
      while (child->next())
        if (!child->isDots()) {
          ++entries;
          if (child->name() == "loop") {
            EXPECT_FALSE(child->isFolder());
            EXPECT_EQ(child->openFolder(), nullptr);
          }
        }
      // The entries are inner and loop: a link is listed, it just cannot be entered.
      EXPECT_EQ(entries, 2);
    }
    EXPECT_FALSE(finder->isTemporary());
    EXPECT_FALSE(finder->isSystem());
  }
  EXPECT_EQ(seen["."], "dots");
  EXPECT_EQ(seen["sub"], "folder");
  EXPECT_EQ(seen["file.exe"], "file");
  EXPECT_EQ(seen["link-to-folder"], "other");
  EXPECT_EQ(seen["link-to-file.exe"], "other");
  // A path that is no folder gives null rather than an empty listing, so a caller can tell the two
  // apart.
  EXPECT_EQ(platform::localFileSystem().openFolder(dir.file("file.exe")), nullptr);
  EXPECT_EQ(platform::localFileSystem().openFolder(dir.file("missing")), nullptr);
}

TEST(FileFinder, NeverEntersAnotherFileSystem) {
  struct stat root, proc;
  // Different st_dev values mean different file systems. Where /proc is missing or shares the
  // root's device there is no border to test.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev)
    GTEST_SKIP() << "/proc is not a mount of its own here";
  auto finder = platform::localFileSystem().openFolder("/");
  ASSERT_NE(finder, nullptr);
  bool sawProc = false;
  while (finder->next()) {
    if (finder->name() != "proc") continue;
    sawProc = true;
    // The mount point is still reported as a folder; only entering it is refused.
    EXPECT_TRUE(finder->isFolder());
    EXPECT_EQ(finder->openFolder(), nullptr);
  }
  // Without this the test would pass even if the listing never met the entry.
  EXPECT_TRUE(sawProc);
}

// A program file that is something else by the time it is opened (the
// listing said "regular file"): the finder refuses it at once instead of
// waiting on a FIFO for a writer that never comes.
TEST(FileFinder, AFileReplacedAfterTheListingIsNotOpenedOrWaitedOn) {
  // replace() puts something else at the given path once the listing has reached the file; opens
  // says whether openFile() must then succeed.
  struct Case {
    const char* label;
    std::function<void(const std::string&)> replace;
    bool opens;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
      {"a link to a FIFO",
       [](const std::string& p) {
         // The FIFO gets a name of its own beside the program, so if the listing meets it, the
         // name check in the loop passes it over.
         ASSERT_EQ(mkfifo((p + ".fifo").c_str(), 0644), 0);
         fs::create_symlink(p + ".fifo", p);
       },
       false},
      {"another regular file", [](const std::string& p) { writeFile(p, "new bytes"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string program = dir.file("prog.exe");
    writeFile(program, "MZ old");
    auto finder = platform::localFileSystem().openFolder(dir.path());
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(finder->opensFiles());
    bool seen = false;
    while (finder->next()) {
      if (finder->name() != "prog.exe") continue;
      seen = true;
      ASSERT_TRUE(finder->isFile());
      // next() has already reported the entry as a regular file, so from here on what the finder
      // knows of it is out of date.
      fs::remove(program);
      c.replace(program);
      // What the scan asks of a program file, on a thread of its own so that
      // a wait for a writer fails the case instead of hanging it.
      auto opened = std::async(std::launch::async, [&] {
        (void)finder->isCompressed();
        platform::RandomAccessFile file;
        const bool ok = finder->openFile(file);
        // "new bytes" is 9 bytes long and "MZ old" only 6, so the size proves that the file now at
        // the path was opened.
        return ok && file.isOpen() && file.size() == 9;
      });
      // A future made by std::async waits for its thread when destroyed. A thread still stuck in
      // the open would thus hang the test on leaving through FAIL(), so it is released first.
      if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer lets the blocked open go on.
        const int writer = open(program.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        opened.wait();
        // A non-blocking open for writing fails when no reader waits on the FIFO, so there may be
        // nothing to close.
        if (writer >= 0) close(writer);
        FAIL() << "the finder waited on the replaced file";
      }
      EXPECT_EQ(opened.get(), c.opens);
    }
    // The checks are inside the loop and would be passed over silently if prog.exe were never
    // listed.
    EXPECT_TRUE(seen);
  }
}

#endif  // _WIN32

// A subfolder handed on unopened is opened later (POSIX: through its parent's
// handle; Windows: by its path), after the parent listing moved on and even
// after it closed; what happened to it meanwhile is told as openFolder() would
// tell it.
TEST(FileFinder, ASubfolderOpenedLaterIsOpenedAsTheListingWouldHaveOpenedIt) {
#ifndef _WIN32
  constexpr int kAnyError = 0;
#else
  // A negative value leaves the error unchecked in the loop below.
  constexpr int kAnyError = -1;  // the error for a file where a folder was differs between systems
#endif
  // closeParentFirst ends the parent listing before the change is made, lists says whether open()
  // must give a listing, and error is the code it must report.
  struct Case {
    const char* label;
    std::function<void(const std::string&)> meanwhile;  // given the subfolder's path
    bool closeParentFirst;
    bool lists;
    int error;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, false, true, 0},
      {"unchanged, the parent listing closed", [](const std::string&) {}, true, true, 0},
#ifndef _WIN32
      {"removed", [](const std::string& p) { fs::remove_all(p); }, true, false, ENOENT},
      {"replaced by a link to a folder",
       [](const std::string& p) {
         // "other" is a real folder, so following the link would give a listing. The expected
         // result is none, with error 0, as for any entry that is no folder.
         fs::remove_all(p);
         fs::create_directory_symlink(fs::path(p).parent_path() / "other", p);
       },
       false, false, 0},
#else
      // (The system says the folder is gone: no error, as openFolder() tells it.)
      {"removed", [](const std::string& p) { fs::remove_all(p); }, true, false, 0},
#endif
      {"replaced by a file",
       [](const std::string& p) {
         // The folder has to go first, since a file cannot be written under a name that a folder
         // holds.
         fs::remove_all(p);
         writeFile(p, "x");
       },
       false, false, kAnyError},
      {"cannot be listed",
       [](const std::string&) { platform::injectFileFault(platform::FileStep::Open, "later", 1, EACCES); },
       false, false, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.file("top/later"));
    fs::create_directories(dir.file("top/other"));
    writeFile(dir.file("top/later/inside.exe"), "x");
    auto top = platform::localFileSystem().openFolder(dir.file("top"));
    ASSERT_NE(top, nullptr);
    std::unique_ptr<platform::LaterFolder> later;
    // There is no break after the match: the listing runs on to its end, so "later" is no longer
    // the current entry when it is opened.
    while (top->next())
      if (top->name() == "later") {
        // The listing must say that its children can outlive it before laterFolder() is used.
        ASSERT_TRUE(top->childrenAreIndependent());
        later = top->laterFolder();
      }
    ASSERT_NE(later, nullptr);
    // Destroys the parent listing, so the LaterFolder has to hold by itself whatever it needs for
    // opening.
    if (c.closeParentFirst) top.reset();
    c.meanwhile(dir.file("top/later"));
    // Both start at values that differ from the expected ones, so the checks below show that
    // open() really sets them.
    bool passedOver = true;
    int error = -1;
    auto listing = later->open(passedOver, error);
    // Comes before the checks, because a failed ASSERT leaves the test and would carry a fault
    // still armed into the next one.
    platform::clearFileFaults();
    EXPECT_FALSE(passedOver);
    if (c.error >= 0) EXPECT_EQ(error, c.error);
    ASSERT_EQ(listing != nullptr, c.lists);
    if (listing) {
      std::vector<std::string> names;
      while (listing->next())
        if (!listing->isDots()) names.push_back(listing->name());
      EXPECT_EQ(names, std::vector<std::string>{"inside.exe"});
    }
  }
}

// A folder that cannot be listed (through the file layer's fault seam): the
// listing says why.
TEST(FileFinder, AFolderThatCannotBeListedSaysWhy) {
  TempDir dir;
  fs::create_directories(dir.file("locked"));
  fs::create_directories(dir.file("open"));
  // Armed before the parent is opened; the parent's path does not contain "locked", so the fault
  // waits for the subfolder.
  platform::injectFileFault(platform::FileStep::Open, "locked", 1, EACCES);
  auto finder = platform::localFileSystem().openFolder(dir.path());
  ASSERT_NE(finder, nullptr);
  int seen = 0;
  while (finder->next()) {
    if (finder->name() == "locked") {
      ++seen;
      EXPECT_EQ(finder->openFolder(), nullptr);
      EXPECT_EQ(finder->openFolderError(), EACCES);
    } else if (finder->name() == "open") {
      ++seen;
      EXPECT_NE(finder->openFolder(), nullptr);
      // The error belongs to the latest openFolder() call. If "locked" is listed first, its EACCES
      // must not linger after this success.
      EXPECT_EQ(finder->openFolderError(), 0);
    }
  }
  platform::clearFileFaults();
  EXPECT_EQ(seen, 2);
  // Now the starting folder itself fails. There is no finder to ask for the reason then, only the
  // null result.
  platform::injectFileFault(platform::FileStep::Open, dir.path(), 1, EACCES);
  EXPECT_EQ(platform::localFileSystem().openFolder(dir.path()), nullptr);
  platform::clearFileFaults();
}

// A listing that fails part way (through the fault seam: after its first
// entries the next read of the folder fails) says so, however the folder was
// opened; one that reaches its end says nothing.
TEST(FileFinder, AListingThatFailsPartWaySaysWhy) {
  TempDir dir;
  fs::create_directories(dir.file("top/broken"));
  // Sixty files leave room for a listing to stop part way, which shows as a count below 60.
  for (int i = 0; i < 60; ++i)
    writeFile(dir.file("top/broken/program-file-number-" + std::to_string(i) + ".exe"), "x");
  auto listAll = [](platform::FileFinder& finder, int& error) {
    int count = 0;
    while (finder.next())
      if (!finder.isDots()) ++count;
    // next() returns false both at the end and on a failure, so only this question, asked after
    // the loop, tells them apart.
    error = finder.listingError();
    return count;
  };
  // Three routes to the same folder, because each may open it differently and each must report a
  // failed read.
  const struct {
    const char* label;
    std::function<std::unique_ptr<platform::FileFinder>(const std::string& top)> open;
  } ways[] = {
      {"opened by its path",
       [](const std::string& top) { return platform::localFileSystem().openFolder(top + "/broken"); }},
      {"met in a listing",
       [](const std::string& top) -> std::unique_ptr<platform::FileFinder> {
         // The parent is local and is destroyed on return, so the listing handed out has to work
         // without it.
         auto parent = platform::localFileSystem().openFolder(top);
         while (parent && parent->next())
           if (parent->name() == "broken") return parent->openFolder();
         return nullptr;
       }},
      {"opened later",
       [](const std::string& top) -> std::unique_ptr<platform::FileFinder> {
         auto parent = platform::localFileSystem().openFolder(top);
         while (parent && parent->next())
           if (parent->name() == "broken") {
             auto later = parent->laterFolder();
             bool passedOver = false;
             int error = 0;
             // Where no LaterFolder is given, the subfolder is opened at once instead.
             return later ? later->open(passedOver, error) : parent->openFolder();
           }
         return nullptr;
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.label);
    int error = -1;
    // The first pass runs with no fault armed. Its 60 files and error 0 show that the shortfall in
    // the second pass comes from the fault.
    auto whole = way.open(dir.file("top"));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(listAll(*whole, error), 60);
    EXPECT_EQ(error, 0);
    // The List step concerns reading the entries, not opening the folder, so way.open() still
    // succeeds and the failure shows only in the walk.
    platform::injectFileFault(platform::FileStep::List, "broken", 1, EIO);
    auto broken = way.open(dir.file("top"));
    ASSERT_NE(broken, nullptr);
    EXPECT_LT(listAll(*broken, error), 60);
    EXPECT_EQ(error, EIO);
    // Disarmed before the next route, whose first pass must see the whole folder.
    platform::clearFileFaults();
  }
}

// The processors a process may use, as taskset limits them (POSIX; the
// affinity of the calling thread is what a new worker inherits).
#ifndef _WIN32
TEST(Processors, UsableProcessorsFollowTheAffinity) {
  cpu_set_t previous;
  // Process id 0 means the calling thread. Its set is kept so that it can be put back at the end.
  ASSERT_EQ(sched_getaffinity(0, sizeof previous, &previous), 0);
  EXPECT_EQ(platform::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&previous)));
  // Finds a processor this thread may use, which need not be 0: under a limit to processors 4 to 7
  // it is 4. Asking for one outside the allowed set could be refused.
  int first = 0;
  while (!CPU_ISSET(first, &previous)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::usableProcessors(), 1u);
  // Without this, later tests and the threads they start would stay on one processor. The check
  // above is an EXPECT, so a failure there still gets here.
  ASSERT_EQ(sched_setaffinity(0, sizeof previous, &previous), 0);
}
#endif

// A Windows disk walked from outside lists its folders as Windows does, by
// the names in capitals, whatever order this file system keeps; so do the
// subfolders. (On Windows the order is the system's own.)
#ifndef _WIN32
TEST(FileFinder, TheWindowsOrderListsByTheNamesInCapitals) {
  TempDir dir;
  fs::create_directories(dir.file("sub"));
  for (const char* name : {"b.exe", "Zeta", "a.exe", "_x", "C.exe", "10", "9", "A.exe"})
    writeFile(dir.file(std::string("sub/") + name), "x");
  auto names = [](platform::FileFinder& f) {
    std::vector<std::string> out;
    while (f.next())
      if (!f.isDots()) out.push_back(f.name());
    return out;
  };
  // In capitals "_" comes after Z, so _x is last; compared as written it would stand before a.exe.
  // Names are compared as text, so 10 precedes 9. A.exe and a.exe are equal in capitals, and the
  // tie puts the capital first.
  const std::vector<std::string> expected = {"10", "9", "A.exe", "a.exe", "b.exe", "C.exe", "Zeta", "_x"};
  auto sub = platform::windowsOrderFileSystem().openFolder(dir.file("sub"));
  ASSERT_TRUE(sub);
  EXPECT_EQ(names(*sub), expected);
  auto top = platform::windowsOrderFileSystem().openFolder(dir.path());
  ASSERT_TRUE(top);
  // The empty body stops the listing on "sub", the entry that openFolder() then opens.
  while (top->next() && top->name() != "sub") {
  }
  auto child = top->openFolder();
  ASSERT_TRUE(child);
  EXPECT_EQ(names(*child), expected);
}
#endif

TEST(FileFinder, FindsOneFile) {
  TempDir dir;
  writeFile(dir.file("a.exe"), "a");
  platform::FoundFile f;
  ASSERT_TRUE(platform::localFileSystem().findFile(dir.file("a.exe"), f));
  EXPECT_EQ(f.name, "a.exe");
  EXPECT_EQ(f.path, dir.file("a.exe"));
  EXPECT_FALSE(f.isFolder);
  // Uses the same f again, so the second call must overwrite what the first left in isFolder.
  ASSERT_TRUE(platform::localFileSystem().findFile(dir.path(), f));
  EXPECT_TRUE(f.isFolder);
  // The text is taken whole as a path: " /s" is not split off as a switch, and no file has that
  // name.
  EXPECT_FALSE(platform::localFileSystem().findFile(dir.file("a.exe /s"), f));
}

// POSIX only: no registered applications.
#ifndef _WIN32
TEST(RegisteredApps, PosixListIsEmpty) {
  auto apps = platform::systemRegisteredApps();
  // Opening succeeds although there is nothing to list, and index 0 is already past the end, so a
  // caller's loop needs no special case on POSIX.
  ASSERT_TRUE(apps->open());
  std::string name;
  EXPECT_FALSE(apps->entryName(0, name));
  apps->close();
}

#endif  // _WIN32

TEST(SystemInfo, WindowsNames) {
  using V = platform::WindowsVersion;
  struct Case {
    V v;
    const char* name;
  };
  // Rows differ in few values to show what each decides. 5.1 with 0x200 is Home Edition, but
  // without the fourth value true no edition is added. In 10.0 the build decides: 19045 gives
  // Windows 10 and 22631 Windows 11. With 9 as the seventh value, Windows 7 and Windows 10 go
  // without an edition, while the servers keep theirs.
  const Case cases[] = {
      {{V::Win32s, 3, 1, false, 0, 0, 0}, "Microsoft Win32s"},
      {{V::Windows9x, 4, 0, true, 0, 0, 0}, "Windows 95"},
      {{V::Windows9x, 4, 10, true, 0, 0, 0}, "Windows 98"},
      {{V::Windows9x, 4, 90, true, 0, 0, 0}, "Windows Me"},
      {{V::Windows9x, 4, 20, true, 0, 0, 0}, ""},
      {{V::NT, 5, 1, true, 1, 0, 0}, "Windows XP Professional"},
      {{V::NT, 5, 1, true, 1, 0x200, 0}, "Windows XP Home Edition"},
      {{V::NT, 5, 1, false, 1, 0x200, 0}, "Windows XP"},
      {{V::NT, 5, 2, true, 1, 0, 9}, "Windows XP Professional x64 Edition"},
      {{V::NT, 5, 2, true, 3, 0, 9}, "Windows 2003 Server"},
      {{V::NT, 5, 0, true, 1, 0, 0}, "Windows 2000 Professional"},
      {{V::NT, 5, 0, true, 2, 0, 0}, "Windows 2000 Server"},
      {{V::NT, 4, 0, true, 1, 0, 0}, "Windows NT Workstation"},
      {{V::NT, 6, 0, true, 1, 0, 0}, "Windows Vista Professional"},
      {{V::NT, 6, 0, true, 3, 0, 0}, "Windows Server Longhorn Server"},
      {{V::NT, 6, 1, true, 1, 0, 0}, "Windows 7 Professional"},
      {{V::NT, 6, 1, true, 1, 0x200, 9}, "Windows 7"},
      {{V::NT, 6, 2, true, 3, 0, 9}, "Windows Server 2012 Server"},
      {{V::NT, 6, 3, true, 1, 0x200, 0}, "Windows 8.1 Home Edition"},
      {{V::NT, 10, 0, true, 1, 0, 9, 19045}, "Windows 10"},
      {{V::NT, 10, 0, true, 1, 0, 0, 22631}, "Windows 11 Professional"},
      {{V::NT, 10, 0, true, 3, 0, 9, 20348}, "Windows Server 2022 Server"},
      {{V::NT, 6, 4, true, 1, 0, 0}, " Professional"},
      {{V::NT, 11, 0, true, 1, 0, 9}, ""},
      {{V::Other, 5, 1, true, 1, 0, 0}, ""},
  };
  // Whole texts are compared. 6.4 has no name but still gets its edition, which leaves the leading
  // space in " Professional"; 11.0 with 9 gets neither and is empty.
  for (const Case& c : cases) EXPECT_EQ(platform::windowsOsName(c.v), c.name) << c.name;
  // The revision is written in small hex digits without prefix or leading zeros: 0xf06 gives f06,
  // and 0x0102 below gives 102.
  EXPECT_EQ(platform::windowsCpuName(0, 6, 0xf06), "Intel Pentinum Pro or Pentium II Revision f06");
  // The first value has no text here and 15 has no family name, so the number itself is written
  // and the space before it stays.
  EXPECT_EQ(platform::windowsCpuName(9, 15, 0x0102), " 15 Revision 102");
  EXPECT_EQ(platform::windowsCpuName(65535, 5, 0), "Other Pentinum Revision 0");
}

// POSIX only: /proc/cpuinfo and os-release.
#ifndef _WIN32
TEST(SystemInfo, LinuxDescriptions) {
  // The first "model name" line counts, and the tab at its end is cut off.
  EXPECT_EQ(platform::cpuNameFromCpuInfo(
                "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13\t\n"
                "model name\t: second\n"),
            "AMD EPYC 7B13");
  EXPECT_EQ(platform::cpuNameFromCpuInfo("processor : 0\nBogoMIPS : 50\n"), "");
  // PRETTY_NAME is taken and not NAME, though NAME comes first, and the quotes are removed.
  EXPECT_EQ(platform::osNameFromOsRelease(
                "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Single quotes are removed as well, and the tab inside the value becomes a space.
  EXPECT_EQ(platform::osNameFromOsRelease("PRETTY_NAME='Tab\there'\n"), "Tab here");
  EXPECT_EQ(platform::osNameFromOsRelease("PRETTY_NAME=Plain\n"), "Plain");
  // NAME is no substitute: without PRETTY_NAME the result is empty.
  EXPECT_EQ(platform::osNameFromOsRelease("NAME=x\n"), "");
  // This machine: texts fit in a cell.
  for (const std::string& s : {platform::cpuName(), platform::osName()}) {
    EXPECT_EQ(s.find('\t'), std::string::npos);
    EXPECT_EQ(s.find('\n'), std::string::npos);
  }
}

#endif  // _WIN32

TEST(Environment, Variables) {
  // A name used only by this test, so no real setting of the machine is changed.
  testing_support::setEnv("QV_PLATFORM_TEST", "/opt/x");
  std::string v;
  EXPECT_TRUE(platform::environmentVariable("QV_PLATFORM_TEST", v));
  EXPECT_EQ(v, "/opt/x");
  testing_support::unsetEnv("QV_PLATFORM_TEST");
  EXPECT_FALSE(platform::environmentVariable("QV_PLATFORM_TEST", v));
  // An empty name is answered with false, just like a variable that is not set.
  EXPECT_FALSE(platform::environmentVariable("", v));
}
