// Reader of the version resource of a PE image (PE32 and PE32+): follows the
// resource directory to the version block and reads it with positioned reads,
// touching only the headers, the three directory levels and the block itself.
// Every offset, size and count is checked against the file; a malformed image
// reads as "no version information". Portable: the file's bytes come from the
// platform's positioned reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace pe {

// Random-access bytes of one file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly `n` bytes at `offset` into `out`; false when they are not
  // all there.
  virtual bool readAt(uint64_t offset, void* out, size_t n) const = 0;
};

// The bytes of an image held in memory (tests, fuzzing).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool readAt(uint64_t offset, void* out, size_t n) const override;

 private:
  std::string_view bytes_;
};

// A regular file read with the platform's positioned reads. Anything that is
// not a regular file (a folder, a FIFO, a device) is refused when opened, so
// reading never blocks.
// Small reads are served from one 4 KiB window of the file, so the reader's
// many small steps through headers and directories cost few system calls.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  // Over a file already open (taken over).
  explicit FileSource(platform::RandomAccessFile&& file);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool isOpen() const { return file_.isOpen(); }
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, void* out, size_t n) const override;

 private:
  static constexpr size_t kWindow = 4096;
  platform::RandomAccessFile file_;
  uint64_t size_ = 0;
  mutable unsigned char window_[kWindow];
  mutable uint64_t windowStart_ = 0;
  mutable size_t windowLength_ = 0;
};

// The largest block read: a VS_VERSIONINFO tree states its length in 16 bits.
constexpr size_t kMaxVersionBlock = 0xFFFF;

// The version block (resource type 16, name 1, the first language) of the
// image in `source`, at most kMaxVersionBlock bytes. False, `block` empty, on any
// failure.
bool readVersionBlock(const ByteSource& source, std::string& block);

}  // namespace pe
