// Feeds arbitrary bytes to the version-resource reader: as a whole PE image
// (headers, section table, resource directory, version block), read from
// memory and from a file (the two must agree), and as a version block on its
// own. Whatever comes in, the reader must not crash,
// hang, read out of bounds or allocate much; what it answers must be a cp949
// text without tabs or line feeds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audit/FileVersionInfo.h"
#include "audit/PeVersionReader.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/quorvanta-fuzz-pe-" + std::to_string(getpid()) +
           ".exe";
  }();
  return path;
}

bool writeScratch(const uint8_t* data, size_t size) {
  int fd = open(scratchPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == size;
}

void query(FileVersionInfo& info) {
  for (const char* name :
       {"CompanyName", "ProductName", "ProductVersion", "OriginalFilename", "FileDescription"}) {
    const std::string value = info.queryString(name);
    if (value.empty() || value.find('\t') != std::string::npos || value.find('\n') != std::string::npos)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  pe::MemorySource source(bytes);
  std::string block;
  if (pe::readVersionBlock(source, block)) {
    if (block.size() > pe::kMaxVersionBlock) std::abort();
    FileVersionInfo info;
    if (info.loadBlock(block)) query(info);
  } else if (!block.empty()) {
    std::abort();  // a failed read holds nothing
  }

  if (writeScratch(data, size)) {
    pe::FileSource file(scratchPath());
    std::string fromFile;
    const bool ok = file.isOpen() && pe::readVersionBlock(file, fromFile);
    if (ok != !block.empty() || fromFile != block) std::abort();
  }

  FileVersionInfo direct;
  if (direct.loadBlock(bytes)) query(direct);
  return 0;
}
