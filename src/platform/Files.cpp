// What the file layers of both systems share: the armed faults of each step,
// the reading of a whole file and the random-access file's life. Each system
// gives the plain steps (FileFaults.h, detail::) and the random-access
// file's reading.
#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"

namespace platform {
namespace {

// The '+' test is what makes "rb+" a writing mode; plain "rb" has none of the three characters.
bool writingMode(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
         std::strchr(mode, '+') != nullptr;
}

}  // namespace

std::FILE* openFile(const std::string& path, const char* mode, int& err) {
  err = 0;
  if (detail::fileFaultFires(FileStep::Open, path, err)) {
    errno = err;
    return nullptr;
  }
  // The mode is tested first so that opens for reading do not use up a count of an OpenForWriting
  // fault.
  if (writingMode(mode) && detail::fileFaultFires(FileStep::OpenForWriting, path, err)) {
    errno = err;
    return nullptr;
  }
  std::FILE* f = detail::openStream(path, mode, err);
  if (f == nullptr) return nullptr;
  int writeErr = 0;
  // The fault's number goes into its own variable because the open itself succeeds and `err` must
  // stay 0. The caller meets the failure later, when writing to the stream that was reopened with
  // "rb".
  if (writingMode(mode) && detail::fileFaultFires(FileStep::Write, path, writeErr)) {
    // The file is made (or cut) as the mode says, then read-only from here.
    std::fclose(f);
    f = detail::openStream(path, "rb", err);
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
  // fread gives 0 both at the end and on an error; only the stream's error flag tells them apart.
  const bool failed = std::ferror(f) != 0;
  // errno is taken before fclose, which may change it, and EIO stands in for 0 so that a failure
  // always carries a number.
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
  // The error flag stays set after a failed fwrite, so an earlier lost write is reported here even
  // if the flush below would succeed.
  if (std::ferror(file) != 0) {
    if (errno == 0) errno = EIO;
    return false;
  }
  // The C library's buffer must reach the system first; syncing before this would miss the bytes
  // still held in it.
  if (std::fflush(file) != 0) return false;
  return detail::syncStream(file);
}

int renameFile(const std::string& from, const std::string& to) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Rename, to, err)) return err;
  return detail::renamePlain(from, to);
}

RandomAccessFile::RandomAccessFile() = default;
// Handle has no destructor that closes the file, so close() has to run before the pointer lets go
// of it.
RandomAccessFile::~RandomAccessFile() { close(); }
RandomAccessFile::RandomAccessFile(RandomAccessFile&&) noexcept = default;
// Written out because a defaulted move would drop the old Handle without closing its file. The
// self-check keeps `a = std::move(a)` from closing the file it should keep.
RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

bool RandomAccessFile::open(const std::string& path) { return openRegular(path) == 0; }

int RandomAccessFile::openRegular(const std::string& path) {
  // The old file is closed before anything can fail, so after an error the object is closed and
  // never still on the previous file.
  close();
  int err = 0;
  if (detail::fileFaultFires(FileStep::Open, path, err)) return err;
  auto handle = std::make_unique<Handle>();
  err = handle->open(path);
  // Stored only on success: a non-null `handle_` means an open file, which isOpen(), size() and
  // the reads rely on.
  if (err == 0) handle_ = std::move(handle);
  return err;
}

void RandomAccessFile::close() {
  if (handle_ != nullptr) handle_->close();
  handle_.reset();
}

bool RandomAccessFile::readAt(uint64_t offset, void* out, size_t n) const {
  if (handle_ == nullptr) return false;
  auto* p = static_cast<unsigned char*>(out);
  int err = 0;
  // One call may bring fewer bytes than asked. For 10 bytes at offset 100, a first piece of 4
  // leaves 6 to read at 104. When it fails, the pieces already read stay in `out`; with `n` 0 it
  // succeeds without a read.
  while (n > 0) {
    const int64_t got = handle_->readPiece(offset, p, n, err);
    if (got <= 0) return false;  // an error, or the file shrank meanwhile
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
    const int64_t got = handle_->readPiece(offset + done, p + done, n - done, err);
    // An error discards the count of earlier pieces, so a caller must look at `err` to tell a
    // failed read from a 0 at the end of the file.
    if (got < 0) return 0;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}
bool RandomAccessFile::isOpen() const { return handle_ != nullptr; }
uint64_t RandomAccessFile::size() const { return handle_ != nullptr ? handle_->size : 0; }

}  // namespace platform
