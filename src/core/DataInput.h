// The data files a command is given to read: audit, totals and result files,
// master lists, lists of paths. Each must be a regular file: a FIFO would
// block the reader, and a device (or a link to one, such as /dev/zero) would
// never end. A regular file may have any size that a byte place (a signed
// 64-bit number) holds; one that does not fit in memory fails with ENOMEM.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace datainput {

// The largest data file read, and written (the totals of 1,000,000 PCs take
// about 6 GB): what a byte place holds and a size in memory can be.
inline constexpr uint64_t kMaxDataFileBytes =
    static_cast<uint64_t>(INT64_MAX) < static_cast<uint64_t>(SIZE_MAX) ? static_cast<uint64_t>(INT64_MAX)
                                                                       : static_cast<uint64_t>(SIZE_MAX);

// The limit in force: kMaxDataFileBytes, unless a test has set a smaller one
// (0 sets it back). Not thread-safe: set it before anything reads.
uint64_t maxFileBytes();
void setMaxFileBytesForTesting(uint64_t limit);

// The error numbers of readWhole for what the system would not refuse.
inline constexpr int kNotRegularFile = EINVAL;
inline constexpr int kTooLarge = EFBIG;
// A read stopped by its progress callback.
inline constexpr int kCancelled = ECANCELED;

// Told, on the reading thread, how many of a file's `total` bytes are read
// so far (`done`, after each piece); a false answer stops the read.
using Progress = std::function<bool(uint64_t done, uint64_t total)>;

// The one opener of a data file to read: the file at the native `path`
// opened into `file` for positioned reads. False with `err` set (as
// readWhole sets it) when it is no regular file, too large or cannot be
// opened; a FIFO or a device is refused without waiting on it.
bool openDataFile(const std::string& path, platform::RandomAccessFile& file, int& err);

// Reads the whole file at the native `path` into `data`. False, with `data`
// empty and `err` set (an error number of the system, kNotRegularFile or
// kTooLarge), when it is not a regular file, is larger than the limit or
// cannot be read. Thread-safe. With `progress`, the bytes read are told
// after every piece; when it answers false the read ends with kCancelled.
bool readWhole(const std::string& path, std::string& data, int& err, const Progress* progress = nullptr);

// Reads the same file under the same rules through one buffer of `chunkBytes`,
// handing each piece read to `piece` in order. False with `err` set as
// readWhole sets it (pieces may have been handed over before a read fails).
bool readPieces(const std::string& path, size_t chunkBytes,
                const std::function<void(std::string_view)>& piece, int& err);

// The reason for a failure of readWhole: the system's text for its errors,
// this system's own for a file that is no regular file, too large, or whose
// read was stopped.
std::string failureText(int err);

// True when writing the native `output` would replace one of `inputs`: it is
// the same file under any of its names.
bool replacesInput(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace datainput
