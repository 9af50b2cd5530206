#include "platform/FileFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/FileFaults.h"

namespace platform {

namespace {

// Listings deeper than this below the folder a walk started in give their
// parent's handle back while they are open (and take it again through ".."
// when they close), so that a walk of any depth holds a few handles only
// and never runs into the limit of open files.
constexpr int kDepthKeepingHandles = 32;

class PosixFinder;

// The finder over an open folder `fd` (taken over; closed on failure), or
// nullptr when it does not open or, with `device`, lies on another device;
// `err` tells why (0: another device, which is not walked on purpose).
std::unique_ptr<PosixFinder> finderFor(int fd, const dev_t* device, PosixFinder* parent, int& err);

// A listing of one folder through its descriptor, so that a folder renamed
// or replaced by a link meanwhile cannot lead the walk elsewhere. The names
// and types are read at once and the directory stream is closed again: a
// stream holds a buffer of tens of kilobytes, and a deep walk holds one
// listing per level.
class PosixFinder : public FileFinder {
 public:
  struct Entry {
    std::string name;
    unsigned char type;
  };

  PosixFinder(int fd, const struct stat& st, std::vector<Entry> entries, PosixFinder* parent)
      : fd_(fd),
        device_(st.st_dev),
        inode_(st.st_ino),
        entries_(std::move(entries)),
        parent_(parent),
        depth_(parent == nullptr ? 0 : parent->depth_ + 1) {
    if (parent_ != nullptr) parent_->child_ = this;
  }

  ~PosixFinder() override {
    if (child_ != nullptr) child_->parent_ = nullptr;
    if (parent_ != nullptr) {
      parent_->child_ = nullptr;
      if (parent_->fd_ < 0 && !parent_->lost_) {
        if (fd_ >= 0)
          parent_->takeHandleBackFrom(fd_);
        else
          parent_->lost_ = true;
      }
    }
    if (fd_ >= 0) close(fd_);
  }

  bool next() override {
    if (++at_ >= entries_.size()) {
      at_ = entries_.size();
      return false;
    }
    const Entry& e = entries_[at_];
    statDone_ = false;
    type_ = e.type;
    if (type_ == DT_UNKNOWN && fd_ >= 0) {
      struct stat st;
      if (fstatat(fd_, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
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

  const std::string& name() const override { return entries_[at_].name; }
  bool isDots() const override { return name() == "." || name() == ".."; }
  bool isFolder() const override { return type_ == DT_DIR; }
  bool isFile() const override { return type_ == DT_REG; }
  bool isCompressed() const override {
    fetchAttributes();
    return compressed_;
  }
  bool isTemporary() const override { return false; }
  bool isSystem() const override { return false; }

  std::unique_ptr<FileFinder> openFolder() override {
    openError_ = 0;
    if (type_ != DT_DIR || isDots()) return nullptr;
    if (fd_ < 0) {
      openError_ = ESTALE;  // the folder went away while a subfolder was walked
      return nullptr;
    }
    // The file layer's fault seam sees the folder's name (the listing keeps
    // no full path).
    int faultErr = 0;
    int fd = -1;
    if (detail::fileFaultFires(FileStep::Open, name(), faultErr))
      errno = faultErr;
    else
      fd = openat(fd_, name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // A link (ELOOP) or no folder any more (ENOTDIR) is no folder to walk.
      openError_ = errno == ELOOP || errno == ENOTDIR ? 0 : errno;
      return nullptr;
    }
    // A folder on another device is another mounted file system: not walked.
    int err = 0;
    auto child = finderFor(fd, &device_, this, err);
    if (!child) {
      openError_ = err;
      return nullptr;
    }
    if (child->depth_ > kDepthKeepingHandles) {
      close(fd_);
      fd_ = -1;
    }
    return child;
  }

  int openFolderError() const override { return openError_; }

  std::string openablePath(const std::string& fullPath) const override {
    // A path of PATH_MAX bytes or more opens through the folder's handle.
    if (fullPath.size() < PATH_MAX || fd_ < 0) return fullPath;
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name();
  }

 private:
  // The child listing over `childFd` closes: this listing's handle is opened
  // again as the child's "..", if that is still this folder.
  void takeHandleBackFrom(int childFd) {
    const int fd = openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) {
      fd_ = fd;
      return;
    }
    if (fd >= 0) close(fd);
    lost_ = true;
  }

  // The compressed attribute is asked for only when a caller wants it: most
  // entries of a walk never need more than their name and type.
  void fetchAttributes() const {
    if (statDone_) return;
    statDone_ = true;
    compressed_ = false;
    if (fd_ < 0) return;
    struct statx sx;
    if (statx(fd_, name().c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE,
              &sx) == 0)
      compressed_ = (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 &&
                    (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
  }

  int fd_;
  dev_t device_;
  ino_t inode_;
  std::vector<Entry> entries_;
  size_t at_ = static_cast<size_t>(-1);
  PosixFinder* parent_;
  PosixFinder* child_ = nullptr;
  int depth_;
  bool lost_ = false;
  int openError_ = 0;
  unsigned char type_ = DT_UNKNOWN;
  mutable bool statDone_ = false;
  mutable bool compressed_ = false;
};

std::unique_ptr<PosixFinder> finderFor(int fd, const dev_t* device, PosixFinder* parent, int& err) {
  err = 0;
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = errno;
    close(fd);
    return nullptr;
  }
  if (device != nullptr && st.st_dev != *device) {
    close(fd);
    return nullptr;
  }
  // The stream reads through a second handle and takes it along when it
  // closes; `fd` stays for opening the entries.
  const int listing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (dir == nullptr) {
    err = errno;
    if (listing >= 0) close(listing);
    close(fd);
    return nullptr;
  }
  std::vector<PosixFinder::Entry> entries;
  for (;;) {
    errno = 0;
    struct dirent* e = readdir(dir);
    if (e == nullptr) break;  // the end, or a failure part way: the rest is skipped
    entries.push_back({e->d_name, e->d_type});
  }
  closedir(dir);
  return std::make_unique<PosixFinder>(fd, st, std::move(entries), parent);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<FileFinder> openFolder(const std::string& folder) override {
    int err = 0;
    if (detail::fileFaultFires(FileStep::Open, folder, err)) return nullptr;
    return finderFor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), nullptr, nullptr, err);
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
