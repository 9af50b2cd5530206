#include "core/DataInput.h"

#include <cstdio>

#include "platform/Platform.h"

namespace datainput {

namespace {

// The data file at `path` opened for reading, its size in `size`; nullptr
// with `err` set when it is no regular file, too large or cannot be opened.
std::FILE* openDataFile(const std::string& path, uint64_t& size, int& err) {
  err = 0;
  size = 0;
  // Looked at before the file is opened: opening a FIFO waits for a writer.
  if (!platform::isRegularFile(path) && platform::pathExists(path)) {
    err = kNotRegularFile;
    return nullptr;
  }
  if (platform::fileSize(path, size) && size > kMaxDataFileBytes) {
    err = kTooLarge;
    return nullptr;
  }
  return platform::openFile(path, "rb", err);
}

}  // namespace

bool readWhole(const std::string& path, std::string& data, int& err) {
  data.clear();
  uint64_t size = 0;
  std::FILE* f = openDataFile(path, size, err);
  if (f == nullptr) return false;
  bool tooLarge = false;
  if (size > 0) {
    // The size it has now straight into the text, then whatever it grew by.
    data.resize(static_cast<size_t>(size));
    data.resize(std::fread(data.data(), 1, data.size(), f));
  }
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // A file that grows while it is read stops at the limit too.
    if (data.size() + n > kMaxDataFileBytes) {
      tooLarge = true;
      break;
    }
    data.append(buffer, n);
  }
  const bool failed = std::ferror(f) != 0;
  const int readErr = errno != 0 ? errno : EIO;
  std::fclose(f);
  if (tooLarge || failed) {
    err = tooLarge ? kTooLarge : readErr;
    data.clear();
    return false;
  }
  return true;
}

bool readPieces(const std::string& path, size_t chunkBytes,
                const std::function<void(std::string_view)>& piece, int& err) {
  uint64_t size = 0;
  std::FILE* f = openDataFile(path, size, err);
  if (f == nullptr) return false;
  std::string buffer(chunkBytes, '\0');
  uint64_t total = 0;
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    total += n;
    if (total > kMaxDataFileBytes) {
      tooLarge = true;
      break;
    }
    piece(std::string_view(buffer.data(), n));
  }
  const bool failed = std::ferror(f) != 0;
  const int readErr = errno != 0 ? errno : EIO;
  std::fclose(f);
  if (tooLarge || failed) {
    err = tooLarge ? kTooLarge : readErr;
    return false;
  }
  return true;
}

std::string failureText(int err) {
  switch (err) {
    case kNotRegularFile:
      return "not a regular file (a folder, FIFO or device)";
    case kTooLarge:
      return "larger than " + std::to_string(kMaxDataFileBytes) + " bytes, the limit of a data file";
    default:
      return platform::errorText(err);
  }
}

bool replacesInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (platform::sameFile(output, input)) return true;
  return false;
}

}  // namespace datainput
