#include "platform/FileFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A listing of one folder through its descriptor, so that a folder renamed
// or replaced by a link meanwhile cannot lead the walk elsewhere.
std::unique_ptr<FileFinder> finderFor(int fd, const dev_t* device);

class PosixFinder : public FileFinder {
 public:
  PosixFinder(DIR* dir, dev_t device) : dir_(dir), fd_(dirfd(dir)), device_(device) {}
  ~PosixFinder() override { closedir(dir_); }

  bool next() override {
    errno = 0;
    struct dirent* e = readdir(dir_);
    if (e == nullptr) return false;
    name_ = e->d_name;
    statDone_ = false;
    type_ = e->d_type;
    if (type_ == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
          type_ = DT_DIR;
        else if (S_ISREG(st.st_mode))
          type_ = DT_REG;
        else if (S_ISLNK(st.st_mode))
          type_ = DT_LNK;
      }
    }
    return true;
  }

  const std::string& name() const override { return name_; }
  bool isDots() const override { return name_ == "." || name_ == ".."; }
  bool isFolder() const override { return type_ == DT_DIR; }
  bool isFile() const override { return type_ == DT_REG; }
  bool isCompressed() const override {
    fetchAttributes();
    return compressed_;
  }
  bool isTemporary() const override { return false; }
  bool isSystem() const override { return false; }

  std::unique_ptr<FileFinder> openFolder() override {
    if (type_ != DT_DIR || isDots()) return nullptr;
    // A folder on another device is another mounted file system: not walked.
    return finderFor(openat(fd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), &device_);
  }

 private:
  // The compressed attribute is asked for only when a caller wants it: most
  // entries of a walk never need more than their name and type.
  void fetchAttributes() const {
    if (statDone_) return;
    statDone_ = true;
    compressed_ = false;
    struct statx sx;
    if (statx(fd_, name_.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE,
              &sx) == 0)
      compressed_ = (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 &&
                    (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
  }

  DIR* dir_;
  int fd_;
  dev_t device_;
  std::string name_;
  unsigned char type_ = DT_UNKNOWN;
  mutable bool statDone_ = false;
  mutable bool compressed_ = false;
};

// The finder over an open folder `fd` (taken over; closed on failure), or
// nullptr when it does not open or, with `device`, lies on another device.
std::unique_ptr<FileFinder> finderFor(int fd, const dev_t* device) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || (device != nullptr && st.st_dev != *device)) {
    close(fd);
    return nullptr;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFinder>(dir, st.st_dev);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<FileFinder> openFolder(const std::string& folder) override {
    return finderFor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), nullptr);
  }

  bool findFile(const std::string& path, FoundFile& found) override {
    found = FoundFile();
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    found.name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    found.path = path;
    found.isFolder = S_ISDIR(st.st_mode);
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0)
      found.isCompressed = (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
    return true;
  }
};

}  // namespace

FileSystem& localFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace platform
