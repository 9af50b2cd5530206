#include "core/SafeFile.h"

#include <cerrno>
#include <set>

#include "core/Codepage.h"
#include "platform/FileFinder.h"
#include "platform/Path.h"
#include "platform/Platform.h"

SafeFile::~SafeFile() { abort(); }

int SafeFile::open(const std::string& target) {
  abort();
  target_ = target;
  error_ = 0;
  // What killed saves of this target left behind goes first.
  platform::removeStaleTempsBeside(target, kStaleTempSeconds);
  file_ = platform::createTempBeside(target, temp_, error_);
  return file_ == nullptr ? (error_ != 0 ? error_ : EIO) : 0;
}

bool SafeFile::write(std::string_view data) {
  if (file_ == nullptr) return false;
  if (error_ == 0 && !data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
    error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

int SafeFile::commit() {
  if (file_ == nullptr) return EBADF;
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

int SafeFile::removeStaleTemps(const std::string& folder) {
  static const char* const kKinds[] = {".ipt", ".tls", ".rst",  ".dat", ".bak",
                                       ".ini", ".xls", ".xlsx", ".txt", ".html"};
  // Temporary files are named "." + the target's name + "." + a suffix.
  std::set<std::string> targets;
  if (auto finder = platform::localFileSystem().openFolder(folder)) {
    while (finder->next()) {
      const std::string& name = finder->name();
      const size_t last = name.rfind('.');
      if (!finder->isFile() || name.size() < 3 || name[0] != '.' || last == 0 || last == std::string::npos)
        continue;
      const std::string target = name.substr(1, last - 1);
      const size_t dot = target.rfind('.');
      if (dot == std::string::npos) continue;
      const std::string kind = codepage::toLower(target.substr(dot));
      for (const char* k : kKinds)
        if (kind == k) targets.insert(target);
    }
  }
  int removed = 0;
  for (const std::string& target : targets)
    removed += platform::removeStaleTempsBeside(platform::path::join(folder, target), kStaleTempSeconds);
  return removed;
}

int SafeFile::writeAll(const std::string& target, std::string_view data) {
  SafeFile f;
  int err = f.open(target);
  if (err != 0) return err;
  f.write(data);
  return f.commit();
}
