/*
 * Does the file work of the platform layer on POSIX calls: saving by way of a temporary file,
 * clearing away what killed saves left, creating, removing and comparing files, and reading at an
 * offset. A save can write the locked stream that createTempBeside opens in the target's own
 * folder and then give it the target's name with replaceFile. That lock is what removeStaleTemps
 * tests before it deletes. Failures come back as errno numbers with 0 for success, or as false,
 * null or an empty result. Where fileFaultFires is asked first, a failure can be produced at that
 * step without the system call.
 */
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
#include "platform/FileHandle.h"
#include "platform/Path.h"

namespace platform {
namespace {

// A stream on the descriptor `fd` (open for reading and writing) that
// refuses every write, for the Write fault: fwrite fails and sets the
// stream's error.
std::FILE* refusingWrites(int fd) { return fdopen(fd, "rb"); }

}  // namespace

// The length 0 means from `from` to the end of the file. The call starts the writing but promises
// no durability, which takes syncStream, and it sees only bytes that have left the stream's own
// buffer.
void startWriteback(std::FILE* file, uint64_t from) {
#ifdef __linux__
  // Pages already on their way or clean are passed over.
  sync_file_range(fileno(file), static_cast<off_t>(from), 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)from;
#endif
}

namespace detail {

// `err` is written only on failure, and EIO stands in for an errno of 0 so that a failure never
// reads as success.
std::FILE* openStream(const std::string& path, const char* mode, int& err) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) err = errno != 0 ? errno : EIO;
  return f;
}

// fsync reaches what the kernel holds, so bytes still in the stream's buffer must be flushed
// before this call.
bool syncStream(std::FILE* file) { return fsync(fileno(file)) == 0; }

// rename replaces an existing `to` in one step but cannot cross file systems, hence temporaries
// made beside their target.
int renamePlain(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace detail

// Once the rename has succeeded the result is 0 whatever becomes of the folder sync, as the new
// file already stands under `to`.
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

// On success the caller owns both the open stream and the file named by `tempPath`; on failure
// `tempPath` is left as it was and no file stays behind.
std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err) {
  if (detail::fileFaultFires(FileStep::Create, target, err)) return nullptr;
  const std::string folder = path::folderOf(target);
  const std::string pattern = path::join(
      folder, path::tempNameFor(path::fileNameOf(target), std::string(path::kTempRandomLength, 'X')));
  // mkstemp writes the random letters over the X's in place, so it needs a writable copy ended by
  // a zero, which afterwards holds the real name.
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
  // The mask can be read only by setting it, so the old value goes straight back.
  umask(mask);
  struct stat st;
  // A replaced file keeps its permission bits. For a new one a mask of 022 gives 0666 & ~022 =
  // 0644.
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0666 & ~mask);
  int writeErr = 0;
  std::FILE* f =
      detail::fileFaultFires(FileStep::Write, target, writeErr) ? refusingWrites(fd) : fdopen(fd, "wb");
  // errno is saved first because close and unlink may change it.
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

// Returns the paths it removed. With `idleSeconds` 3600, a temporary last written 3599 seconds ago
// stays and one of 3600 seconds goes, if its lock is free.
std::vector<std::string> removeStaleTemps(const std::string& folder, const std::string& targetName,
                                          long long idleSeconds) {
  std::vector<std::string> removed;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return removed;
  const time_t now = time(nullptr);
  while (struct dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!path::isTempNameOf(name, targetName)) continue;
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a FIFO from stalling the walk.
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

std::vector<std::string> removeIdleEmptyFiles(const std::string& folder, const std::string& extension,
                                              long long idleSeconds) {
  std::vector<std::string> removed;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return removed;
  // The names are gathered first because each candidate is compared with the whole list below.
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) names.emplace_back(e->d_name);
  const time_t now = time(nullptr);
  for (const std::string& name : names) {
    if (!path::hasExtension(name, extension)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != 0 || now - st.st_mtime < idleSeconds)
      continue;
    // A temporary of this name may belong to a save under way, so its empty target is left alone.
    bool saving = false;
    for (const std::string& other : names) saving = saving || path::isTempNameOf(other, name);
    if (saving) continue;
    const std::string path = path::join(folder, name);
    if (removeFile(path) == 0) removed.push_back(path);
  }
  closedir(dir);
  return removed;
}

// O_EXCL makes a name that already exists fail with EEXIST, so an existing file is never opened or
// emptied.
int createNewFile(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Create, path, err)) return err;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  close(fd);
  return 0;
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

// Device and inode together identify a file, so hard links and symbolic links to it match. If
// either path cannot be looked up the answer is false.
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

// Only puts the current folder in front: "." and ".." stay, and the path need not exist.
std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
  return path.empty() ? std::string(buffer) : path::join(buffer, path);
}

void RandomAccessFile::adoptDescriptor(int fd, uint64_t size) {
  close();
  handle_ = std::make_unique<Handle>();
  handle_->fd = fd;
  handle_->size = size;
}

// The type is checked on the open descriptor, so the file judged is the file read. `fd` and `size`
// are set only on success.
int RandomAccessFile::Handle::open(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (opened < 0) return errno;
  struct stat st;
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(opened);
    return EINVAL;
  }
  fd = opened;
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

void RandomAccessFile::Handle::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// pread leaves the descriptor's position alone, so reads at different offsets do not disturb each
// other. The result may be less than `n`, and is 0 at the end of the file.
int64_t RandomAccessFile::Handle::readPiece(uint64_t offset, void* out, size_t n, int& err) const {
  for (;;) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) err = errno != 0 ? errno : EIO;
    return got;
  }
}

}  // namespace platform
