#include "core/DataInput.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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
  // Room for the size it has now, filled a piece at a time (one pass over the
  // bytes, none setting them first), then whatever it grew by.
  data.reserve(static_cast<size_t>(size));
  std::string piece(size_t{1} << 20, '\0');
  char* const buffer = piece.data();
  const size_t bufferSize = piece.size();
  size_t n;
  while ((n = std::fread(buffer, 1, bufferSize, f)) > 0) {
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
  uint64_t total = 0;
  bool tooLarge = false, failed = false;
  int readErr = 0;
  // Reads the next chunk into `buffer`: its size, 0 at the end or on failure.
  auto readChunk = [&](std::string& buffer) -> size_t {
    if (tooLarge) return 0;
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    if (n == 0) {
      if (std::ferror(f) != 0) {
        failed = true;
        readErr = errno != 0 ? errno : EIO;
      }
      return 0;
    }
    total += n;
    if (total > kMaxDataFileBytes) {
      tooLarge = true;
      return 0;
    }
    return n;
  };
  if (size < 4 * static_cast<uint64_t>(chunkBytes)) {
    std::string buffer(chunkBytes, '\0');
    size_t n;
    while ((n = readChunk(buffer)) > 0) piece(std::string_view(buffer.data(), n));
  } else {
    // A large file is read a few chunks ahead on a thread of its own while
    // the pieces are looked at here.
    constexpr size_t kAhead = 3;
    std::string buffers[kAhead];
    size_t lengths[kAhead] = {};
    bool filled[kAhead] = {};
    bool stop = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread reader([&] {
      for (size_t k = 0;; k = (k + 1) % kAhead) {
        {
          std::unique_lock<std::mutex> hold(lock);
          changed.wait(hold, [&] { return !filled[k] || stop; });
          if (stop) return;
        }
        if (buffers[k].size() != chunkBytes) buffers[k].assign(chunkBytes, '\0');
        const size_t n = readChunk(buffers[k]);
        std::lock_guard<std::mutex> hold(lock);
        lengths[k] = n;
        filled[k] = true;
        changed.notify_all();
        if (n == 0) return;
      }
    });
    auto stopReading = [&] {
      {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
      }
      changed.notify_all();
      reader.join();
    };
    try {
      for (size_t k = 0;; k = (k + 1) % kAhead) {
        {
          std::unique_lock<std::mutex> hold(lock);
          changed.wait(hold, [&] { return filled[k]; });
        }
        if (lengths[k] == 0) break;
        piece(std::string_view(buffers[k].data(), lengths[k]));
        std::lock_guard<std::mutex> hold(lock);
        filled[k] = false;
        changed.notify_all();
      }
    } catch (...) {
      stopReading();
      std::fclose(f);
      throw;
    }
    stopReading();
  }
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
