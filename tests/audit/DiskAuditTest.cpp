// An audit of a Windows disk mounted from another PC (`audit --root C:=DIR`):
// the disk's own registry hives give the registered applications, the
// environment their paths name, the operating system, the computer and the
// last user; the paths are written as that PC writes them. The hives are
// small real hive files written by HiveBuilder (checked against the system's
// hive library in the reader's tests).
#include <gtest/gtest.h>

#include <filesystem>

#include "HiveBuilder.h"
#include "PeBuilder.h"
#include "TestSupport.h"
#include "audit/DiskRegistry.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The paths count from the SOFTWARE hive's own root, so they carry no "SOFTWARE\" in front. This
// one ends in a backslash so that a program's key name can be appended to it directly.
const std::string kAppPaths = "Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::string kNt = "Microsoft\\Windows NT\\CurrentVersion";
const std::string kCv = "Microsoft\\Windows\\CurrentVersion";

// The SOFTWARE hive of a 64-bit Windows 10 whose program folder is C:\Program Files.
HiveBuilder software(const std::string& productName = "Windows 10 Pro", const std::string& build = "19045") {
  HiveBuilder b;
  b.setString(kNt, "ProductName", productName);
  b.setDword(kNt, "CurrentMajorVersionNumber", 10);
  b.setDword(kNt, "CurrentMinorVersionNumber", 0);
  b.setString(kNt, "CurrentBuildNumber", build);
  b.setString(kNt, "CurrentBuild", build);
  b.setString(kNt, "DisplayVersion", "22H2");
  b.setString(kNt, "EditionID", "Professional");
  b.setString(kNt, "InstallationType", "Client");
  b.setString(kNt, "SystemRoot", "C:\\WINDOWS");
  // Type 2 is REG_EXPAND_SZ: the text is stored with its variable unexpanded, and the reader has
  // to replace %SystemDrive% itself.
  b.setString(kNt + "\\ProfileList", "ProgramData", "%SystemDrive%\\ProgramData", 2);
  b.setString(kCv, "ProgramFilesDir", "C:\\Program Files");
  b.setString(kCv, "ProgramFilesDir (x86)", "C:\\Program Files (x86)");
  b.setString(kCv, "CommonFilesDir", "C:\\Program Files\\Common Files");
  // A key without values gives the hive a 32-bit view even in tests that register no 32-bit
  // application.
  b.key("WOW6432Node\\" + kCv);
  return b;
}

// A SYSTEM hive with two control sets that disagree about the computer's name. A reader that took
// the first set instead of the selected one would put OLD-NAME into the user row and fail the
// tests.
HiveBuilder system(const std::string& computer = "PC-07") {
  HiveBuilder b;
  // Current = 2 selects ControlSet002, so the values the tests expect are stored there.
  b.setDword("Select", "Current", 2);
  b.setString("ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", "OLD-NAME");
  b.setString("ControlSet002\\Control\\ComputerName\\ComputerName", "ComputerName", computer);
  b.setString("ControlSet002\\Control\\ProductOptions", "ProductType", "WinNT");
  b.setString("ControlSet002\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", "AMD64");
  // TOOLS refers to another variable, so it takes two steps: %TOOLS%\other becomes
  // %SystemDrive%\Tools\other, then C:\Tools\other.
  b.setString("ControlSet002\\Control\\Session Manager\\Environment", "TOOLS", "%SystemDrive%\\Tools", 2);
  return b;
}

// Each test starts with its own home folder and a disk that has no programs and no hives.
// program() and hives() have to fill the disk before audit() runs; section() and log() then read
// what the audit saved under the home folder.
class DiskAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("LC_ALL", "C.UTF-8");
    // Two products are known, but the tests put at most Rocket on the disk. A complete #SWLIST
    // therefore has two rows: the operating system and Rocket.
    writeChecklist(home_.file("checklist.dat"),
                   {"1001\tACME Corp\tRocket\t5\trocket.exe\tROCKET.EXE\tACME\tRocket 5\t1000",
                    "1002\tBeta Soft\tEditor\t2\tedit.exe\teditor.exe\tBeta\tEditor 2\t2000"});
    disk_ = home_.file("disk");
    // The config folder exists from the start, so that a test can write, replace or leave out
    // single hive files.
    fs::create_directories(disk_ + "/Windows/System32/config");
  }
  // Puts a program file with version information at a path relative to the disk, written with
  // forward slashes. Company, product and original name come back in the #KEYLIST rows, so they
  // differ from the file's own name where a test must tell them apart.
  void program(const std::string& relative, const std::string& company, const std::string& product,
               const std::string& original, const std::string& version = "1.0") {
    fs::create_directories(fs::path(disk_ + "/" + relative).parent_path());
    writeFile(disk_ + "/" + relative, pebuild::programFile(company, product, version, original));
  }
  // Saves both hives as they are at the time of the call; keys added to a builder afterwards do
  // not reach the disk.
  void hives(const HiveBuilder& sw, const HiveBuilder& sys) {
    writeFile(disk_ + "/Windows/System32/config/SOFTWARE", sw.bytes());
    writeFile(disk_ + "/Windows/System32/config/SYSTEM", sys.bytes());
  }
  // The result is saved as HQ_<name>.ipt. Each call in a test needs a name of its own, because a
  // second audit of the same name is saved under another file name and section() would read the
  // first one. --root is left to the caller, as the tests differ in whether they give a drive
  // letter.
  RunResult audit(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"audit", "--home", home_.path(), "--group",   "HQ", "--pc-kind",
                                     "brand", "--name", name,         "--threads", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
  }
  std::vector<std::string> section(const std::string& file, const std::string& name) {
    const std::string text = readFile(home_.path() + "/CheckOut/IPT/" + file);
    // The 8 is the length of "_START" and the line break, so the position is the first byte after
    // the marker line. Both markers must be in the file.
    const size_t start = text.find(name + "_START\r\n") + name.size() + 8;
    const size_t end = text.find(name + "_END\r\n");
    std::vector<std::string> lines;
    // An empty section has its end marker right at the start position, so the loop does not run
    // and the result is empty. Otherwise each step moves past one line break until it lands on the
    // end marker.
    for (size_t pos = start; pos < end;) {
      const size_t crlf = text.find("\r\n", pos);
      lines.push_back(text.substr(pos, crlf - pos));
      pos = crlf + 2;
    }
    return lines;
  }
  // Joins the logs of all audits made so far in this home folder, so a line found here may come
  // from an earlier audit of the same test.
  std::string log() {
    std::string all;
    // Before the first audit the folder may not exist, and a directory_iterator on a missing
    // folder throws.
    if (!fs::exists(home_.file("CheckOut/LOGS"))) return all;
    for (auto& e : fs::directory_iterator(home_.file("CheckOut/LOGS"))) all += readFile(e.path().string());
    return all;
  }
  TempDir home_;
  std::string disk_;
};

// App Paths of every form, each found or passed over as on the PC itself.
TEST_F(DiskAudit, TheDisksOwnRegisteredApplicationsWithThePathsAsThePcWritesThem) {
  program("Program Files/ACME/rocket.exe", "ACME Corp", "Rocket", "rocket.exe", "5.0");  // found by the walk
  // The file name and the original name differ on purpose: the expected row shows light.exe from
  // the version information and wixlight.exe from the disk.
  program("Program Files/WiX/wixlight.exe", "WiX", "Light", "light.exe");
  program("Tools/Wix Tools/wixcandle.exe", "WiX", "Candle", "candle.exe");
  program("Program Files (x86)/Sign/sign.exe", "Sign Co", "Sign", "sign.exe");
  program("Windows/notepad.exe", "Microsoft", "Notepad", "notepad.exe");
  program("Tools/Other/other.exe", "Other Co", "Other", "other.exe");
  HiveBuilder sw = software();
  // The empty value name is the key's default value, where App Paths keeps the program's path.
  sw.setString(kAppPaths + "wixcandle.exe", "", "\"C:\\Tools\\Wix Tools\\wixcandle.exe\"");  // quoted
  sw.setString(kAppPaths + "wixlight.exe", "", "%ProgramFiles%\\WiX\\wixlight.exe", 2);      // variable
  // The file exists on the disk, yet no row is expected for it: programs in the Windows folder are
  // passed over.
  sw.setString(kAppPaths + "notepad.exe", "", "C:\\WINDOWS\\notepad.exe");                   // Windows folder
  // Text with arguments behind the path is no file name and gives no row. The order proves it:
  // candle-args.exe sorts before other.exe, so if it counted, the Candle row would come first.
  sw.setString(kAppPaths + "candle-args.exe", "", "C:\\Tools\\Wix Tools\\wixcandle.exe -arch x64");
  sw.setString(kAppPaths + "rocket.exe", "", "C:\\Program Files\\ACME\\rocket.exe");  // recorded already
  // The registry's letter case differs from the disk's Sign/sign.exe, so the lookup has to ignore
  // case even where the mounted file system does not.
  sw.setString("WOW6432Node\\" + kAppPaths + "sign.exe", "",
               "%ProgramFiles(x86)%\\SIGN\\Sign.exe");                     // 32-bit
  sw.setString(kAppPaths + "other.exe", "", "%TOOLS%\\other\\other.exe");  // the system environment
  sw.setString(kAppPaths + "missing.exe", "", "C:\\Program Files\\Missing\\missing.exe");
  sw.setString(kAppPaths + "d-drive.exe", "", "D:\\Apps\\d.exe");       // a drive not given
  sw.setString(kAppPaths + "user.exe", "", "%USERPROFILE%\\user.exe");  // cannot be told offline
  // The hives are written after the last setString, as they are saved in the state they have now.
  hives(sw, system());

  RunResult r = audit("disk", {"--root", "C:=" + disk_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> sw0 = section("HQ_disk.ipt", "#SWLIST");
  ASSERT_EQ(sw0.size(), 2u);
  // The row's folder is SystemRoot as the hive spells it, C:\WINDOWS, although the folder on the
  // disk is named Windows. "Windows 10 Pro" is shortened to "Windows 10".
  EXPECT_EQ(sw0[0], "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 10\t0\tC:\\WINDOWS");
  EXPECT_EQ(sw0[1].substr(sw0[1].rfind('\t')), "\tC:\\Program Files\\ACME");
  // In the registry's order: the 64-bit key's names sorted, then the 32-bit
  // view's; the folder as the registry writes it, the name as on the disk.
  EXPECT_EQ(
      section("HQ_disk.ipt", "#KEYLIST"),
      (std::vector<std::string>{"Other Co\tOther\t1\tother.exe\tother.exe\tC:\\Tools\\other",
                                "WiX\tCandle\t1\tcandle.exe\twixcandle.exe\tC:\\Tools\\Wix Tools",
                                "WiX\tLight\t1\tlight.exe\twixlight.exe\tC:\\Program Files\\WiX",
                                "Sign Co\tSign\t1\tsign.exe\tsign.exe\tC:\\Program Files (x86)\\SIGN"}));
  // Neither the hives nor the options name a user or a processor, so both stay "-" instead of
  // taking the running machine's values.
  EXPECT_EQ(section("HQ_disk.ipt", "#USERINFO"),
            std::vector<std::string>{"HQ\tPC-07\t-\t-\tWindows 10\t0\t-"});
  EXPECT_NE(r.err.find("PC \"PC-07\" (the disk's registry)"), std::string::npos) << r.err;
  // The entries passed over above are no failure of the registry search, so the log has no
  // RegSearch line.
  EXPECT_EQ(log().find("RegSearch"), std::string::npos) << log();

  // Without the letter the paths stay this system's, and the registry's
  // paths are still found on the drive its Windows folder is on.
  r = audit("plain", {"--root", disk_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> keys = section("HQ_plain.ipt", "#KEYLIST");
  // The same four rows in the same order as with the letter; row 2 is Light, whose folder is now
  // the mounted one in this system's notation.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[2].substr(keys[2].rfind('\t') + 1),
            codepage::nativeToCp949(nativePath(disk_ + "/Program Files/WiX")));
  const std::vector<std::string> os = section("HQ_plain.ipt", "#SWLIST");
  ASSERT_FALSE(os.empty());
  // Here the folder has the disk's own spelling, Windows, and not the registry's WINDOWS.
  EXPECT_EQ(os[0].substr(os[0].rfind('\t') + 1), codepage::nativeToCp949(nativePath(disk_ + "/Windows")));
}

TEST_F(DiskAudit, AnOptionGivenWinsOverTheHive) {
  // Build 22631 makes this hive a Windows 11, and it names a last user, so each option below
  // competes with a different value on the disk.
  HiveBuilder sw = software("Windows 10 Pro", "22631");
  sw.setString(kCv + "\\Authentication\\LogonUI", "LastLoggedOnSAMUser", "PC-07\\kim");
  hives(sw, system());
  RunResult r = audit("named", {"--root", "C:=" + disk_, "--user-name", "lee", "--os-name", "Windows 7"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The user and the system come from the options. The computer's name was not given, so it still
  // comes from the SYSTEM hive.
  EXPECT_EQ(section("HQ_named.ipt", "#USERINFO"),
            std::vector<std::string>{"HQ\tPC-07\tlee\t-\tWindows 7\t0\t-"});
  // --os-name replaces the name alone; the Windows folder in the last column stays the hive's.
  EXPECT_EQ(section("HQ_named.ipt", "#SWLIST")[0], "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 7\t0\tC:\\WINDOWS");

  // Without them: Windows 11 by its build (its ProductName still says 10),
  // the last user without the computer's name.
  r = audit("hive", {"--root", "C:=" + disk_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // PC-07\kim is cut to kim, and build 22631 turns "Windows 10 Pro" into Windows 11.
  EXPECT_EQ(section("HQ_hive.ipt", "#USERINFO"),
            std::vector<std::string>{"HQ\tPC-07\tkim\t-\tWindows 11\t0\t-"});
}

// A missing or damaged SOFTWARE hive: the audit goes on without registered
// applications and says so; the computer name still comes from SYSTEM.
TEST_F(DiskAudit, AMissingOrDamagedHiveLeavesTheRegisteredApplicationsOut) {
  // Rocket is found by walking the disk, so its row must survive whatever happens to the hive.
  program("Program Files/ACME/rocket.exe", "ACME Corp", "Rocket", "rocket.exe", "5.0");
  std::string damaged = software().bytes();
  // A hive is a 4096-byte header and at least one page of the same size, so half of it still holds
  // the whole header. "junk" is then put where the bin's "hbin" signature belongs.
  damaged.resize(damaged.size() / 2);
  damaged.replace(4096, 4, "junk");
  // A null file means that no SOFTWARE hive is written. The logged text is also the source of the
  // message expected on the error output.
  struct Case {
    const char* label;
    const char* file;
    std::string bytes;
    std::string logged;
  };
  const std::string config = nativePath(disk_ + "/Windows/System32/config/SOFTWARE");
  // A hive of zero bytes is present, so it counts as damaged and not as missing.
  const Case cases[] = {
      {"missing", nullptr, "", "RegSearch : HIVE MISSING : " + codepage::nativeToCp949(config)},
      {"damaged", "SOFTWARE", damaged, "RegSearch : HIVE DAMAGED : " + codepage::nativeToCp949(config)},
      {"empty", "SOFTWARE", "", "RegSearch : HIVE DAMAGED : " + codepage::nativeToCp949(config)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the hive of the case before; in the first round there is none, which remove() accepts
    // without an error.
    fs::remove(disk_ + "/Windows/System32/config/SOFTWARE");
    writeFile(disk_ + "/Windows/System32/config/SYSTEM", system().bytes());
    if (c.file != nullptr) writeFile(disk_ + "/Windows/System32/config/" + c.file, c.bytes);
    const std::string name = "case" + std::to_string(n++);
    RunResult r = audit(name, {"--root", "C:=" + disk_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = "HQ_" + name + ".ipt";
    EXPECT_TRUE(section(file, "#KEYLIST").empty());
    // The operating-system row is kept even though its name is unknown; the other row is Rocket.
    EXPECT_EQ(section(file, "#SWLIST").size(), 2u);
    // Nine characters cover the group, a tab, the five of PC-07 and the next tab.
    EXPECT_EQ(section(file, "#USERINFO")[0].substr(0, 9), "HQ\tPC-07\t");
    EXPECT_NE(log().find(c.logged + "\r\n"), std::string::npos) << log();
    // The first 12 characters, "RegSearch : ", belong to the log; the terminal message has the
    // rest.
    EXPECT_NE(r.err.find("registered applications not read: " + c.logged.substr(12)), std::string::npos)
        << r.err;
    // Nothing came from a SOFTWARE hive: the system is not named, and not
    // said to be named by the disk.
    EXPECT_NE(r.err.find("OS \"-\" (not in the disk's registry)"), std::string::npos) << r.err;
  }
}

// Damage inside the SOFTWARE hive's cells, its header sound: reported as a
// damaged hive, and what was read before the damage still stands.
TEST_F(DiskAudit, DamageInsideTheHiveIsReportedAndWhatWasReadStands) {
  program("Tools/Wix Tools/wixcandle.exe", "WiX", "Candle", "candle.exe");
  program("Program Files/WiX/wixlight.exe", "WiX", "Light", "light.exe");
  HiveBuilder sw = software();
  sw.setString(kAppPaths + "wixcandle.exe", "", "C:\\Tools\\Wix Tools\\wixcandle.exe");
  sw.setString(kAppPaths + "wixlight.exe", "", "C:\\Program Files\\WiX\\wixlight.exe");
  // The positions below are taken from this intact hive. Each case damages a fresh copy of it, so
  // the damage does not add up.
  const std::string good = sw.bytes();
  const std::string apps = kAppPaths.substr(0, kAppPaths.size() - 1);
  // 0x1C in a key's record is the field with the offset of its subkey list.
  const size_t list = HiveBuilder::keyAt(good, apps) + 0x1C;
  const size_t light = HiveBuilder::keyAt(good, kAppPaths + "wixlight.exe");
  const size_t lightPath = HiveBuilder::valueAt(good, kAppPaths + "wixlight.exe", "");
  // The lookups return npos for a key or value that is not there, and replacing bytes at npos
  // would throw.
  ASSERT_NE(light, std::string::npos);
  ASSERT_NE(lightPath, std::string::npos);
  const std::string candleRow = "WiX\tCandle\t1\tcandle.exe\twixcandle.exe\tC:\\Tools\\Wix Tools";
  struct Case {
    const char* label;
    size_t at;
    std::string with;
    std::vector<std::string> keyList;
  };
  // The bytes F0 FF FF 7F are the little-endian offset 0x7FFFFFF0, far behind the end of this
  // small file. Without its list App Paths yields nothing. In the other two cases wixcandle sorts
  // before wixlight and has been read by the time the damage is met, so its row stands.
  const Case cases[] = {
      {"subkey list offset out of the file", list, std::string("\xF0\xFF\xFF\x7F", 4), {}},
      {"the second subkey not a key", light, "xx", {candleRow}},
      {"its path's data out of the file", lightPath + 8, std::string("\xF0\xFF\xFF\x7F", 4), {candleRow}},
  };
  const std::string config = nativePath(disk_ + "/Windows/System32/config/SOFTWARE");
  const std::string reported = "HIVE DAMAGED : " + codepage::nativeToCp949(config);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = good;
    // The new bytes replace the same number of old ones, so nothing moves and all other offsets
    // stay right. The header and its checksum are not touched.
    bytes.replace(c.at, c.with.size(), c.with);
    writeFile(disk_ + "/Windows/System32/config/SOFTWARE", bytes);
    writeFile(disk_ + "/Windows/System32/config/SYSTEM", system().bytes());
    const std::string name = "cells" + std::to_string(n++);
    const std::string line = "RegSearch : " + reported + "\r\n";
    // Counts the line instead of just looking for it: all cases log the same text into the same
    // home folder, so a plain search would be satisfied by the case before.
    auto logged = [&] {
      const std::string all = log();
      size_t count = 0;
      for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++count;
      return count;
    };
    // Has to be taken before the audit; in the first case there is no log yet and the count is 0.
    const size_t before = logged();
    RunResult r = audit(name, {"--root", "C:=" + disk_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = "HQ_" + name + ".ipt";
    EXPECT_EQ(section(file, "#KEYLIST"), c.keyList);
    EXPECT_EQ(section(file, "#USERINFO"), std::vector<std::string>{"HQ\tPC-07\t-\t-\tWindows 10\t0\t-"});
    // One report per audit, however far the reading went before it met the damage.
    EXPECT_EQ(logged(), before + 1) << log();
    EXPECT_NE(r.err.find("registered applications not read: " + reported), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("OS \"Windows 10\" (the disk's registry)"), std::string::npos) << r.err;
  }
}

TEST_F(DiskAudit, ADriveGivenTwiceOrWithoutAFolderIsRefused) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string message;
  };
  // Drive letters are compared without regard to case, so C: and c: are the same drive. The second
  // message repeats the argument "D:=" and adds its own colon.
  const Case cases[] = {
      {"twice", {"--root", "C:=" + disk_, "--root", "c:=" + disk_}, "drive C: is given twice"},
      {"no folder", {"--root", "D:="}, "--root D:=: no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunResult r = audit("refused", c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refused command ends before anything is saved, which is why both cases can use one name.
    EXPECT_FALSE(exists(home_.path() + "/CheckOut/IPT/HQ_refused.ipt"));
  }
}

// The operating system's name as an audit on that PC writes it, from the
// version values of the hives.
TEST(DiskRegistryNames, TheSystemIsNamedAsOnThePcItself) {
  // An empty text means that the value is left out of the hive. majorNumber adds the numeric
  // version 10.0, which Windows 10 and later have beside a CurrentVersion that stays at 6.3.
  struct Case {
    const char* label;
    std::string productName, currentVersion, build, edition, installation, productType, arch, suite;
    bool majorNumber;
    std::string expected;
  };
  // The build decides between 10 and 11: 19045 is Windows 10, while 22000 and 22631 are Windows 11
  // whatever ProductName says. Home editions are told by the edition "Core" or, for XP, by the
  // suite "Personal". Without version values ProductName is taken as it stands.
  const Case cases[] = {
      {"Windows 10, 64-bit", "Windows 10 Pro", "6.3", "19045", "Professional", "Client", "WinNT", "AMD64", "",
       true, "Windows 10"},
      {"Windows 11 (ProductName says 10)", "Windows 10 Pro", "6.3", "22631", "Professional", "Client",
       "WinNT", "AMD64", "", true, "Windows 11"},
      {"Windows 11 named so", "Windows 11 Pro", "6.3", "22000", "Professional", "Client", "WinNT", "AMD64",
       "", true, "Windows 11"},
      {"Windows 10 Home, 32-bit", "Windows 10 Home", "6.3", "19045", "Core", "Client", "WinNT", "x86", "",
       true, "Windows 10 Home Edition"},
      {"Windows XP", "Microsoft Windows XP", "5.1", "2600", "", "", "WinNT", "x86", "", false,
       "Windows XP Professional"},
      {"Windows XP Home", "Microsoft Windows XP", "5.1", "2600", "", "", "WinNT", "x86", "Personal", false,
       "Windows XP Home Edition"},
      {"Windows 7", "Windows 7 Professional", "6.1", "7601", "Professional", "Client", "WinNT", "AMD64", "",
       false, "Windows 7"},
      {"Windows Server 2019", "Windows Server 2019 Standard", "6.3", "17763", "ServerStandard", "Server",
       "ServerNT", "AMD64", "", true, "Windows Server 2019 Server"},
      {"no version values", "Windows Something", "", "", "", "", "", "", "", false, "Windows Something"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string config = dir.file("Windows/System32/config");
    fs::create_directories(config);
    HiveBuilder sw;
    sw.setString(kNt, "ProductName", c.productName);
    if (!c.currentVersion.empty()) sw.setString(kNt, "CurrentVersion", c.currentVersion);
    if (c.majorNumber) sw.setDword(kNt, "CurrentMajorVersionNumber", 10);
    if (c.majorNumber) sw.setDword(kNt, "CurrentMinorVersionNumber", 0);
    if (!c.build.empty()) sw.setString(kNt, "CurrentBuildNumber", c.build);
    if (!c.edition.empty()) sw.setString(kNt, "EditionID", c.edition);
    if (!c.installation.empty()) sw.setString(kNt, "InstallationType", c.installation);
    HiveBuilder sys;
    // These hives have no Select key, so the reader has to manage with ControlSet001 alone.
    if (!c.productType.empty())
      sys.setString("ControlSet001\\Control\\ProductOptions", "ProductType", c.productType);
    // Type 7 is REG_MULTI_SZ: each string ends with a UTF-16 zero and one more ends the list,
    // hence two zero bytes after the first string and four after the last.
    if (!c.suite.empty())
      sys.setBytes("ControlSet001\\Control\\ProductOptions", "ProductSuite", 7,
                   HiveBuilder::utf16("Terminal Server") + std::string(2, '\0') +
                       HiveBuilder::utf16(c.suite) + std::string(4, '\0'));
    if (!c.arch.empty())
      sys.setString("ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", c.arch);
    writeFile(config + "/SOFTWARE", sw.bytes());
    writeFile(config + "/system", sys.bytes());  // any letter case
    DiskRegistry registry;
    // load() is given the Windows folder itself, not the disk's root or the config folder.
    ASSERT_TRUE(registry.load(dir.file("Windows")));
    EXPECT_EQ(registry.osName(), c.expected);
  }
}

TEST(DiskRegistryNames, TheLastUserWithoutDomainWhereTheHiveTellsIt) {
  struct Case {
    const char* label;
    std::string key, name, value;
    std::string expected;
  };
  const std::string logon = kCv + "\\Authentication\\LogonUI";
  // Everything up to the backslash is dropped, whether it is a domain or the "." of a local
  // account. In the last case the Winlogon key exists but has no DefaultUserName, so the user is
  // empty.
  const Case cases[] = {
      {"local account", logon, "LastLoggedOnSAMUser", ".\\kim", "kim"},
      {"domain account", logon, "LastLoggedOnUser", "CORP\\lee", "lee"},
      {"older systems", kNt + "\\Winlogon", "DefaultUserName", "park", "park"},
      {"nobody", kNt + "\\Winlogon", "Shell", "explorer.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.file("Windows/System32/config"));
    HiveBuilder sw;
    sw.setString(c.key, c.name, c.value);
    writeFile(dir.file("Windows/System32/config/SOFTWARE"), sw.bytes());
    DiskRegistry registry;
    // Loading succeeds with the SOFTWARE hive alone; the absent SYSTEM hive just leaves its values
    // empty.
    ASSERT_TRUE(registry.load(dir.file("Windows")));
    EXPECT_EQ(registry.lastUser(), c.expected);
    EXPECT_EQ(registry.computerName(), "");  // no SYSTEM hive
  }
}

}  // namespace
