/*
 * Supplies version blocks through two sources that share the base interface: one parses the file
 * with the PE reader, the other asks the platform and falls back to the PE reader for
 * extended-length paths. Neither source has fields, so calls share no state through them. The
 * accessor functions return function-local statics by reference; callers do not own them.
 */
#include "audit/VersionBlockSource.h"

#include "audit/PeVersionReader.h"
#include "platform/Files.h"
#include "platform/VersionResource.h"

// SystemSource inherits this version, since it overrides only read() and needs a path rather than
// an open file.
bool VersionBlockSource::readOpen(platform::RandomAccessFile& file, const std::string& path,
                                  std::string& block) {
  file.close();
  return read(path, block);
}

namespace {

class PeSource : public VersionBlockSource {
 public:
  bool read(const std::string& path, std::string& block) override {
    block.clear();
    pe::FileSource source(path);
    if (!source.isOpen()) return false;
    return pe::readVersionBlock(source, block);
  }
  // The path goes unused: the open file is moved into the FileSource, so the caller's handle is
  // given up even when reading then fails.
  bool readOpen(platform::RandomAccessFile& file, const std::string&, std::string& block) override {
    block.clear();
    pe::FileSource source(std::move(file));
    if (!source.isOpen()) return false;
    return pe::readVersionBlock(source, block);
  }
};

class SystemSource : public VersionBlockSource {
 public:
  bool read(const std::string& path, std::string& block) override {
    block.clear();
    if (!platform::readVersionBlockBySystem(path, block)) {
      // A failed system read may have left bytes behind, and the interface promises an empty block
      // with false.
      block.clear();
      // The system's reader may not take the extended-length form by which
      // a walk reaches files behind very long paths; the own reader does.
      if (path.rfind("\\\\?\\", 0) == 0) return peVersionBlockSource().read(path, block);
      return false;
    }
    if (block.size() > pe::kMaxVersionBlock) block.resize(pe::kMaxVersionBlock);
    return true;
  }
};

}  // namespace

VersionBlockSource& peVersionBlockSource() {
  static PeSource source;
  return source;
}

VersionBlockSource& defaultVersionBlockSource() {
  static SystemSource system;
  return platform::hasSystemVersionReader() ? static_cast<VersionBlockSource&>(system)
                                            : peVersionBlockSource();
}
