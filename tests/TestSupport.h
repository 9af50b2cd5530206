// Helpers of the tests: temporary folders, whole-file reads and writes, the
// program folder pointed at a temporary folder, running the command line.
#pragma once

#include <string>
#include <vector>

#include "core/ProgramContext.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // In the system's own form: with the native separator throughout.
  const std::string& path() const { return path_; }
  // path() + the native separator + `name`, whose "/" become native
  // separators too, as the system writes the paths it gives back.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// `path` with every "/" turned into the native separator: the form in which
// the system gives back a path that a test wrote with "/" (unchanged on
// POSIX).
std::string nativePath(std::string path);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool exists(const std::string& path);

// A fresh temporary program folder. context() reads its settings as start-up
// does; AppUtil's program folder (where the data files' standard folders
// CheckOut/IPT, TLS and RST lie) points there for the life of the object.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The program context of this folder, with the settings file as it is now.
  ProgramContext context() const { return ProgramContext::load(dir_.path()); }

 private:
  TempDir dir_;
  std::string previous_;
};

// Sets or removes an environment variable of this process (on Windows the
// one that the system's calls see as well).
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

// Skips a case whose subject exists only on POSIX systems (file modes, FIFOs,
// the mount table, tabs in file names), saying why.
#ifdef _WIN32
#define QUORVANTA_POSIX_ONLY(why) GTEST_SKIP() << "POSIX only: " << why
#else
#define QUORVANTA_POSIX_ONLY(why) \
  do {                            \
  } while (false)
#endif

// Lines joined with CR LF after each, as every data file ends its lines.
std::string crlf(const std::vector<std::string>& lines);

// Writes a scrambled checklist (the default key) of the cp949 `rows` to `path`.
void writeChecklist(const std::string& path, const std::vector<std::string>& rows);

// The cp949 form of a UTF-8 literal.
std::string ko(const std::string& utf8);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs quorvanta-cli with `args` (no shell involved); `input` is fed on stdin.
RunResult runCli(const std::vector<std::string>& args, const std::string& input = "");

}  // namespace testing_support
