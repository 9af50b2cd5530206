#include "platform/FileFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileFaults.h"
#include "platform/Files.h"

namespace platform {

namespace {

// Listings deeper than this below the folder a walk started in give their
// parent's handle back while they are open (and take it again through ".."
// when they close), so that a walk of any depth holds a few handles only
// and never runs into the limit of open files. Listings up to this depth
// borrow nothing of their parent: a walk on several threads opens them.
constexpr int kDepthKeepingHandles = 32;

// What one look at an open handle tells (one statx on the handle).
struct HandleFacts {
  dev_t device = 0;
  ino_t inode = 0;
  unsigned mode = 0;
  uint64_t size = 0;
  bool compressed = false;
};

bool compressedIn(const struct statx& sx) {
  return (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 &&
         (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
}

// False with errno set when the handle cannot be examined.
bool factsOf(int fd, HandleFacts& facts) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_SIZE,
            &sx) != 0)
    return false;
  facts.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  facts.inode = sx.stx_ino;
  facts.mode = sx.stx_mode;
  facts.size = sx.stx_size;
  facts.compressed = compressedIn(sx);
  return true;
}

// A listing of one folder through its descriptor, so that a folder renamed
// or replaced by a link meanwhile cannot lead the walk elsewhere. The names
// and types are read with the first next(), straight from the descriptor
// (no directory stream, which would hold a second descriptor and a buffer of
// tens of kilobytes per level of a deep walk). Per folder the walk makes five
// system calls: open, one look at the handle, two reads of the entries (the
// second finds the end) and the close.
// The order in which Windows lists a folder of its own disks: by the names
// in capitals (the case of ASCII letters ignored, other characters by their
// code), the same name in another case after.
template <typename E>
void sortAsWindowsLists(std::vector<E>& entries) {
  auto capitals = [](const std::string& name) {
    std::string out = name;
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const E& a, const E& b) {
    const std::string x = capitals(a.name), y = capitals(b.name);
    return x != y ? x < y : a.name < b.name;
  });
}

class PosixFinder : public FileFinder {
 public:
  struct Entry {
    std::string name;
    unsigned char type;
  };

  // `parent`: the listing whose handle this one may borrow, if any. `name`:
  // the folder's name (its path for a listing opened by path), for the
  // fault seam.
  PosixFinder(int fd, const HandleFacts& facts, PosixFinder* parent, int depth, const std::string& name)
      : fd_(fd), device_(facts.device), inode_(facts.inode), parent_(parent), depth_(depth) {
    detail::fileFaultFires(FileStep::List, name, listFault_);
    if (parent_ != nullptr) parent_->child_ = this;
  }

  ~PosixFinder() override {
    dropPrepared();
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
    if (fd_ >= 0 && !lent_) close(fd_);
  }

  bool next() override {
    if (!listed_) list();
    dropPrepared();
    if (++at_ >= entries_.size()) {
      at_ = entries_.size();
      return false;
    }
    const Entry& e = entries_[at_];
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
    prepare();
    return compressed_;
  }
  bool isTemporary() const override { return false; }
  bool isSystem() const override { return false; }

  std::unique_ptr<FileFinder> openFolder() override {
    if (type_ != DT_DIR || isDots()) {
      openError_ = 0;
      return nullptr;
    }
    prepare();
    if (!preparedFolder_) return nullptr;
    if (preparedFolder_->depth_ > kDepthKeepingHandles) {
      close(fd_);
      fd_ = -1;
    }
    return std::move(preparedFolder_);
  }

  int openFolderError() const override { return openError_; }
  int listingError() const override { return at_ >= entries_.size() ? listError_ : 0; }

  bool childrenAreIndependent() const override { return depth_ + 1 <= kDepthKeepingHandles; }

  std::unique_ptr<LaterFolder> laterFolder() override;

  std::string openablePath(const std::string& fullPath) const override {
    // A path of PATH_MAX bytes or more opens through the folder's handle.
    if (fullPath.size() < PATH_MAX || fd_ < 0) return fullPath;
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name();
  }

  bool opensFiles() const override { return true; }

  bool openFile(RandomAccessFile& file) override {
    if (type_ != DT_REG) return false;
    prepare();
    if (preparedFile_ < 0) return false;
    file.adoptDescriptor(preparedFile_, preparedSize_);
    preparedFile_ = -1;
    return true;
  }

 private:
  void list() {
    listed_ = true;
    if (fd_ < 0) return;
    // The end, or a failure part way: the rest cannot be had, and
    // listingError() tells why.
    thread_local std::vector<char> buffer(32 * 1024);
    for (int call = 0;; ++call) {
      // An armed List fault reads a few entries first, then fails.
      const size_t room = listFault_ != 0 && call == 0 ? 512 : buffer.size();
      const ssize_t got =
          listFault_ != 0 && call > 0 ? (errno = listFault_, -1) : getdents64(fd_, buffer.data(), room);
      if (got < 0) listError_ = errno != 0 ? errno : EIO;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
        entries_.push_back({e->d_name, e->d_type});
        at += e->d_reclen;
      }
    }
    if (windowsOrder_) sortAsWindowsLists(entries_);
  }

  // The current entry opened once for all that is asked of it: a folder as
  // the listing that openFolder() hands out, a regular file as the handle
  // that openFile() hands out; the compressed attribute comes with the look
  // at the open handle. Anything else is looked at by name.
  void prepare() const {
    if (prepared_) return;
    prepared_ = true;
    compressed_ = false;
    openError_ = 0;
    if (fd_ < 0) {
      if (type_ == DT_DIR) openError_ = ESTALE;  // the folder went away while a subfolder was walked
      return;
    }
    if (type_ == DT_DIR && !isDots()) {
      prepareFolder();
    } else if (type_ == DT_REG) {
      prepareFile();
    } else {
      lookByName();
    }
  }

  void prepareFolder() const {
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
      return;
    }
    HandleFacts facts;
    if (!factsOf(fd, facts)) {
      openError_ = errno;
      close(fd);
      return;
    }
    compressed_ = facts.compressed;
    // A folder on another device is another mounted file system: not walked.
    if (facts.device != device_) {
      close(fd);
      return;
    }
    const int depth = depth_ + 1;
    auto* self = const_cast<PosixFinder*>(this);
    preparedFolder_ = std::make_unique<PosixFinder>(fd, facts, depth > kDepthKeepingHandles ? self : nullptr,
                                                    depth, name());
    preparedFolder_->windowsOrder_ = windowsOrder_;
  }

 public:
  // Opens the folder `name` below the folder `parentFd` on `device` as a
  // listing at `depth`, as prepareFolder() does; on nullptr `compressed` and
  // `error` tell why.
  static std::unique_ptr<PosixFinder> openBelow(int parentFd, dev_t device, const std::string& name,
                                                int depth, bool& compressed, int& error) {
    compressed = false;
    error = 0;
    int faultErr = 0;
    int fd = -1;
    if (detail::fileFaultFires(FileStep::Open, name, faultErr))
      errno = faultErr;
    else
      fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = errno == ELOOP || errno == ENOTDIR ? 0 : errno;
      return nullptr;
    }
    HandleFacts facts;
    if (!factsOf(fd, facts)) {
      error = errno;
      close(fd);
      return nullptr;
    }
    compressed = facts.compressed;
    if (compressed || facts.device != device) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFinder>(fd, facts, nullptr, depth, name);
  }

 private:
  void prepareFile() const {
    int faultErr = 0;
    int fd = -1;
    if (!detail::fileFaultFires(FileStep::Open, name(), faultErr))
      fd = openat(fd_, name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    HandleFacts facts;
    if (fd >= 0 && factsOf(fd, facts) && S_ISREG(facts.mode)) {
      compressed_ = facts.compressed;
      preparedFile_ = fd;
      preparedSize_ = facts.size;
      return;
    }
    if (fd >= 0) close(fd);
    lookByName();
  }

  void lookByName() const {
    struct statx sx;
    if (statx(fd_, name().c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE,
              &sx) == 0)
      compressed_ = compressedIn(sx);
  }

  void dropPrepared() {
    prepared_ = false;
    preparedFolder_.reset();
    if (preparedFile_ >= 0) close(preparedFile_);
    preparedFile_ = -1;
  }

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

  friend class PosixLaterFolder;
  friend class PosixFileSystem;
  bool windowsOrder_ = false;  // entries by their names in capitals

  int fd_;
  // fd_ once subfolders to be opened later hold it too: it closes with the
  // last of them.
  std::shared_ptr<const int> lent_;
  dev_t device_;
  ino_t inode_;
  std::vector<Entry> entries_;
  bool listed_ = false;
  size_t at_ = static_cast<size_t>(-1);
  PosixFinder* parent_;
  PosixFinder* child_ = nullptr;
  int depth_;
  int listFault_ = 0;
  int listError_ = 0;
  bool lost_ = false;
  unsigned char type_ = DT_UNKNOWN;
  mutable int openError_ = 0;
  mutable bool prepared_ = false;
  mutable bool compressed_ = false;
  mutable std::unique_ptr<PosixFinder> preparedFolder_;
  mutable int preparedFile_ = -1;
  mutable uint64_t preparedSize_ = 0;
};

class PosixLaterFolder : public LaterFolder {
 public:
  PosixLaterFolder(std::shared_ptr<const int> parent, dev_t device, std::string name, int depth,
                   bool windowsOrder)
      : parent_(std::move(parent)),
        device_(device),
        name_(std::move(name)),
        depth_(depth),
        windowsOrder_(windowsOrder) {}

  std::unique_ptr<FileFinder> open(bool& passedOver, int& error) override {
    passedOver = false;
    error = 0;
    if (!parent_) return nullptr;
    bool compressed = false;
    auto finder = PosixFinder::openBelow(*parent_, device_, name_, depth_, compressed, error);
    if (finder) finder->windowsOrder_ = windowsOrder_;
    parent_.reset();
    passedOver = compressed;
    return finder;
  }

 private:
  std::shared_ptr<const int> parent_;
  dev_t device_;
  std::string name_;
  int depth_;
  bool windowsOrder_;
};

std::unique_ptr<LaterFolder> PosixFinder::laterFolder() {
  if (type_ != DT_DIR || isDots() || fd_ < 0 || !childrenAreIndependent()) return nullptr;
  if (!lent_)
    lent_ = std::shared_ptr<const int>(new int(fd_), [](const int* fd) {
      close(*fd);
      delete fd;
    });
  return std::make_unique<PosixLaterFolder>(lent_, device_, name(), depth_ + 1, windowsOrder_);
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(bool windowsOrder = false) : windowsOrder_(windowsOrder) {}

  std::unique_ptr<FileFinder> openFolder(const std::string& folder) override {
    int err = 0;
    if (detail::fileFaultFires(FileStep::Open, folder, err)) return nullptr;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    HandleFacts facts;
    if (!factsOf(fd, facts)) {
      close(fd);
      return nullptr;
    }
    auto finder = std::make_unique<PosixFinder>(fd, facts, nullptr, 0, folder);
    finder->windowsOrder_ = windowsOrder_;
    return finder;
  }

  int openFileLimit() const override {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return limit.rlim_cur > INT_MAX ? INT_MAX : static_cast<int>(limit.rlim_cur);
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

 private:
  bool windowsOrder_;
};

}  // namespace

FileSystem& localFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

FileSystem& windowsOrderFileSystem() {
  static PosixFileSystem fs(true);
  return fs;
}

}  // namespace platform
