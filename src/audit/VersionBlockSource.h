// Where the scan gets a program file's version-information block from: the
// raw VS_VERSIONINFO tree as it is stored in the file's resources. The
// default reads it with this program's own PE reader; a system that has a
// reader of its own (Windows) uses that one; tests plug in a fake.
#pragma once

#include <string>

namespace platform {
class RandomAccessFile;
}

class VersionBlockSource {
 public:
  virtual ~VersionBlockSource() = default;
  // Reads the version-information block of the program file at the native
  // `path` into `block` (at most pe::kMaxVersionBlock bytes). False, with
  // `block` empty, when the file cannot be read, has no version resource or
  // any structure on the way is malformed. May be called from several
  // threads at once.
  virtual bool read(const std::string& path, std::string& block) = 0;
  // The same from `file`, the program file at `path` already open for
  // reading (taken over and closed). The default closes it and reads `path`.
  virtual bool readOpen(platform::RandomAccessFile& file, const std::string& path, std::string& block);
};

// The PE reader over the platform's positioned file reads (PeVersionReader).
VersionBlockSource& peVersionBlockSource();

// The source the scan uses unless told otherwise: the system's own reader
// where the platform has one (platform/VersionResource.h), else the PE
// reader.
VersionBlockSource& defaultVersionBlockSource();
