// Writing a file so that a failure never leaves a half-written file in place
// of the old one: the content goes to a temporary file in the same folder,
// is flushed to disk, and then renamed over the target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class SafeFile {
 public:
  SafeFile() = default;
  ~SafeFile();  // an uncommitted file is removed
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // A temporary file of the target that no process holds and nobody has
  // written for this long was left by a save that was killed (a save that
  // runs holds its file; the time covers systems where holding is not
  // seen): the next save of the target removes it.
  static constexpr long long kStaleTempSeconds = 3600;

  // Starts writing a new version of `target` (native path), after removing
  // the stale temporary files of earlier saves of it (logged as
  // removeStaleTemps logs them). Returns 0 or an error
  // number.
  int open(const std::string& target);
  // From now on, writing more than `maxBytes` bytes in all fails with
  // datainput::kTooLarge (commit() then returns it; the target stays).
  void limitSize(uint64_t maxBytes) { limit_ = maxBytes; }
  // Appends bytes; returns false after any write error.
  bool write(std::string_view data);
  // Flushes, syncs and renames over the target. Returns 0 or an error number;
  // on failure the target is untouched and the temporary file removed.
  int commit();
  void abort();

  // Removes, in `folder`, the temporary files that killed saves of any
  // target there left (only names this program makes, never a file that is
  // held or younger than kStaleTempSeconds), each with a log line "TEMP FILE
  // REMOVED : " and its path. Returns how many it removed. For start-up,
  // when no later save may come to the same name.
  static int removeStaleTemps(const std::string& folder);

  // Removes the empty files named *`extension` in `folder` that
  // claimFreeName made for saves killed before their rename, once nobody
  // wrote them for kStaleTempSeconds and no temporary file of theirs is
  // left (call removeStaleTemps first), each with a log line "EMPTY FILE
  // REMOVED : " and its path. Returns how many it removed. For start-up.
  static int removeUnfinishedClaims(const std::string& folder, const std::string& extension);

  // Makes an empty file under the first free name of `base` + `extension`,
  // `base` + "_2" + `extension`, "_3", ... (native paths) and returns its
  // path: the name is held from then on (another process asking at once
  // gets the next one), and a save to it replaces the empty file; a caller
  // whose save does not come removes it. "" with `err` set when no name can
  // be had.
  static std::string claimFreeName(const std::string& base, const std::string& extension, int& err);

  // The whole sequence for a text held in memory; a text longer than
  // `maxBytes` is refused with datainput::kTooLarge before anything is
  // written.
  static int writeAll(const std::string& target, std::string_view data, uint64_t maxBytes = UINT64_MAX);

 private:
  static int removeAndLog(const std::string& folder, const std::string& targetName);

  // Every this many bytes written, the system is asked to start putting
  // them on disk, so that the sync before the rename has little left to
  // wait for.
  static constexpr uint64_t kWritebackBytes = uint64_t{16} << 20;

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
  int error_ = 0;
  uint64_t limit_ = UINT64_MAX;
  uint64_t written_ = 0;
  uint64_t writebackFrom_ = 0;  // where the next writeback starts
};
