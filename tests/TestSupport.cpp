/*
 * Gives the tests their surroundings: scratch folders, a program folder pointed at one, raw file
 * access, environment variables and runs of the command line. TempHome builds on TempDir, and both
 * undo their work in their destructors. Failed file writes and runs that cannot start raise no
 * exception, while a scratch folder that cannot be made does.
 */
#include "TestSupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/MasterFile.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Process.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testing_support {

namespace {

// Native paths are UTF-8 on every system; std::filesystem takes them as u8
// strings (a plain string would be read in Windows' ANSI code page).
std::filesystem::path fsPath(const std::string& native) {
  return std::u8string(native.begin(), native.end());
}

std::string nativeOf(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

TempDir::TempDir() {
  const char* env = std::getenv("TMPDIR");
  std::error_code ec;
  // An empty TMPDIR counts as unset. Trailing separators are then dropped, "/tmp//" becoming
  // "/tmp", but a lone "/" stays.
  std::string base = env != nullptr && *env ? env : nativeOf(std::filesystem::temp_directory_path(ec));
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
#ifdef _WIN32
  // A folder named without its drive (the Linux side's TMPDIR under Wine)
  // gets the drive the system gives it, so that the test's paths are the
  // paths the program reports.
  base = platform::absolutePath(nativePath(base));
#endif
  // Shared by all objects of the process, so two folders made in the same clock tick still get
  // different names; the clock part keeps separate test processes apart.
  static std::atomic<unsigned> counter{0};
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = nativePath(base) + platform::path::separator() + "quorvanta-test-" +
                                  std::to_string(seed % 1000000007ULL) + "-" + std::to_string(counter++);
    const int err = platform::makeDirectory(candidate);
    if (err == 0) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another try, with the next counter value; other errors
    // would come back each time.
    if (err != EEXIST) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

std::string TempDir::file(const std::string& name) const {
  return path_ + platform::path::separator() + nativePath(name);
}

std::string nativePath(std::string path) {
  const char separator = platform::path::separator();
  if (separator != '/')
    for (char& c : path)
      if (c == '/') c = separator;
  return path;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away the folder's own write permission, which would stop the removal of
  // its content. Errors go to `ec`, since a destructor must not throw.
  std::filesystem::permissions(fsPath(path_), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(fsPath(path_), ec);
}

std::string readFile(const std::string& path) {
  std::string bytes;
  int err = 0;
  platform::readFile(path, bytes, err);
  return bytes;
}

void writeFile(const std::string& path, const std::string& data) {
  int err = 0;
  std::FILE* f = platform::openFile(path, "wb", err);
  if (f == nullptr) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

bool exists(const std::string& path) { return platform::pathExists(path); }

void setEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  // An empty value removes the variable here, whereas setenv on POSIX keeps it with an empty text.
  _putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unsetEnv(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

// The program folder is one setting for the whole process, so nested homes must end in reverse
// order for each to restore the right one.
TempHome::TempHome() : previous_(AppUtil::instance().appFolder()) {
  AppUtil::instance().setAppFolder(nativePath(dir_.path() + "/"));
}

TempHome::~TempHome() { AppUtil::instance().setAppFolder(previous_); }

std::string ko(const std::string& utf8) { return codepage::ko(utf8); }

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The rows go in unchecked between the section marks, and no rows gives an empty section. The
// whole text is scrambled in one go, marks included.
void writeChecklist(const std::string& path, const std::vector<std::string>& rows) {
  std::string plain = "#HEADER_START\r\n2026122301\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
  for (const std::string& row : rows) plain += row + "\r\n";
  plain += "#CHECKLIST_END\r\n";
  writeFile(path, MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey)));
}

RunResult runCli(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> all;
  all.push_back(QUORVANTA_CLI);
  all.insert(all.end(), args.begin(), args.end());
  platform::ProcessResult ran;
  RunResult result;
  // A program that could not be run leaves exitCode at -1 and both outputs empty.
  if (!platform::runProcess(all, input, ran)) return result;
  result.exitCode = ran.exitCode;
  result.out = std::move(ran.out);
  result.err = std::move(ran.err);
  return result;
}

}  // namespace testing_support
