#include "platform/Platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::string executablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  return std::string(buffer, static_cast<size_t>(n));
}

std::string computerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return buffer;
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

bool syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

int replaceFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  // Make the rename itself durable: sync the folder that holds both names.
  std::string folder = to;
  size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err) {
  size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0666 & ~mask);
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    err = errno;
    close(fd);
    unlink(buffer.data());
    return nullptr;
  }
  tempPath = buffer.data();
  err = 0;
  return f;
}

int removeFile(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

std::string runtimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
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

bool pathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int makeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

InstanceLock::InstanceLock(const std::string& name) {
  std::string path = runtimeFolder() + "/" + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  // The kernel drops the lock when the process ends, however it ends.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    acquired_ = true;
  } else {
    error_ = errno == EWOULDBLOCK ? 0 : errno;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
