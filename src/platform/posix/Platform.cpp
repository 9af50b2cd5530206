/*
 * Answers questions about the process and its system, and provides two locks built on flock.
 * InstanceLock places its file in the runtime folder under the given name, while FileLock locks
 * the path it is handed. Both constructors go through lockFile and turn its result into
 * `acquired_` and `error_`. The descriptor in each Handle holds the lock, so destroying the object
 * gives it up.
 */
#include "platform/Platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {

std::string executablePath() {
  char buffer[PATH_MAX];
  // readlink adds no ending zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  return std::string(buffer, static_cast<size_t>(n));
}

std::string computerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return buffer;
}

unsigned usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this thread may run on: when held to 4 of 16 the result is 4. The
  // fallback below may know no number and give 0, which max raises to 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string userName() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
      result->pw_name != nullptr)
    return result->pw_name;
  const char* env = std::getenv("USER");
  return env != nullptr ? env : "";
}

std::string errorText(int err) {
  char buffer[1024];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  std::string s = text != nullptr ? text : "";
  if (s.size() > 1024) s.resize(1024);
  return s;
}

std::string runtimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
  // The variable counts only if it names an existing folder by an absolute path.
  if (xdg != nullptr && *xdg == '/' && isDirectory(xdg)) {
    base = xdg;
  } else {
    base = "/tmp/quorvanta-" + std::to_string(static_cast<unsigned long>(geteuid()));
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return "/tmp";
    struct stat st;
    // Refuse a folder that another user planted in /tmp.
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return "/tmp";
  }
  return base;
}

namespace {

// An open file with an exclusive flock, or the error number that kept it
// from being taken (0: another holds it). The kernel drops the lock when the
// process ends, however it ends.
int lockFile(const std::string& path, mode_t mode, int& fd) {
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // The result is -1 when the lock is taken. `fd` stays open even when it is not, and the caller's
  // Handle closes it.
  return flock(fd, LOCK_EX | LOCK_NB) == 0 ? -1 : (errno == EWOULDBLOCK ? 0 : errno);
}

}  // namespace

struct InstanceLock::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

InstanceLock::InstanceLock(const std::string& name) {
  handle_ = std::make_unique<Handle>();
  const int result = lockFile(runtimeFolder() + "/" + name + ".lock", 0600, handle_->fd);
  acquired_ = result < 0;
  error_ = acquired_ ? 0 : result;
}

InstanceLock::~InstanceLock() = default;

struct FileLock::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

FileLock::FileLock(const std::string& path) {
  handle_ = std::make_unique<Handle>();
  const int result = lockFile(path, 0666, handle_->fd);
  acquired_ = result < 0;
  error_ = acquired_ ? 0 : result;
}

FileLock::~FileLock() = default;

}  // namespace platform
