// quorvanta-cli audit of a disk mounted from another PC: --pc-name and the
// like replace the running machine's values in the user row and the
// operating-system row; without them this machine's stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/MasterFile.h"
#include "platform/Platform.h"

using namespace testing_support;

namespace {

class AuditedMachineCli : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::setEnv("LC_ALL", "C.UTF-8");
    writeFile(home_.file("checklist.dat"), MasterFile::scramble(crlf({"#HEADER_START", "1", "#HEADER_END",
                                                                      "#CHECKLIST_START", "#CHECKLIST_END"}),
                                                                std::string(MasterFile::kDefaultKey)));
    std::filesystem::create_directories(home_.file("disk"));
  }
  RunResult audit(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"audit", "--home",    home_.path(),      "--group",
                                     "HQ",    "--pc-kind", "brand",           "--name",
                                     name,    "--root",    home_.file("disk")};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
  }
  // The lines of a saved audit file's section (without markers).
  std::vector<std::string> section(const std::string& file, const std::string& name) {
    const std::string text = readFile(home_.path() + "/CheckOut/IPT/" + file);
    const size_t start = text.find(name + "_START\r\n") + name.size() + 8;
    const size_t end = text.find(name + "_END\r\n");
    std::vector<std::string> lines;
    for (size_t pos = start; pos < end;) {
      const size_t crlf = text.find("\r\n", pos);
      lines.push_back(text.substr(pos, crlf - pos));
      pos = crlf + 2;
    }
    return lines;
  }
  std::string log() {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(home_.file("CheckOut/LOGS")))
      all += readFile(e.path().string());
    return all;
  }
  TempDir home_;
};

// The registry of the PC that runs the audit describes that PC, not the disk
// (under Windows its own entries would fill the other PC's "#KEYLIST").
TEST_F(AuditedMachineCli, ADiskOfAnotherPcGetsNoneOfThisPcsRegisteredApplications) {
  RunResult r = audit("disk", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(section("HQ_disk.ipt", "#KEYLIST").empty());
  EXPECT_NE(log().find(" - RegSearch : NO WINDOWS INSTALLATION ON THE AUDITED DISK\r\n"), std::string::npos)
      << log();
}

// A second audit of the same PC on the same day keeps the first one: it is
// saved under the next free name and says so; --overwrite replaces.
TEST_F(AuditedMachineCli, ASecondAuditOfTheSameNameKeepsTheFirst) {
  ASSERT_EQ(audit("same", {"--manage-no", "first"}).exitCode, 0);
  const std::string first = readFile(home_.file("CheckOut/IPT/HQ_same.ipt"));
  RunResult second = audit("same", {"--manage-no", "second"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(readFile(home_.file("CheckOut/IPT/HQ_same.ipt")), first);
  EXPECT_EQ(nativePath(second.out.substr(0, second.out.find('\n'))),
            home_.file("CheckOut/IPT/HQ_same_2.ipt"));
  EXPECT_NE(second.err.find("HQ_same_2.ipt(으)로 저장했습니다."), std::string::npos) << second.err;
  EXPECT_NE(section("HQ_same_2.ipt", "#USERINFO").front().find("\tsecond"), std::string::npos);
  ASSERT_EQ(audit("same", {"--manage-no", "third"}).exitCode, 0);
  EXPECT_TRUE(exists(home_.file("CheckOut/IPT/HQ_same_3.ipt")));

  RunResult replaced = audit("same", {"--manage-no", "fourth", "--overwrite"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_NE(section("HQ_same.ipt", "#USERINFO").front().find("\tfourth"), std::string::npos);
  EXPECT_FALSE(exists(home_.file("CheckOut/IPT/HQ_same_4.ipt")));
}

// Audits of one name at the same moment each keep a file of their own, under
// the name each reports.
TEST_F(AuditedMachineCli, AuditsOfOneNameAtOnceEachKeepTheirOwnFile) {
  constexpr int kRuns = 8;
  std::vector<RunResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i)
    runs.emplace_back([&, i] { results[i] = audit("once", {"--manage-no", "run" + std::to_string(i)}); });
  for (std::thread& t : runs) t.join();
  std::set<std::string> reported;
  for (int i = 0; i < kRuns; ++i) {
    ASSERT_EQ(results[i].exitCode, 0) << results[i].err;
    const std::string path = nativePath(results[i].out.substr(0, results[i].out.find('\n')));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("\trun" + std::to_string(i) + "\r\n"), std::string::npos) << path;
    reported.insert(path);
  }
  EXPECT_EQ(reported.size(), static_cast<size_t>(kRuns));
}

TEST_F(AuditedMachineCli, TheAuditedMachinesNamesGoIntoTheUserAndOsRows) {
  RunResult r = audit("other", {"--pc-name", "PC-07", "--user-name", "김철수", "--cpu-name", "Intel Core i5",
                                "--os-name", "Windows 7 Professional", "--manage-no", "A-113"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("audited machine: PC \"PC-07\" (--pc-name), user \"김철수\" (--user-name), processor "
                       "\"Intel Core i5\" (--cpu-name), OS \"Windows 7 Professional\" (--os-name), MANAGE_NO "
                       "\"A-113\" (--manage-no)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(
      section("HQ_other.ipt", "#USERINFO"),
      std::vector<std::string>{ko("HQ\tPC-07\t김철수\tIntel Core i5\tWindows 7 Professional\t0\tA-113")});
  const std::vector<std::string> sw = section("HQ_other.ipt", "#SWLIST");
  ASSERT_FALSE(sw.empty());
  EXPECT_EQ(
      sw[0].substr(0, sw[0].find_last_of('\t')),
      "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows 7 Professional\t" + AppUtil::osPrice("Windows 7 Professional"));
}

TEST_F(AuditedMachineCli, WithoutThemThisMachinesValuesStayAndTheDefaultNameFollowsThePcName) {
  RunResult r = audit("this", {"--cpu-name", "cpu X"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string pc = AppUtil::flattenLineBreaks(codepage::nativeToCp949(platform::computerName()));
  const std::vector<std::string> user = section("HQ_this.ipt", "#USERINFO");
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0].substr(0, 3 + pc.size() + 1), "HQ\t" + pc + "\t");
  EXPECT_NE(user[0].find("\tcpu X\t"), std::string::npos) << user[0];
  EXPECT_EQ(user[0].substr(user[0].size() - 2), "\t-");  // no MANAGE_NO
  EXPECT_NE(r.err.find("PC \"" + codepage::cp949ToTerminal(pc) + "\" (this machine)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("MANAGE_NO \"-\" (none)"), std::string::npos) << r.err;

  // Without --name the result name is the audited PC's name and today's date.
  std::vector<std::string> args = {"audit", "--home", home_.path(),       "--group",   "HQ",   "--pc-kind",
                                   "brand", "--root", home_.file("disk"), "--pc-name", "PC-07"};
  ASSERT_EQ(runCli(args).exitCode, 0);
  EXPECT_TRUE(exists(home_.path() + "/CheckOut/IPT/HQ_PC-07_" + AppUtil::dateStamp(false) + ".ipt"));
}

}  // namespace
