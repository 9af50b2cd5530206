// quorvanta-cli lists publish SRC_DIR -o OUT_DIR: the files of an update
// server. From the plain sources of the three master lists it writes the
// scrambled checklist.dat, package.dat and filter.dat and, last, ver.dat
// with their versions, so that a server never announces a list it lacks.
#include <cerrno>
#include <vector>

#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "data/ListSource.h"
#include "platform/Platform.h"
#include "update/MasterUpdate.h"

namespace cli {

namespace {

// The source of list `name` in `folder`: name.txt, else name without an
// extension. "" when there is neither.
std::string sourceOf(const std::string& folder, const std::string& name) {
  for (const std::string& candidate : {folder + "/" + name + ".txt", folder + "/" + name})
    if (platform::pathExists(candidate) && !platform::isDirectory(candidate)) return candidate;
  return "";
}

struct Prepared {
  std::string name;
  std::string plain;
  std::string version;
};

}  // namespace

void printFindings(const std::string& source, const listsource::PreparedList& list);

int runListsPublish(const Args& args, const ProgramContext& context) {
  if (args.positional().size() != 2 || !args.has("-o")) {
    std::fprintf(stderr, "quorvanta-cli lists publish: %s\n",
                 args.positional().size() < 2   ? "SRC_DIR is missing"
                 : args.positional().size() > 2 ? "one SRC_DIR at a time"
                                                : "-o OUT_DIR is missing");
    std::fprintf(stderr, "usage: quorvanta-cli lists publish SRC_DIR -o OUT_DIR [--from-utf8]\n");
    return kUsageError;
  }
  const std::string sourceFolder = args.positional()[1];
  const std::string target = args.value("-o");
  const bool fromUtf8 = args.has("--from-utf8");

  // ver.dat lists the versions in this order.
  Prepared lists[3] = {{"checklist", "", ""}, {"package", "", ""}, {"filter", "", ""}};
  bool ok = true;
  for (Prepared& list : lists) {
    const std::string source = sourceOf(sourceFolder, list.name);
    if (source.empty()) {
      message(codepage::ko("원본 파일이 없습니다: ") +
              codepage::nativeToCp949(sourceFolder + "/" + list.name + ".txt"));
      ok = false;
      continue;
    }
    std::string data;
    if (!readWholeFile(source, data)) {
      Logger::instance().write("LISTS PUBLISH READ FAIL : " + platform::errorText(errno));
      message(codepage::ko("파일을 읽을 수 없습니다: ") + codepage::nativeToCp949(source));
      ok = false;
      continue;
    }
    listsource::PreparedList prepared =
        listsource::prepare(data, fromUtf8, listsource::kindFromName(list.name));
    printFindings(source, prepared);
    if (!prepared.ok()) {
      ok = false;
      continue;
    }
    if (!isVersionText(prepared.version)) {
      message(codepage::nativeToCp949(source) +
              codepage::ko(": #HEADER의 Version이 비었거나 ver.dat에 쓸 수 없는 문자가 있습니다 (") +
              prepared.version + ")");
      ok = false;
      continue;
    }
    list.plain = std::move(prepared.plain);
    list.version = std::move(prepared.version);
  }
  if (!ok) return kFailure;

  if (!platform::isDirectory(target) && !AppUtil::createFolderPath(target)) {
    message(codepage::ko("폴더를 만들 수 없습니다: ") + codepage::nativeToCp949(target));
    return kFailure;
  }
  const std::string& key = context.masterKey;
  std::string versionLine;
  // A publish that stops part way puts back the lists it has written, so the
  // lists beside ver.dat are never newer than ver.dat says.
  struct Previous {
    std::string path;
    bool existed = false;
    std::string bytes;
  };
  std::vector<Previous> written;
  auto putBack = [&written] {
    for (const Previous& p : written) {
      if (p.existed)
        SafeFile::writeAll(p.path, p.bytes);
      else
        platform::removeFile(p.path);
    }
  };
  for (const Prepared& list : lists) {
    const std::string path = target + "/" + list.name + ".dat";
    Previous previous;
    previous.path = path;
    int readErr = 0;
    previous.existed = datainput::readWhole(path, previous.bytes, readErr);
    int err = SafeFile::writeAll(path, MasterFile::scramble(list.plain, key), datainput::maxFileBytes());
    if (err != 0) {
      putBack();
      Logger::instance().write("LISTS PUBLISH CREATE FAIL : " + datainput::failureText(err));
      message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(path) + " (" +
              datainput::failureText(err) + ")");
      return kFailure;
    }
    written.push_back(std::move(previous));
    versionLine += (versionLine.empty() ? "" : "|") + list.version;
  }
  const std::string verPath = target + "/ver.dat";
  int err = SafeFile::writeAll(verPath, versionLine + "\r\n");
  if (err != 0) {
    putBack();
    Logger::instance().write("LISTS PUBLISH CREATE FAIL : " + datainput::failureText(err));
    message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(verPath) + " (" +
            datainput::failureText(err) + ")");
    return kFailure;
  }
  out("ver.dat: " + versionLine + "\n");
  return kOk;
}

}  // namespace cli
