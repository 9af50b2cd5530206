// Feeds arbitrary bytes to the version-resource reader: as a whole PE image
// (headers, section table, resource directory, version block) and as a
// version block on its own. Whatever comes in, the reader must not crash,
// hang, read out of bounds or allocate much; what it answers must be a cp949
// text without tabs or line feeds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audit/FileVersionInfo.h"
#include "platform/VersionResource.h"
#include "platform/posix/PeVersionReader.h"

namespace {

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

  platform::pe::MemorySource source(bytes);
  std::string block;
  if (platform::pe::readVersionBlock(source, block)) {
    if (block.size() > platform::kMaxVersionBlock) std::abort();
    FileVersionInfo info;
    if (info.loadBlock(block)) query(info);
  } else if (!block.empty()) {
    std::abort();  // a failed read holds nothing
  }

  FileVersionInfo direct;
  if (direct.loadBlock(bytes)) query(direct);
  return 0;
}
