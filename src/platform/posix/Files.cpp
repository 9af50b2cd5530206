#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/FileFaults.h"
#include "platform/Path.h"

namespace platform {
namespace {

bool writingMode(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
         std::strchr(mode, '+') != nullptr;
}

// A stream on the descriptor `fd` (open for reading and writing) that
// refuses every write, for the Write fault: fwrite fails and sets the
// stream's error.
std::FILE* refusingWrites(int fd) { return fdopen(fd, "rb"); }

}  // namespace

std::FILE* openFile(const std::string& path, const char* mode, int& err) {
  err = 0;
  if (detail::fileFaultFires(FileStep::Open, path, err)) {
    errno = err;
    return nullptr;
  }
  if (writingMode(mode) && detail::fileFaultFires(FileStep::OpenForWriting, path, err)) {
    errno = err;
    return nullptr;
  }
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) {
    err = errno != 0 ? errno : EIO;
    return nullptr;
  }
  int writeErr = 0;
  if (writingMode(mode) && detail::fileFaultFires(FileStep::Write, path, writeErr)) {
    // The file is made (or cut) as the mode says, then read-only from here.
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) err = errno != 0 ? errno : EIO;
  }
  return f;
}

bool readFile(const std::string& path, std::string& bytes, int& err) {
  bytes.clear();
  std::FILE* f = openFile(path, "rb", err);
  if (f == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  err = failed ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(f);
  if (failed) bytes.clear();
  return !failed;
}

bool syncFile(std::FILE* file) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Sync, "", err)) {
    errno = err;
    return false;
  }
  if (std::ferror(file) != 0) {
    if (errno == 0) errno = EIO;
    return false;
  }
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

int renameFile(const std::string& from, const std::string& to) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Rename, to, err)) return err;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int replaceFile(const std::string& from, const std::string& to) {
  int err = renameFile(from, to);
  if (err != 0) return err;
  // Make the rename itself durable: sync the folder that holds both names.
  std::string folder = path::folderOf(to);
  if (folder.empty()) folder = ".";
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err) {
  if (detail::fileFaultFires(FileStep::Create, target, err)) return nullptr;
  const std::string folder = path::folderOf(target);
  const std::string pattern = path::join(
      folder, path::tempNameFor(path::fileNameOf(target), std::string(path::kTempRandomLength, 'X')));
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  // Held while it is written: the clean-up of killed saves passes over a
  // file that some process holds locked.
  flock(fd, LOCK_EX | LOCK_NB);
  // mkstemp makes the file private; give it the mode a new file would get.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0666 & ~mask);
  int writeErr = 0;
  std::FILE* f =
      detail::fileFaultFires(FileStep::Write, target, writeErr) ? refusingWrites(fd) : fdopen(fd, "wb");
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

std::vector<std::string> removeStaleTemps(const std::string& folder, const std::string& targetName,
                                          long long idleSeconds) {
  std::vector<std::string> removed;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return removed;
  const time_t now = time(nullptr);
  while (struct dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!path::isTempNameOf(name, targetName)) continue;
    const int fd =
        openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A save that runs holds its file locked; a killed one held nothing.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= idleSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const std::string path = path::join(folder, name);
      if (removeFile(path) == 0) removed.push_back(path);
    }
    close(fd);
  }
  closedir(dir);
  return removed;
}

int removeFile(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Remove, path, err)) return err;
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

int makeDirectory(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::MakeDirectory, path, err)) return err;
  return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

bool pathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool sameFileAsAny(const std::string& a, const std::vector<std::string>& others) {
  struct stat x, y;
  if (stat(a.c_str(), &x) != 0) return false;
  for (const std::string& b : others)
    if (stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino) return true;
  return false;
}

bool fileSize(const std::string& path, uint64_t& size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size < 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
  return path.empty() ? std::string(buffer) : path::join(buffer, path);
}

struct RandomAccessFile::Handle {
  int fd = -1;
  uint64_t size = 0;
};

RandomAccessFile::RandomAccessFile() = default;
RandomAccessFile::~RandomAccessFile() { close(); }
RandomAccessFile::RandomAccessFile(RandomAccessFile&&) noexcept = default;
RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

void RandomAccessFile::adoptDescriptor(int fd, uint64_t size) {
  close();
  handle_ = std::make_unique<Handle>();
  handle_->fd = fd;
  handle_->size = size;
}

bool RandomAccessFile::open(const std::string& path) { return openRegular(path) == 0; }

int RandomAccessFile::openRegular(const std::string& path) {
  close();
  int err = 0;
  if (detail::fileFaultFires(FileStep::Open, path, err)) return err;
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return EINVAL;
  }
  handle_ = std::make_unique<Handle>();
  handle_->fd = fd;
  handle_->size = static_cast<uint64_t>(st.st_size);
  return 0;
}

void RandomAccessFile::close() {
  if (handle_ != nullptr && handle_->fd >= 0) ::close(handle_->fd);
  handle_.reset();
}

bool RandomAccessFile::isOpen() const { return handle_ != nullptr; }

uint64_t RandomAccessFile::size() const { return handle_ != nullptr ? handle_->size : 0; }

bool RandomAccessFile::readAt(uint64_t offset, void* out, size_t n) const {
  if (handle_ == nullptr) return false;
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = ::pread(handle_->fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // error, or the file shrank meanwhile
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

size_t RandomAccessFile::readUpTo(uint64_t offset, void* out, size_t n, int& err) const {
  err = 0;
  if (handle_ == nullptr) {
    err = EBADF;
    return 0;
  }
  auto* p = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(handle_->fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      err = errno != 0 ? errno : EIO;
      return 0;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace platform
