// The open file of a RandomAccessFile, as each system's file layer holds it.
// Not for use outside src/platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Files.h"

namespace platform {

struct RandomAccessFile::Handle {
#if defined(_WIN32)
  void* file = reinterpret_cast<void*>(intptr_t{-1});  // a HANDLE, INVALID_HANDLE_VALUE when none
#else
  int fd = -1;
#endif
  uint64_t size = 0;

  // Opens the regular file at `path` into this handle: 0, the system's
  // error number, or EINVAL for what is no regular file. No fault fires.
  int open(const std::string& path);
  // Closes the file, when one is open.
  void close();
  // Reads up to `n` bytes at `offset`, in one call of the system's: how
  // many (0 at the end of the file), or -1 with `err` set.
  int64_t readPiece(uint64_t offset, void* out, size_t n, int& err) const;
};

}  // namespace platform
