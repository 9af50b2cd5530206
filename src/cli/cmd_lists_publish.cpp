// quorvanta-cli lists publish SRC_DIR -o OUT_DIR: the files of an update
// server. From the plain sources of the three master lists it writes the
// scrambled checklist.dat, package.dat and filter.dat and, last, ver.dat
// with their versions, so that a server never announces a list it lacks.
#include <cerrno>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/PackageFile.h"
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


// A cp949 source with LF or CR LF line ends, with CR LF throughout. A byte
// 0x0A is never part of a double-byte character, so cutting there is safe.
std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    std::string_view line(text.data() + start, (lf == std::string::npos ? text.size() : lf) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line);
    out += "\r\n";
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return out;
}

struct Prepared {
  std::string name;
  std::string plain;
  std::string version;
};

// Loads the plain text as its kind of list; false (with the reasons shown)
// when it does not load, a row is refused, or its version cannot stand in
// ver.dat.
template <typename List>
bool check(const std::string& source, Prepared& list) {
  const std::string shown = codepage::nativeToCp949(source);
  StringList lines;
  MasterFile::linesOf(list.plain, lines);
  List loaded;
  LogCapture capture;
  bool ok = loaded.loadLines(lines, source);
  for (const auto& logLine : capture.lines()) {
    // A refused row: name its line in the source.
    size_t mark = logLine.find(" FALE : ");
    if (mark != std::string::npos && logLine.find("MULTI TABLE") == std::string::npos) {
      const std::string row = logLine.substr(mark + 8);
      int number = 0;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == row) {
          number = static_cast<int>(i) + 1;
          break;
        }
      }
      message(shown + ":" + std::to_string(number) + ": " + logLine);
      ok = false;
    } else if (logLine.find("MULTI TABLE") == std::string::npos) {
      message(shown + ": " + logLine);
    }
  }
  if (!ok) return false;
  list.version = loaded.version();
  if (!isVersionText(list.version)) {
    message(shown + codepage::ko(": #HEADER의 Version이 비었거나 ver.dat에 쓸 수 없는 문자가 있습니다 (") +
            list.version + ")");
    return false;
  }
  return true;
}

}  // namespace

int runListsPublish(const Args& args) {
  if (args.positional().size() != 2 || !args.has("-o")) {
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
    list.plain = fromUtf8 ? plainFromUtf8Source(data) : withCrLf(data);
    bool loaded = list.name == "checklist" ? check<ChecklistFile>(source, list)
                  : list.name == "package" ? check<PackageFile>(source, list)
                                           : check<FilterFile>(source, list);
    ok = ok && loaded;
  }
  if (!ok) return kFailure;

  if (!platform::isDirectory(target) && !AppUtil::createFolderPath(target)) {
    message(codepage::ko("폴더를 만들 수 없습니다: ") + codepage::nativeToCp949(target));
    return kFailure;
  }
  const std::string key = MasterFile::currentKey();
  std::string versionLine;
  for (const Prepared& list : lists) {
    const std::string path = target + "/" + list.name + ".dat";
    int err = SafeFile::writeAll(path, MasterFile::scramble(list.plain, key));
    if (err != 0) {
      Logger::instance().write("LISTS PUBLISH CREATE FAIL : " + platform::errorText(err));
      message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(path) + " (" +
              platform::errorText(err) + ")");
      return kFailure;
    }
    versionLine += (versionLine.empty() ? "" : "|") + list.version;
  }
  const std::string verPath = target + "/ver.dat";
  int err = SafeFile::writeAll(verPath, versionLine + "\r\n");
  if (err != 0) {
    Logger::instance().write("LISTS PUBLISH CREATE FAIL : " + platform::errorText(err));
    message(codepage::ko("파일을 만들 수 없습니다: ") + codepage::nativeToCp949(verPath) + " (" +
            platform::errorText(err) + ")");
    return kFailure;
  }
  out("ver.dat: " + versionLine + "\n");
  return kOk;
}

}  // namespace cli
