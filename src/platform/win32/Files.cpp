/*
 * Creates, opens, renames, removes and inspects files through Win32, widening narrow paths just
 * before each system call and turning Win32 error codes into errno values. createTempBeside makes
 * a uniquely named file next to a target, and replaceFile can then move it over that target in one
 * rename. While that file is open, removeStaleTemps cannot get an exclusive open on it and so
 * leaves it alone. Questions about a path go through targetAttributes or fileIdentity, which both
 * follow links. The state shared between calls is tempCounter, an atomic, so threads can create
 * files at the same time.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/Path.h"
#include "platform/win32/Win32Text.h"

namespace platform {
namespace {

// Must run straight after the call that failed, as a later Win32 call may overwrite the thread's
// last error.
int lastErrno() { return win32::errnoFromWin32(GetLastError()); }

// The attributes of what `path` names, a link followed to its target; false
// when nothing is there.
bool targetAttributes(const std::wstring& path, DWORD& attributes, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // GetFileAttributesExW describes a link itself, so only a path without a reparse point can be
  // answered here. The others need the handle below.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    attributes = data.dwFileAttributes;
    // The size arrives in two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301.
    // The cast comes before the shift, since shifting a DWORD by 32 is undefined.
    if (size != nullptr) *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
  }
  // The open follows the link because FILE_FLAG_OPEN_REPARSE_POINT is not given, and a link whose
  // target is gone fails here and counts as nothing there. FILE_FLAG_BACKUP_SEMANTICS lets the
  // target be a folder.
  HANDLE h =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  attributes = info.dwFileAttributes;
  if (size != nullptr) *size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// A C stream over a handle that CreateFileW opened; the stream owns it.
std::FILE* streamOver(HANDLE h, int flags, const char* mode) {
  // Success moves ownership of the handle to the descriptor, and _fdopen moves it on to the
  // stream. So a failure here closes the handle, while a failure of _fdopen closes only the
  // descriptor, which closes the handle with it.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (f == nullptr) _close(fd);
  return f;
}

// Makes two calls of one process differ even within the same clock tick.
std::atomic<unsigned> tempCounter{0};

}  // namespace

// Windows has no call that starts the writing without waiting for it; the
// system writes the cache out on its own.
void startWriteback(std::FILE*, uint64_t) {}

namespace detail {

// Opens in binary whatever the mode says, so "w" becomes "wb" and no newline is translated. `err`
// is written only when the result is null.
std::FILE* openStream(const std::string& path, const char* mode, int& err) {
  std::wstring wideMode = win32::widen(mode);
  if (wideMode.find(L'b') == std::wstring::npos) wideMode += L'b';
  const std::wstring wide = win32::widePath(path);
  // Cleared so that a value left by an earlier call is not taken for this failure; if the open
  // sets none, EIO is reported.
  errno = 0;
  std::FILE* f = _wfopen(wide.c_str(), wideMode.c_str());
  if (f == nullptr) err = errno != 0 ? errno : EIO;
  return f;
}

// Flushes the system's cache for the file, not the C stream's own buffer: the caller has to fflush
// first, or bytes still in that buffer are not covered. The reason for a failure is left in errno.
bool syncStream(std::FILE* file) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  if (!FlushFileBuffers(h)) {
    errno = lastErrno();
    return false;
  }
  return true;
}

// Replaces an existing `to` like replaceFile, but without its fault check and without waiting for
// the disk.
int renamePlain(const std::string& from, const std::string& to) {
  if (!MoveFileExW(win32::widePath(from).c_str(), win32::widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return lastErrno();
  return 0;
}

}  // namespace detail

// Returns 0 or an errno value. MOVEFILE_COPY_ALLOWED is not passed, so a move to another volume
// fails instead of turning into a copy; `from` should lie on the volume of `to`, as a file from
// createTempBeside in the same folder does.
int replaceFile(const std::string& from, const std::string& to) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Rename, to, err)) return err;
  // Write-through: the call returns once the rename is on disk.
  if (!MoveFileExW(win32::widePath(from).c_str(), win32::widePath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return lastErrno();
  return 0;
}

// Tries random names until CREATE_NEW succeeds, which leaves it to the file system to decide that
// a name is free, with no gap between check and creation. On success the caller owns the open
// stream and the file named by `tempPath`; on failure `tempPath` is unchanged and `err` holds the
// reason.
std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err) {
  if (detail::fileFaultFires(FileStep::Create, target, err)) return nullptr;
  const std::string folder = path::folderOf(target);
  const std::string targetName = path::fileNameOf(target);
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The random part from the process, a counter and the clock, mixed.
    unsigned long long x =
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
        (static_cast<unsigned long long>(tempCounter.fetch_add(1)) * 0x9E3779B97F4A7C15ull) ^
        GetTickCount64();
    std::string random;
    for (size_t i = 0; i < path::kTempRandomLength; ++i) {
      // Shifts and multiplications spread each bit of the seed, so seeds that differ only in the
      // counter or the clock still give different letters. `x` carries over from one letter to the
      // next.
      x ^= x >> 33;
      x *= 0xFF51AFD7ED558CCDull;
      x ^= x >> 29;
      // sizeof counts the closing zero, so the divisor is 62 and the index runs from 0 to 61.
      random += kAlphabet[x % (sizeof kAlphabet - 1)];
    }
    const std::string candidate = path::join(folder, path::tempNameFor(targetName, random));
    // Shared for reading and writing (a writer that reopens the file by its
    // name), never for another holder's exclusive open: that is how the
    // clean-up of killed saves sees the file is held.
    HANDLE h = CreateFileW(win32::widePath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // Only a taken name is worth another attempt, which draws a new counter value. A missing
      // folder or denied access would fail the same way each time, so it ends the loop.
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      err = win32::errnoFromWin32(code);
      return nullptr;
    }
    int writeErr = 0;
    // When the write fault fires, the stream is opened for reading only. The creation then
    // succeeds and the caller's first real write fails, as the fault is meant to show; `writeErr`
    // is not passed on.
    const bool refuse = detail::fileFaultFires(FileStep::Write, target, writeErr);
    std::FILE* f = refuse ? streamOver(h, _O_BINARY | _O_RDONLY, "rb") : streamOver(h, _O_BINARY, "wb");
    if (f == nullptr) {
      err = EIO;
      // streamOver has already closed the handle, so only the empty file is left to remove.
      DeleteFileW(win32::widePath(candidate).c_str());
      return nullptr;
    }
    tempPath = candidate;
    err = 0;
    return f;
  }
  // Reached only after 100 names in a row were taken.
  err = EEXIST;
  return nullptr;
}

// Deletes the temporary files of `targetName` that have been idle for at least `idleSeconds` and
// that nobody holds open. It returns the paths that really went; a file that cannot be opened or
// deleted is passed over without an error.
std::vector<std::string> removeStaleTemps(const std::string& folder, const std::string& targetName,
                                          long long idleSeconds) {
  std::vector<std::string> removed;
  WIN32_FIND_DATAW found;
  // An empty folder is searched as ".", because joining nothing with "*" would not name a folder.
  // The returned paths are still built from `folder` as given.
  HANDLE h = FindFirstFileW(win32::widePath(path::join(folder.empty() ? "." : folder, "*")).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return removed;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long now = ticks(nowTime);
  do {
    // In a do-while loop `continue` jumps to the condition, so FindNextFileW still moves on to the
    // next entry.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const std::string name = win32::narrow(found.cFileName);
    if (!path::isTempNameOf(name, targetName)) continue;
    // A write time in the future keeps the file, and testing that first stops the unsigned
    // subtraction from wrapping. The division rounds down: 599000000 steps are 59 whole seconds,
    // so with `idleSeconds` 60 the file stays.
    const unsigned long long written = ticks(found.ftLastWriteTime);
    // FILETIME counts 100-nanosecond steps.
    if (now < written || (now - written) / 10000000ull < static_cast<unsigned long long>(idleSeconds))
      continue;
    const std::string path = path::join(folder, name);
    // A save that runs holds its file open: an open that shares nothing fails.
    HANDLE held = CreateFileW(win32::widePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) continue;
    // Has to come before the removal: this handle does not share deletion, so DeleteFileW would
    // fail while it is open.
    CloseHandle(held);
    if (removeFile(path) == 0) removed.push_back(path);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return removed;
}

// Deletes files with the given extension that have no bytes and have been idle for `idleSeconds`,
// unless a temporary file of theirs is in the folder. It works in two passes, as the listing may
// show such a temporary file after its target.
std::vector<std::string> removeIdleEmptyFiles(const std::string& folder, const std::string& extension,
                                              long long idleSeconds) {
  std::vector<std::string> removed;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(win32::widePath(path::join(folder.empty() ? "." : folder, "*")).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return removed;
  std::vector<std::string> names;
  std::vector<std::string> candidates;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long now = ticks(nowTime);
  do {
    const std::string name = win32::narrow(found.cFileName);
    // Recorded before the filters, since the second pass needs the temporary names too and these
    // may not have `extension`.
    names.push_back(name);
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!path::hasExtension(name, extension) || found.nFileSizeHigh != 0 || found.nFileSizeLow != 0) continue;
    const unsigned long long written = ticks(found.ftLastWriteTime);
    // FILETIME counts 100-nanosecond steps.
    if (now < written || (now - written) / 10000000ull < static_cast<unsigned long long>(idleSeconds))
      continue;
    candidates.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  for (const std::string& name : candidates) {
    bool saving = false;
    // One matching temporary name is enough to keep the empty file, whatever the age of the
    // temporary one.
    for (const std::string& other : names) saving = saving || path::isTempNameOf(other, name);
    if (saving) continue;
    const std::string path = path::join(folder, name);
    if (removeFile(path) == 0) removed.push_back(path);
  }
  return removed;
}

// Creates an empty file and closes it again. An existing file is never opened or emptied:
// CREATE_NEW fails, and both codes for a taken name come back as EEXIST.
int createNewFile(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Create, path, err)) return err;
  HANDLE h = CreateFileW(win32::widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST : win32::errnoFromWin32(code);
  }
  CloseHandle(h);
  return 0;
}

// Returns 0 or an errno value; a missing file is an error too. The two clean-up functions above
// delete through here, so the Remove fault reaches them as well.
int removeFile(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::Remove, path, err)) return err;
  return DeleteFileW(win32::widePath(path).c_str()) ? 0 : lastErrno();
}

int makeDirectory(const std::string& path) {
  int err = 0;
  if (detail::fileFaultFires(FileStep::MakeDirectory, path, err)) return err;
  return CreateDirectoryW(win32::widePath(path).c_str(), nullptr) ? 0 : lastErrno();
}

// A link counts as existing only when its target can be reached.
bool pathExists(const std::string& path) {
  DWORD attributes = 0;
  return targetAttributes(win32::widePath(path), attributes, nullptr);
}

bool isDirectory(const std::string& path) {
  DWORD attributes = 0;
  return targetAttributes(win32::widePath(path), attributes, nullptr) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True for what is neither a folder nor a device, after following links.
bool isRegularFile(const std::string& path) {
  DWORD attributes = 0;
  return targetAttributes(win32::widePath(path), attributes, nullptr) &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {

// The volume's serial number and the file's index name one file.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Asking only for the attributes and sharing everything lets this open succeed beside handles
  // that others hold for reading or writing.
  HANDLE h = CreateFileW(win32::widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

// All three numbers are needed: the index is split into two halves and is unique only within its
// volume.
bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& x, const BY_HANDLE_FILE_INFORMATION& y) {
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

// Sees through different spellings, hard links and links to one file. A path that cannot be opened
// equals nothing, so two missing files are not the same even when the paths match.
bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return fileIdentity(a, x) && fileIdentity(b, y) && sameIdentity(x, y);
}

// Opens `a` once and compares it with each entry; an entry that cannot be opened is skipped, not
// treated as a failure.
bool sameFileAsAny(const std::string& a, const std::vector<std::string>& others) {
  BY_HANDLE_FILE_INFORMATION x, y;
  if (!fileIdentity(a, x)) return false;
  for (const std::string& b : others)
    if (fileIdentity(b, y) && sameIdentity(x, y)) return true;
  return false;
}

// Folders and missing paths give false and leave `size` as it was, which is why the value first
// goes to a local.
bool fileSize(const std::string& path, uint64_t& size) {
  DWORD attributes = 0;
  uint64_t s = 0;
  if (!targetAttributes(win32::widePath(path), attributes, &s) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  size = s;
  return true;
}

// Puts the current folder or a drive in front of a relative path without touching the disk entry
// it names. "." and ".." parts are not resolved, and an empty result means the current folder
// could not be read.
std::string absolutePath(const std::string& path) {
  // Already absolute: "C:\...", "\\server\share\...".
  if (path.size() >= 3 && path[1] == ':' && path::isSeparator(path[2])) return path;
  if (path.size() >= 2 && path::isSeparator(path[0]) && path::isSeparator(path[1])) return path;
  // With no buffer the call returns the length including the closing zero; the second call returns
  // it without. A second result of `n` or more means the current folder changed to a longer one in
  // between.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "";
  std::wstring buffer(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, buffer.data());
  if (got == 0 || got >= n) return "";
  buffer.resize(got);
  const std::string current = win32::narrow(buffer);
  if (path.empty()) return current;
  // "\x" is on the current drive; "C:x" names a drive's current folder,
  // taken here as that drive's root when it is not the current drive.
  if (path::isSeparator(path[0])) return current.substr(0, 2) + path;
  if (path.size() >= 2 && path[1] == ':') {
    // Setting bit 0x20 makes drive letters compare without case. In "C:\work", "c:x" is joined to
    // the current folder as "x", while "D:x" becomes "D:\x".
    if (current.size() >= 2 && (current[0] | 0x20) == (path[0] | 0x20))
      return path::join(current, path.substr(2));
    return path.substr(0, 2) + "\\" + path.substr(2);
  }
  return path::join(current, path);
}

// Returns 0 or an errno value. `file` and `size` are set only at the end, so a failed open leaves
// them alone. The size is the one at opening and does not follow later growth.
int RandomAccessFile::Handle::open(const std::string& path) {
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS: it is told
  // apart by its attributes first. A device or a pipe is refused by its type.
  const std::wstring wide = win32::widePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EINVAL;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::errnoFromWin32(GetLastError());
  LARGE_INTEGER length;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length) || length.QuadPart < 0) {
    CloseHandle(h);
    return EINVAL;
  }
  file = h;
  size = static_cast<uint64_t>(length.QuadPart);
  return 0;
}

// Resetting `file` makes a second call harmless, where closing the same handle twice would not be.
void RandomAccessFile::Handle::close() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}

// Reads up to `n` bytes at `offset` and returns how many came, 0 at the end of the file, or -1
// with `err` set. The result can be smaller than `n`, so a caller that needs them all must go on
// from there.
int64_t RandomAccessFile::Handle::readPiece(uint64_t offset, void* out, size_t n, int& err) const {
  // Passing the position with the read replaces a separate seek. The 64-bit offset is split in
  // two: 4294967301 gives OffsetHigh 1 and Offset 5.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // ReadFile takes a 32-bit count, so one call asks for at most 0x40000000 bytes, which is 1 GiB.
  const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  DWORD got = 0;
  if (!ReadFile(file, out, want, &got, &at)) {
    const DWORD code = GetLastError();
    // Reading at or past the end with an explicit offset is reported as a failure with this code,
    // though for the caller it is just the end.
    if (code == ERROR_HANDLE_EOF) return 0;
    err = win32::errnoFromWin32(code);
    return -1;
  }
  return got;
}

}  // namespace platform
