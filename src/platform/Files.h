// File access through the system: every open, rename, delete and folder
// creation of the program goes through here. Paths are native, and native
// paths are UTF-8 on every system (Windows converts them to UTF-16 and uses
// the wide-character calls). Error numbers are errno values; errorText()
// (Platform.h) describes them. Every function is thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Opens the file at `path` as a C stream with the fopen `mode` ("rb", "wb",
// "ab", "rb+"; always binary). nullptr on failure, with `err` set.
std::FILE* openFile(const std::string& path, const char* mode, int& err);

// Reads the whole file at `path` into `bytes`; false with `err` set when it
// cannot be opened or read (then `bytes` is empty).
bool readFile(const std::string& path, std::string& bytes, int& err);

// Flushes the C stream and asks the system to put the file's data on disk.
// False when the stream has failed a write or the data cannot be written.
bool syncFile(std::FILE* file);

// Asks the system to start putting on disk the data of the stream's file
// from byte `from` to its end (what has been written to the system so far)
// without waiting for it, so that a later syncFile has less to wait for.
// Only a hint: nothing fails, and where the system has no such call nothing
// happens.
void startWriteback(std::FILE* file, uint64_t from);

// Renames `from` to `to`, replacing `to` when it exists. Returns 0 or an
// error number.
int renameFile(const std::string& from, const std::string& to);

// Moves `from` over `to` in one step (both in the same folder) and makes the
// rename durable: a reader sees either the old or the new file, never a mix.
// Returns 0 or an error number.
int replaceFile(const std::string& from, const std::string& to);

// Creates a new empty file with a unique name in the folder of `target`, for
// writing; nullptr on failure with `err` set. `tempPath` receives its path,
// named as path::tempNameFor() says. The file gets the mode that `target`
// has (a new file's mode when none). While the stream is open the file counts
// as held (removeStaleTemps passes over it), also for other processes.
std::FILE* createTempBeside(const std::string& target, std::string& tempPath, int& err);

// Removes, in `folder`, the temporary files that createTempBeside made for
// the target named `targetName` (a file name; "" for any target) which a
// killed save left: files named as temporary files, that no process holds
// open and nobody has written for `idleSeconds` seconds or more. Nothing
// else is touched. Returns the paths it removed.
std::vector<std::string> removeStaleTemps(const std::string& folder, const std::string& targetName,
                                          long long idleSeconds);

// Removes the empty regular files of `folder` named *`extension` that
// nobody wrote for `idleSeconds` and that have no temporary file of their
// name beside them (a save to them may still run): the names that
// createNewFile held for saves that were killed before their rename.
// Returns the paths removed.
std::vector<std::string> removeIdleEmptyFiles(const std::string& folder, const std::string& extension,
                                              long long idleSeconds);

// Creates an empty file at `path` only when nothing of that name is there,
// in one step (of several processes asking at once, one makes it). Returns 0
// or an error number (EEXIST when something is there).
int createNewFile(const std::string& path);

// Removes a file (not a folder); returns 0 or an error number.
int removeFile(const std::string& path);

// Creates one folder (its parent must exist); returns 0 or an error number
// (EEXIST when something of that name is there).
int makeDirectory(const std::string& path);

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// A regular file (a folder, device or FIFO is not; a link counts as what it
// points to).
bool isRegularFile(const std::string& path);
// True when `a` and `b` name the same existing file (through links, other
// spellings of the path, hard links); false when either does not exist.
bool sameFile(const std::string& a, const std::string& b);
// True when `a` names the same existing file as one of `others`: `a` is
// looked at once (and none of `others` when it does not exist).
bool sameFileAsAny(const std::string& a, const std::vector<std::string>& others);
// The size in bytes of the file at `path`; false when it cannot be examined.
bool fileSize(const std::string& path, uint64_t& size);

// `path` made absolute against the current folder, "." and ".." parts kept
// as given; "" when the current folder cannot be found.
std::string absolutePath(const std::string& path);

// One regular file read with positioned reads. Anything that is not a
// regular file (a folder, a FIFO, a device) is refused when opened, so a
// read never blocks. One object is used by one thread at a time.
class RandomAccessFile {
 public:
  RandomAccessFile();
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  RandomAccessFile(RandomAccessFile&&) noexcept;
  RandomAccessFile& operator=(RandomAccessFile&&) noexcept;

  // Opens the file at `path` for reading (closing any open one); false when
  // it cannot be opened or is not a regular file.
  bool open(const std::string& path);
  void close();
  bool isOpen() const;
  // The file's size when it was opened.
  uint64_t size() const;
  // open() telling why it failed: 0, the system's error number, or EINVAL
  // for what is no regular file (a folder, FIFO or device). A FIFO is not
  // waited on.
  int openRegular(const std::string& path);
  // Reads exactly `n` bytes at `offset`; false when they are not all there.
  bool readAt(uint64_t offset, void* out, size_t n) const;
  // Reads up to `n` bytes at `offset`: how many were read, fewer only at the
  // file's end; 0 with `err` set when reading fails.
  size_t readUpTo(uint64_t offset, void* out, size_t n, int& err) const;
#ifndef _WIN32
  // Takes over `fd`, a descriptor open for reading on a regular file of
  // `size` bytes (closing any open file); it is closed with this object.
  void adoptDescriptor(int fd, uint64_t size);
#endif

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// A test hook: makes chosen steps of the file layer fail as if the system
// had refused them, so tests can fail exact steps whatever the permissions
// (the tests run as root too).
enum class FileStep {
  Open,            // openFile, readFile, RandomAccessFile::open: the open fails
  Create,          // createTempBeside or createNewFile fails
  Write,           // a stream from openFile (a writing mode) or createTempBeside
                   // refuses every write: fwrite fails and syncFile fails
  Sync,            // syncFile fails
  Rename,          // renameFile and replaceFile fail
  Remove,          // removeFile fails
  MakeDirectory,   // makeDirectory fails
  OpenForWriting,  // openFile in a mode that writes ("wb", "ab", "rb+") fails,
                   // as for a file that the user may only read
  List,            // a folder listing (FileFinder) fails part way: after the
                   // first entries, the next read of the folder fails
};

// From now on, the `nth` (1 = the next) step of kind `step` whose path
// contains `pathPart` ("" matches every path) fails once with `err`. For
// Rename the path is the target `to`, for Create the target beside which the
// temporary file would be made. A stream carries no path, so a Sync fault
// matches only with `pathPart` "" (the nth syncFile call). For Open and List
// of a folder met in a listing the path is the folder's name; of a folder
// opened by its path, that path. Faults stay armed
// until they fire or clearFileFaults() is called.
void injectFileFault(FileStep step, const std::string& pathPart, int nth = 1, int err = 5 /* EIO */);
void clearFileFaults();
// How many armed faults have not fired yet.
int pendingFileFaults();

}  // namespace platform
