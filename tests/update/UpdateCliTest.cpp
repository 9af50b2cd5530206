/*
 * Runs the command line program end to end for its two list commands and checks exit codes, output
 * text and the files left on disk. The first fixture turns plain text sources into encoded lists
 * plus a ver.dat, then decodes the lists again to compare them line by line. The second installs
 * lists in a temporary home, serves others from a local server and runs the update between the
 * two. Within a test the runs share folders, so a later step often depends on what an earlier one
 * left there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UpdateFixture.h"
#include "core/MasterFile.h"

using namespace testing_support;

namespace {

// cp949 with CR LF from a UTF-8 source with LF, cut into lines as the decoder does.
StringList plainLines(const std::string& utf8) {
  // Going byte by byte is fine for cp949, whose two-byte characters never contain the value of a
  // line feed.
  std::string text;
  for (char c : ko(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  StringList lines;
  MasterFile::linesOf(text, lines);
  return lines;
}

// The check is non-fatal because gtest's ASSERT macros cannot be used in a function that returns a
// value; after a failed decode the caller still compares whatever lines came back.
StringList decoded(const std::string& path) {
  StringList lines;
  EXPECT_TRUE(MasterFile::decode(path, MasterFile::kDefaultKey, lines)) << path;
  return lines;
}

// Sources, output and home are separate temporary folders, so each test starts with nothing
// published. The file/keyfile part of the output path is not created here; the command has to make
// it.
class ListsPublish : public ::testing::Test {
 protected:
  // Korean output is compared with UTF-8 literals, so the locale is set before the program runs.
  void SetUp() override { testing_support::setEnv("LC_ALL", "C.UTF-8"); }
  RunResult publish(const std::string& source, bool fromUtf8) {
    std::vector<std::string> args = {"lists",  "publish",   source, "-o", out_.path() + "/file/keyfile",
                                     "--home", home_.path()};
    if (fromUtf8) args.push_back("--from-utf8");
    return runCli(args);
  }
  std::string published(const std::string& name) const { return out_.path() + "/file/keyfile/" + name; }
  TempDir home_;
  TempDir sources_;
  TempDir out_;
};

TEST_F(ListsPublish, TheSampleListsBecomeTheFilesOfAnUpdateServer) {
  const std::string lists = QUORVANTA_SOURCE_DIR "/lists";
  RunResult r = publish(lists, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string versions;
  for (const char* name : {"checklist", "package", "filter"}) {
    SCOPED_TRACE(name);
    StringList expected = plainLines(readFile(lists + "/" + name + ".txt"));
    EXPECT_EQ(decoded(published(std::string(name) + ".dat")), expected);
    // Must stop the test when it fails, since the next line reads the second element.
    ASSERT_GE(expected.size(), 2u);
    // The loop order fixes the order in ver.dat: checklist, package, filter, so c1, p1 and f1 give
    // c1|p1|f1.
    versions += (versions.empty() ? "" : "|") + expected[1];  // the line after #HEADER_START
  }
  EXPECT_EQ(readFile(published("ver.dat")), versions + "\r\n");
  EXPECT_EQ(r.out, "ver.dat: " + versions + "\n");
}

TEST_F(ListsPublish, PlainCp949SourcesWithLfAndNamesWithoutAnExtension) {
  // Without --from-utf8 the sources must already be cp949, hence ko() on each one. The LF line
  // ends still come out as CR LF, which is what plainLines expects.
  writeFile(sources_.file("checklist"), ko(checklistSource("c1", {checklistRow("1001")})));
  writeFile(sources_.file("package.txt"), ko(packageSource("p1", {packageRow("1901")})));
  writeFile(sources_.file("filter"), ko(filterSource("f1")));
  RunResult r = publish(sources_.path(), false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(decoded(published("checklist.dat")), plainLines(checklistSource("c1", {checklistRow("1001")})));
  EXPECT_EQ(readFile(published("ver.dat")), "c1|p1|f1\r\n");
}

TEST_F(ListsPublish, ABadSourceIsNamedAndNothingIsWritten) {
  struct Case {
    const char* label;
    std::string checklist;  // "" : the file is missing
    std::string message;    // a part of standard error
  } cases[] = {
      {"missing source", "", "checklist.txt"},
      {"damaged", "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n", "checklist.txt: CHECKLIST DAMAGED"},
      {"refused row", checklistSource("1", {checklistRow("1001"), "1002\tonly\tthree"}),
       "checklist.txt:6: CHECKLIST INSERT FALE : 1002\tonly\tthree"},
      {"version with a blank", checklistSource("1 2", {}), "(1 2)"},
      {"version with a bar", checklistSource("1|2", {}), "(1|2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Output and checklist from the previous case are cleared; otherwise the missing source case
    // would find an old file.
    std::filesystem::remove_all(out_.path() + "/file");
    std::filesystem::remove(sources_.file("checklist.txt"));
    if (!c.checklist.empty()) writeFile(sources_.file("checklist.txt"), c.checklist);
    writeFile(sources_.file("package.txt"), packageSource("1", {packageRow("1901")}));
    writeFile(sources_.file("filter.txt"), filterSource("1"));
    RunResult r = publish(sources_.path(), true);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(exists(published("ver.dat")));
    // The package source is valid, so its absence shows that one bad list holds back the good ones
    // too.
    EXPECT_FALSE(exists(published("package.dat")));
  }
}

TEST_F(ListsPublish, APublishThatStopsPartWayPutsBackWhatItWrote) {
  writeFile(sources_.file("checklist.txt"), checklistSource("1", {checklistRow("1001")}));
  writeFile(sources_.file("package.txt"), packageSource("1", {packageRow("1901")}));
  writeFile(sources_.file("filter.txt"), filterSource("1"));
  ASSERT_EQ(publish(sources_.path(), true).exitCode, 0);
  // Raw bytes are kept, not decoded lines, so the later comparison demands the identical file.
  const std::string checklistBefore = readFile(published("checklist.dat"));
  const std::string packageBefore = readFile(published("package.dat"));
  // Version 2 of every list; filter.dat cannot be replaced (a folder holds
  // its name), so the publish stops after the first two lists.
  writeFile(sources_.file("checklist.txt"), checklistSource("2", {checklistRow("1001")}));
  writeFile(sources_.file("package.txt"), packageSource("2", {packageRow("1901")}));
  writeFile(sources_.file("filter.txt"), filterSource("2"));
  std::filesystem::remove(published("filter.dat"));
  // The inner folder keeps filter.dat from being empty, so a plain remove cannot clear it out of
  // the way either.
  std::filesystem::create_directories(published("filter.dat/keep"));
  RunResult r = publish(sources_.path(), true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(readFile(published("ver.dat")), "1|1|1\r\n");
  EXPECT_EQ(readFile(published("checklist.dat")), checklistBefore);
  EXPECT_EQ(readFile(published("package.dat")), packageBefore);
}

// Here publish comes from the base fixture and takes the three list texts to serve; it does not
// run the publish command.
class UpdateCommand : public UpdateFixture {
 protected:
  void SetUp() override {
    testing_support::setEnv("LC_ALL", "C.UTF-8");
    // Overriding hides the base SetUp from gtest, so it has to be called explicitly.
    UpdateFixture::SetUp();
  }
  void installAll(const std::string& version) {
    installLocal("checklist.dat", checklistSource(version, {checklistRow("1001")}));
    installLocal("package.dat", packageSource(version, {packageRow("1901")}));
    installLocal("filter.dat", filterSource(version));
  }
  RunResult update(const std::string& url) {
    std::vector<std::string> args = {"update", "--home", home_.path()};
    // An empty url leaves the option out altogether, which is different from passing an empty
    // address.
    if (!url.empty()) {
      args.push_back("--base-url");
      args.push_back(url);
    }
    return runCli(args);
  }
};

TEST_F(UpdateCommand, NothingNewerAndAnUpdateWithItsReport) {
  installAll("5");
  publish(checklistSource("5", {checklistRow("1001")}), packageSource("5", {packageRow("1901")}),
          filterSource("5"));
  RunResult none = update(baseUrl());
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "업데이트 할 파일이 없습니다.\n");

  // The first run replaced nothing, so version 5 is still installed. Checklist and filter now move
  // to 6 while package stays at 5.
  publish(checklistSource("6", {checklistRow("1001"), checklistRow("1002")}),
          packageSource("5", {packageRow("1901")}), filterSource("6"));
  RunResult done = update(baseUrl());
  EXPECT_EQ(done.exitCode, 0) << done.err;
  // Only row 1002 is listed, as 1001 was already installed, and the unchanged package has no
  // section.
  EXPECT_EQ(done.out,
            "=== 체크리스트 버젼 : 6 ===\r\n메이커 제품1002 1\r\n======================================\r\n"
            "=== FILTER 버젼 : 6 ===\r\n");
  EXPECT_NE(done.err.find("업데이트를 완료했습니다...."), std::string::npos) << done.err;
  EXPECT_TRUE(exists(local("checklist.bak")));
  EXPECT_TRUE(exists(local("filter.bak")));
  EXPECT_FALSE(exists(local("package.bak")));
}

TEST_F(UpdateCommand, FailuresExitWithOne) {
  installAll("5");
  publish(checklistSource("6", {checklistRow("1001")}), packageSource("6", {packageRow("1901")}),
          filterSource("5"));
  // Removed after publishing, so the server still announces package version 6 but cannot deliver
  // the file. The checklist is updated all the same, and the exit code reports the partial
  // failure.
  std::filesystem::remove(served("package.dat"));
  RunResult partial = update(baseUrl());
  EXPECT_EQ(partial.exitCode, 1);
  EXPECT_EQ(partial.out,
            "=== 체크리스트 버젼 : 6 ===\r\n======================================\r\n"
            "========= PACKAGE 갱신실패 =========\r\n");
  EXPECT_NE(partial.err.find("PACKAGE DOWNLOAD FAIL"), std::string::npos) << partial.err;

  RunResult down =
      update("http://127.0.0.1:" + std::to_string(UpdateServer::unusedPort()) + "/file/keyfile/");
  EXPECT_EQ(down.exitCode, 1);
  EXPECT_NE(down.err.find("인터넷 연결 상태를 확인해 주세요."), std::string::npos) << down.err;
  // The download's reason comes before the message.
  EXPECT_LT(down.err.find("DOWNLOAD FAIL : ver.dat : "), down.err.find("인터넷 연결 상태를 확인해 주세요."))
      << down.err;

  // A bad option exits with 2, apart from the 1 of an update that was tried and failed.
  RunResult badOption = update("ftp://example.invalid/");
  EXPECT_EQ(badOption.exitCode, 2);
  EXPECT_NE(badOption.err.find("--base-url ftp://example.invalid/: not an http:// or https:// address"),
            std::string::npos)
      << badOption.err;

  // With no address on the command line the run ends with 1, not 2, and the error names UpdateURL.
  RunResult unset = update("");
  EXPECT_EQ(unset.exitCode, 1);
  EXPECT_NE(unset.err.find("UpdateURL"), std::string::npos) << unset.err;
}

}  // namespace
