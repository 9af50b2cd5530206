/*
 * Writes new content to a temporary file beside the target and swaps it in at commit(). The steps
 * share error_, where the first failure sticks: later writes add nothing to the file, and commit()
 * then removes it instead of renaming it. The remaining functions clear away what killed saves
 * left and reserve free names.
 */
#include "core/SafeFile.h"

#include <cerrno>
#include <vector>

#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Path.h"
#include "platform/Platform.h"

SafeFile::~SafeFile() { abort(); }

int SafeFile::open(const std::string& target) {
  abort();
  target_ = target;
  error_ = 0;
  // Drops the limit of an earlier save, so limitSize() has to be called after open().
  limit_ = UINT64_MAX;
  written_ = 0;
  writebackFrom_ = 0;
  // What killed saves of this target left behind goes first.
  removeAndLog(platform::path::folderOf(target), platform::path::fileNameOf(target));
  file_ = platform::createTempBeside(target, temp_, error_);
  return file_ == nullptr ? (error_ != 0 ? error_ : EIO) : 0;
}

bool SafeFile::write(std::string_view data) {
  if (file_ == nullptr) return false;
  // Subtracting avoids overflow in a sum: with a limit of 10 and 8 written, 3 more bytes exceed
  // the 2 left. The first test keeps the subtraction from wrapping, since written_ also counts
  // refused data.
  if (error_ == 0 && (written_ > limit_ || data.size() > limit_ - written_)) error_ = datainput::kTooLarge;
  written_ += data.size();
  if (error_ == 0 && !data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
    error_ = errno != 0 ? errno : EIO;
  // With writes of 1 MiB the first request comes at 16 MiB and the next at 31 MiB, as the start is
  // set back by 1 MiB.
  if (error_ == 0 && written_ >= writebackFrom_ + kWritebackBytes) {
    platform::startWriteback(file_, writebackFrom_);
    // (The stream may still hold the last few KiB: they go with the next.)
    writebackFrom_ = written_ - (uint64_t{1} << 20);
  }
  return error_ == 0;
}

int SafeFile::commit() {
  if (file_ == nullptr) return EBADF;
  // The sync must come before the rename, or a crash could leave the target's name on content that
  // never reached the disk.
  if (error_ == 0 && !platform::syncFile(file_)) error_ = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (error_ == 0) error_ = platform::replaceFile(temp_, target_);
  if (error_ != 0) platform::removeFile(temp_);
  temp_.clear();
  return error_;
}

void SafeFile::abort() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    platform::removeFile(temp_);
    temp_.clear();
  }
}

int SafeFile::removeStaleTemps(const std::string& folder) { return removeAndLog(folder, ""); }

int SafeFile::removeAndLog(const std::string& folder, const std::string& targetName) {
  const std::vector<std::string> removed = platform::removeStaleTemps(folder, targetName, kStaleTempSeconds);
  for (const std::string& path : removed)
    Logger::instance().write("TEMP FILE REMOVED : " + codepage::nativeToCp949(path));
  return static_cast<int>(removed.size());
}

int SafeFile::removeUnfinishedClaims(const std::string& folder, const std::string& extension) {
  const std::vector<std::string> removed =
      platform::removeIdleEmptyFiles(folder, extension, kStaleTempSeconds);
  for (const std::string& path : removed)
    Logger::instance().write("EMPTY FILE REMOVED : " + codepage::nativeToCp949(path));
  return static_cast<int>(removed.size());
}

std::string SafeFile::claimFreeName(const std::string& base, const std::string& extension, int& err) {
  for (int n = 1; n < 100000; ++n) {
    const std::string path = base + (n == 1 ? std::string() : "_" + std::to_string(n)) + extension;
    err = platform::createNewFile(path);
    if (err == 0) return path;
    // Only a taken name leads to the next number; another error, such as a missing folder, would
    // just repeat.
    if (err != EEXIST) return "";
  }
  err = EEXIST;
  return "";
}

int SafeFile::writeAll(const std::string& target, std::string_view data, uint64_t maxBytes) {
  if (data.size() > maxBytes) return datainput::kTooLarge;
  SafeFile f;
  int err = f.open(target);
  if (err != 0) return err;
  // The result can be ignored here because commit() returns the error that write() kept.
  f.write(data);
  return f.commit();
}
