/*
 * Supplies real Windows program files to the tests from a few npm packages of fixed versions, kept
 * in a cache folder between runs. The first call of fixtures() runs load(), which fetches and
 * unpacks what the cache lacks and then lists the .exe, .dll and .com files; later calls get the
 * same result. file() builds a path inside one package from that result. Commands go through
 * run(), which on Windows starts nothing, so there the cache must be filled beforehand.
 */
#include "NpmFixtures.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
// POSIX leaves this declaration to the program. It is handed to the child, so that npm and tar see
// the same settings as the tests.
extern char** environ;
#endif

namespace npm_fixtures {

namespace {

namespace fs = std::filesystem;

struct Package {
  const char* name;
  const char* version;
};
const Package kPackages[] = {
    {"7zip-bin", "5.2.0"}, {"node-notifier", "10.0.1"}, {"electron-winstaller", "5.4.4"}};

// A variable that is set but empty counts as unset. With HOME=/root the folder is
// /root/.cache/quorvanta/npm-fixtures.
std::string cacheFolder() {
  if (const char* c = std::getenv("QUORVANTA_FIXTURE_CACHE"); c != nullptr && *c != '\0') return c;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.cache/quorvanta/npm-fixtures";
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Result load() {
  Result r;
  const std::string base = cacheFolder();
  std::error_code ec;
  fs::create_directories(base, ec);
  for (const Package& p : kPackages) {
    const std::string id = std::string(p.name) + "-" + p.version;
    const std::string unpacked = base + "/" + id;
    // package.json marks a package as complete, since the folder gets its final name only after
    // tar has succeeded.
    if (fs::exists(unpacked + "/package/package.json", ec)) continue;
    // Fetched and unpacked under names of this process, then renamed into
    // place: test programs running side by side never see half a package.
    const std::string tarball = base + "/" + id + ".tgz";
    const std::string mine = base + "/tmp-" + std::to_string(getpid());
    fs::create_directories(mine, ec);
    std::string out;
    if (!fs::exists(tarball, ec)) {
      const int rc = run({"npm", "pack", std::string(p.name) + "@" + p.version, "--pack-destination", mine,
                          "--fetch-retries=0", "--fetch-timeout=30000", "--silent"},
                         out);
      if (rc != 0 || !fs::exists(mine + "/" + id + ".tgz", ec)) {
        fs::remove_all(mine, ec);
        r.reason = "npm pack " + std::string(p.name) + "@" + p.version +
                   " failed (offline, or npm missing): real program files not available; " +
                   out.substr(0, 300);
        return r;
      }
      // The tarball stays in the cache, so a later run that has to unpack again needs no network.
      fs::rename(mine + "/" + id + ".tgz", tarball, ec);
    }
    const std::string staging = mine + "/" + id;
    fs::create_directories(staging, ec);
    const int rc = run({"tar", "xzf", tarball, "-C", staging}, out);
    if (rc == 0) fs::rename(staging, unpacked, ec);  // fails harmlessly when another process was first
    fs::remove_all(mine, ec);
    if (rc != 0) {
      r.reason = "cannot unpack " + tarball + ": " + out.substr(0, 300);
      return r;
    }
  }
  for (const Package& p : kPackages) {
    const std::string unpacked = base + "/" + p.name + "-" + p.version;
    // The error_code forms keep a missing or unreadable folder from throwing; on an error the
    // iterator becomes the end and the loop stops.
    for (auto it = fs::recursive_directory_iterator(unpacked, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string ext = lower(it->path().extension().string());
      if (ext == ".exe" || ext == ".dll" || ext == ".com") r.files.push_back(it->path().string());
    }
  }
  // Directory order is unspecified; sorting gives the tests the same order on each run.
  std::sort(r.files.begin(), r.files.end());
  r.folder = base;
  r.available = !r.files.empty();
  if (!r.available) r.reason = "no program files found in " + base;
  return r;
}

}  // namespace

const Result& fixtures() {
  // Loaded once per process, and a failure is kept as well: there is no second attempt to fetch.
  static const Result result = load();
  return result;
}

// Returns "" when the fixtures are unavailable or the package isn't in kPackages. Whether the file
// itself exists isn't checked.
std::string file(const std::string& package, const std::string& relative) {
  const Result& r = fixtures();
  if (!r.available) return "";
  for (const Package& p : kPackages)
    if (package == p.name) return r.folder + "/" + p.name + "-" + p.version + "/package/" + relative;
  return "";
}

#ifdef _WIN32
// The Windows build's tests run under Wine, without npm: they use the
// packages that the native test run unpacked into the cache.
int run(const std::vector<std::string>& argv, std::string& out) {
  out = "cannot start " + argv.at(0) + " from the Windows build (the native test run fetches the packages)";
  return -1;
}
#else
int run(const std::vector<std::string>& argv, std::string& out) {
  out.clear();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input comes from /dev/null, so a command that asks a question gets end of file and can't hang
  // the tests.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  // Both output streams go into the one pipe, so error messages end up in `out` too. The pipe's
  // own descriptors are closed only after they have been duplicated.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read loop would never see the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    out = std::string("cannot start ") + argv[0];
    return -1;
  }
  char buffer[8192];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  // Waits only after the pipe is drained; a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does it: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace npm_fixtures
