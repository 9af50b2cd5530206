#include "core/DataInput.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace datainput {

namespace {

uint64_t sizeLimit = kMaxDataFileBytes;

// Files up to this size are read in one piece straight into their place.
constexpr size_t kWholeRead = size_t{1} << 20;

}  // namespace

uint64_t maxFileBytes() { return sizeLimit; }

bool openDataFile(const std::string& path, platform::RandomAccessFile& file, int& err) {
  err = file.openRegular(path);
  if (err == EINVAL) err = kNotRegularFile;
  if (err != 0) return false;
  if (file.size() > sizeLimit) {
    file.close();
    err = kTooLarge;
    return false;
  }
  return true;
}

void setMaxFileBytesForTesting(uint64_t limit) { sizeLimit = limit == 0 ? kMaxDataFileBytes : limit; }

bool readWhole(const std::string& path, std::string& data, int& err, const Progress* progress) {
  data.clear();
  platform::RandomAccessFile file;
  if (!openDataFile(path, file, err)) return false;
  const uint64_t size = file.size();
  try {
    uint64_t total = 0;
    if (size <= kWholeRead) {
      // Sized to the file (and one byte more, to see it end): one read into
      // the bytes' own place.
      data.resize(static_cast<size_t>(size) + 1);
      total = file.readUpTo(0, data.data(), data.size(), err);
      data.resize(static_cast<size_t>(total));
      if (err == 0 && progress != nullptr && *progress && !(*progress)(total, size)) err = kCancelled;
    } else {
      // Room for the size it has now, filled a piece at a time (one pass
      // over the bytes, none setting them first).
      data.reserve(static_cast<size_t>(size));
    }
    if (err == 0 && (size > kWholeRead || total > size)) {
      // A large file, or one that grew since it was opened: the rest a piece
      // at a time.
      std::string piece(kWholeRead, '\0');
      size_t n;
      while ((n = file.readUpTo(total, piece.data(), piece.size(), err)) > 0) {
        total += n;
        // A file that grows while it is read stops at the limit too.
        if (total > sizeLimit) {
          err = kTooLarge;
          break;
        }
        data.append(piece.data(), n);
        if (progress != nullptr && *progress && !(*progress)(total, std::max(size, total))) {
          err = kCancelled;
          break;
        }
      }
    }
    if (err == 0 && total > sizeLimit) err = kTooLarge;
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  } catch (const std::length_error&) {
    err = ENOMEM;
  }
  if (err != 0) {
    data.clear();
    data.shrink_to_fit();
    return false;
  }
  return true;
}

bool readPieces(const std::string& path, size_t chunkBytes,
                const std::function<void(std::string_view)>& piece, int& err) {
  platform::RandomAccessFile file;
  if (!openDataFile(path, file, err)) return false;
  const uint64_t size = file.size();
  uint64_t total = 0;
  bool tooLarge = false, failed = false;
  int readErr = 0;
  // Reads the next chunk into `buffer`: its size, 0 at the end or on failure.
  auto readChunk = [&](std::string& buffer) -> size_t {
    if (tooLarge) return 0;
    int e = 0;
    const size_t n = file.readUpTo(total, buffer.data(), buffer.size(), e);
    if (n == 0) {
      if (e != 0) {
        failed = true;
        readErr = e;
      }
      return 0;
    }
    total += n;
    if (total > sizeLimit) {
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
      throw;
    }
    stopReading();
  }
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
      return "larger than " + std::to_string(sizeLimit) + " bytes, the limit of a data file";
    case kCancelled:
      return "stopped";
    default:
      return platform::errorText(err);
  }
}

bool replacesInput(const std::string& output, const std::vector<std::string>& inputs) {
  return platform::sameFileAsAny(output, inputs);
}

}  // namespace datainput
