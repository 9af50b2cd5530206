/*
 * Builds the plain list sources for the update tests and puts them where an update looks. Sources
 * start as UTF-8 text with LF. One path runs them through the program's own publish command into
 * the web server's folder; the other converts and scrambles them here, straight into the program
 * folder. SetUp must have run before publishing, since it sets the output folder.
 */
#include "UpdateFixture.h"

#include <filesystem>

#include "core/MasterFile.h"

namespace testing_support {

namespace {

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& r : rows) text += r + "\n";
  return text;
}

// cp949 with CR LF from a UTF-8 source with LF.
std::string plain(const std::string& utf8) {
  // Converting first is fine: no cp949 trail byte equals LF, so the byte scan cannot split a
  // character. "a\n" becomes "a\r\n"; a source already holding CR LF would get a second CR.
  std::string cp949 = ko(utf8);
  std::string text;
  for (char c : cp949) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace

std::string checklistSource(const std::string& version, const std::vector<std::string>& rows) {
  return "#HEADER_START\n" + version + "\n#HEADER_END\n#CHECKLIST_START\n" + joined(rows) +
         "#CHECKLIST_END\n";
}

// The sub row is fixed, whatever rows are passed.
std::string packageSource(const std::string& version, const std::vector<std::string>& rows) {
  return "#HEADER_START\n" + version + "\n#HEADER_END\n#PACKAGE_START\n" + joined(rows) +
         "#PACKAGE_END\n#SUB_START\n1901\t-\t1000\t1001;1002;\n#SUB_END\n";
}

std::string filterSource(const std::string& version) {
  return "#HEADER_START\n" + version +
         "\n#HEADER_END\n#SWLIST_START\nMicrosoft Corporation\tWindows\t5\tcalc.exe\n#SWLIST_END\n";
}

std::string checklistRow(const std::string& id) {
  return id + "\tMaker Corp\tProduct " + id + "\t1\tp" + id + ".exe\tP" + id + ".EXE\t메이커\t제품" + id +
         "\t1000";
}

std::string packageRow(const std::string& id) { return id + "\tMaker\tSuite" + id + "\t1001;1002"; }

void UpdateFixture::SetUp() {
  keyfile_ = www_.path() + "/file/keyfile";
  std::filesystem::create_directories(keyfile_);
  server_ = std::make_unique<UpdateServer>(www_.path());
  ASSERT_TRUE(server_->running()) << "the test web server did not start";
}

// A failed ASSERT returns from this helper only; the calling test carries on unless it checks for
// fatal failures.
void UpdateFixture::publish(const std::string& checklist, const std::string& package,
                            const std::string& filter) {
  writeFile(sources_.file("checklist.txt"), checklist);
  writeFile(sources_.file("package.txt"), package);
  writeFile(sources_.file("filter.txt"), filter);
  RunResult r =
      runCli({"lists", "publish", sources_.path(), "-o", keyfile_, "--from-utf8", "--home", home_.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

void UpdateFixture::installLocal(const std::string& fileName, const std::string& utf8Source) {
  writeFile(home_.file(fileName),
            MasterFile::scramble(plain(utf8Source), std::string(MasterFile::kDefaultKey)));
}

}  // namespace testing_support
